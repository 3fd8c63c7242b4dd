/*
 * Loads shared objects by name and remembers the outcome of each attempt. One mutex guards the
 * folder and the table of handles and is held through the whole load, so two threads asking for
 * the same name load it once. Symbol lookup works on the handle alone and takes no lock.
 */
#include "island/support/modules.h"

#include <dlfcn.h>

#include <QFile>
#include <QLoggingCategory>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "island/support/module_build.h"

namespace island {

namespace {

Q_LOGGING_CATEGORY(modulesLog, "vorn-island.modules")

struct Modules {
    std::mutex mutex;
    QString folder;
    // Each name tried once: a module that failed is not tried again.
    std::map<std::string, void*> opened;
};

Modules& modules() {
    static Modules all;
    return all;
}

}  // namespace

void setModuleFolder(const QString& folder) {
    std::lock_guard lock(modules().mutex);
    modules().folder = folder;
}

void* openModule(const char* name) {
    Modules& all = modules();
    std::lock_guard lock(all.mutex);
    if (auto found = all.opened.find(name); found != all.opened.end()) return found->second;
    // This records nullptr before anything can fail, so each early return below leaves the failure
    // in the table. That includes an unset folder: setting it later does not revive the name.
    void*& module = all.opened[name];
    if (all.folder.isEmpty()) {
        qCWarning(modulesLog, "module %s: no module folder is set", name);
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(all.folder + QLatin1Char('/') + QLatin1String(name) + ".so");
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, not at its first
    // call.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qCWarning(modulesLog, "module %s: %s", name, dlerror());
        return nullptr;
    }
    // A module of another build (the program was replaced while it ran) may not fit this one.
    const auto* build = static_cast<const char*>(dlsym(handle, moduleBuildSymbol));
    if (!build || std::strcmp(build, moduleBuild) != 0) {
        qCWarning(modulesLog, "module %s at %s is of another build", name, path.constData());
        dlclose(handle);
        return nullptr;
    }
    module = handle;
    return module;
}

void* moduleSymbol(void* module, const char* symbol) {
    return module ? dlsym(module, symbol) : nullptr;
}

}  // namespace island
