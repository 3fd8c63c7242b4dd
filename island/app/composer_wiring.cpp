/*
 * Builds the Composer, fills its callbacks into the shell and keeps the key signs on its card in
 * step with the settings. The callbacks hold plain references, so the shell has to outlive their
 * use, while Qt drops the signal connections when either end is destroyed.
 */
#include "island/app/composer_wiring.h"

#include <QClipboard>
#include <QGuiApplication>

#include "island/shell/capture_key.h"
#include "island/shell/key_codes.h"
#include "island/views/key_signs.h"

namespace island::app {

std::unique_ptr<Composer> makeComposer(PlatformServices& platform, Store& store, QUuid local) {
    // The clipboard is looked up at each copy, which needs a living QGuiApplication.
    auto copy = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    return std::make_unique<Composer>(Composer::Services{store, platform.defaults, platform.clock,
                                                         platform.sounds, copy, &platform.launcher},
                                      local);
}

void joinComposerAndShell(Composer& composer, IslandShell& shell) {
    composer.hide = [&shell] { shell.hide(); };
    composer.present = [&shell] { shell.show(); };
    composer.reposition = [&shell] { shell.place(); };
    composer.takeKeys = [&shell] { shell.takeKeys(); };
    composer.pillChanged = [&shell] { shell.pillChanged(); };
    composer.vornInFront = [&shell] { return shell.vornInFront(); };
    QObject::connect(&shell, &IslandShell::shownChanged, &composer,
                     [&composer](bool shown) { composer.setShown(shown); });
}

void nameKeysFromSettings(Composer& composer, Defaults& defaults) {
    const auto nameKeys = [&composer, &defaults] {
        // Stays empty when the setting yields no capture key, as "none" does, or when the key code
        // has no keysym. "21 2304" gives Ctrl+Alt+4.
        std::optional<std::string> captureHint;
        if (auto spec = captureKeyFrom(defaults.string(keys::captureKey))) {
            if (auto keysym = keysymForKeyCode(spec->key))
                captureHint = views::hotKeySign(*keysym, spec->mods).toStdString();
        }
        composer.islandPart().setKeySigns(defaults.string(keys::key).value_or(QString()).toStdString(),
                                          std::move(captureHint));
    };
    // The signal reports later changes only, so the first reading is done by hand.
    nameKeys();
    QObject::connect(&defaults, &Defaults::changed, &composer, nameKeys);
}

// The returned function reads the state anew at each call and holds the Composer by reference.
std::function<bool()> dictating(Composer& composer) {
    return [&composer] {
        return composer.voicePart().dictation() == Dictation::starting ||
               composer.voicePart().dictation() == Dictation::recording;
    };
}

}  // namespace island::app
