// The keychain module: the Secret Service lookup through libsecret, with GLib's gio and what it brings,
// which the island loads on its first lookup, on the worker thread that makes it (see modules.h).
// clang-format off
// libsecret first: its GLib headers use `signals` as a name, which Qt defines as a macro.
#include <libsecret/secret.h>
// clang-format on

#include <cstdlib>
#include <cstring>

#include "island/support/module_build.h"

extern "C" {

__attribute__((visibility("default"))) extern const char vorn_island_module_build[] = VORN_MODULE_BUILD;

// The secret stored under `service` for `account` (matched by those attributes alone, whichever program and
// schema stored it): `*length` bytes the caller wipes and frees with free(), or null. Blocking.
__attribute__((visibility("default"))) char* vorn_island_secret_lookup(const char* service,
                                                                       const char* account,
                                                                       std::size_t* length) {
    const SecretSchema schema = {service,
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, {}}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(&schema, nullptr, &error, "service", service,
                                                            "account", account, nullptr);
    if (error) g_error_free(error);
    if (!value) return nullptr;
    gsize size = 0;
    const gchar* bytes = secret_value_get(value, &size);
    // One byte more, so an empty secret is still an answer.
    auto* copy = static_cast<char*>(std::malloc(size + 1));
    if (copy) {
        std::memcpy(copy, bytes, size);
        *length = size;
    }
    secret_value_unref(value);
    return copy;
}
}
