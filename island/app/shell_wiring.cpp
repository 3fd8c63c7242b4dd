/*
 * Fills the table of functions through which the shell drives the Composer, the store, the capture
 * and the views. shellHooks passes one ShellHooks through a helper for each area and returns it.
 * The lambdas hold references, so the objects named in HookSources have to outlive the shell's use
 * of the hooks. Tasks whose result the shell doesn't need are started with spawn.
 */
#include "island/app/shell_wiring.h"

#include <QGuiApplication>
#include <QScreen>

#include "island/app/composer_wiring.h"
#include "island/app/view_wiring.h"
#include "island/shell/composer_keys.h"
#include "island/support/spawn.h"
#include "island/ui/image_budget.h"

namespace island::app {

namespace {

// The settings, opening, the transcript and the session the desktop app shows.
void islandHooks(ShellHooks& hooks, Composer& c) {
    hooks.reloadPrefs = [&c] { c.islandPart().reloadPrefs(); };
    hooks.opened = [&c] { c.opened(); };
    hooks.adoptAppSelection = [&c] { return c.adoptAppSelection(); };
    // spawn starts the task and the hook returns nothing, whereas adoptAppSelection above hands
    // its result back to the shell.
    hooks.followApp = [&c] { spawn([&c] { return c.followApp(); }); };
    hooks.transcript = [&c] { return c.islandPart().transcript(); };
    // The new state is set first, so pinched() runs with it in place.
    hooks.setTranscript = [&c](bool shown) {
        c.islandPart().setTranscript(shown);
        c.islandPart().pinched();
    };
    hooks.sent = [&c] { return c.draftPart().sent(); };
    hooks.onScreen = [&c](bool seen) { c.islandPart().setOnScreen(seen); };
    hooks.resignedKey = [&c] { c.islandPart().setKeyed(false); };
    hooks.becameKey = [&c] { c.islandPart().setKeyed(true); };
}

void dictationHooks(ShellHooks& hooks, Composer& c) {
    hooks.toggleDictation = [&c] { spawn([&c] { return c.toggleDictation(); }); };
    // The same test serves the quit guard, so both count a dictation that is still starting.
    hooks.dictating = dictating(c);
    hooks.cancelDictation = [&c] { spawn([&c] { return c.cancelDictation(); }); };
}

// The shown island's keys: what the key rules read, and each command they answer.
void keyHooks(ShellHooks& hooks, Composer& c) {
    // Each lambda below keeps its own copy of this bundle, because the local one is gone once this
    // function returns.
    const KeyParts keyParts{c.islandPart(),  c.typingPart(), c.draftPart(), c.voicePart(),
                            c.targetsPart(), c.picksPart(),  c.asksPart()};
    hooks.keyContext = [keyParts] { return keyContextOf(keyParts); };
    hooks.keyCommand = [keyParts](KeyCommand command, int argument) {
        runKeyCommand(keyParts, command, argument);
    };
}

void captureHooks(ShellHooks& hooks, Composer& c, CaptureHandOff& handOff) {
    hooks.capturing = [&c] { return c.draftPart().capturing(); };
    // Copied as it stands now: joinCaptureAndComposer must have set it already, and a later change
    // to composer.capture wouldn't reach the shell.
    hooks.capture = c.capture;
    hooks.shiftAlone = [&handOff](bool alone) { handOff.shiftAlone(alone); };
}

// Finished sessions and the done pill.
void doneHooks(ShellHooks& hooks, Composer& c) {
    hooks.finished = [&c](const FinishedSession& session) {
        // A missing note stays missing instead of turning into an empty string.
        std::optional<std::string> note;
        if (session.note) note = session.note->toStdString();
        c.finished(session.key.toStdString(), std::move(note), session.rows);
    };
    hooks.hasPill = [&c] { return c.hasPill(); };
    hooks.donePillUp = [&c] { return c.donePillUp(); };
    // Does nothing when the list of finished sessions is empty.
    hooks.openLastDone = [&c] {
        // The newest finished session stands first.
        if (!c.donePart().done().empty()) c.openDoneInApp(c.donePart().done().front());
    };
    // An empty list clears all finished sessions at once.
    hooks.dismissDone = [&c] { c.setDone({}); };
}

// What the island lets go of once hidden, takes before it shows, and polls while shown.
void showingHooks(ShellHooks& hooks, Composer& c, Store& store, orbs::X11ScreenGrabber& lensGrabber,
                  HeapTrim& heapTrim, IslandShell& shell) {
    hooks.pollMarks = [&store] { spawn([&store] { return store.pollMarks(); }); };
    // With no target, nullopt is passed in place of a session to keep.
    hooks.settled = [&c, &store, &lensGrabber, &heapTrim] {
        // Only the targeted session's transcript stays loaded while the island is hidden.
        store.dropTranscripts(c.targetsPart().target() ? c.targetsPart().target()->session : std::nullopt);
        lensGrabber.dropStill();
        // Pictures are decoded again for the size they are drawn at when the island shows next.
        ui::ImageBudget::shared().releaseAll();
        // Scheduled after the releases above, so that the trim finds their memory already freed.
        heapTrim.settledHidden();
    };
    hooks.showing = [&shell, &lensGrabber, &heapTrim] {
        heapTrim.showing();
        const QRect frame = shell.islandPanel()->frame();
        // Null when the frame's centre lies on no screen; no still is taken then.
        if (QScreen* screen = QGuiApplication::screenAt(frame.center())) {
            const QRect area = screen->geometry();
            // The part of the frame off this screen is cut away, then global coordinates become
            // relative to the screen. On a 1920x1080 screen at (1920, 0), a 400x300 frame at
            // (2700, 0) becomes the same size at (780, 0).
            lensGrabber.takeStill(*screen, frame.intersected(area).translated(-area.topLeft()));
        }
    };
}

void viewHooks(ShellHooks& hooks, const HookSources& from) {
    // Captured by value because connectLocal passes a temporary; the copy still refers to the same
    // objects.
    hooks.islandView = [from] {
        return islandRootView(from.composer, from.store, from.quitting, from.shell, from.lensGrabber);
    };
    // These captures bind to the Composer and the store themselves, not to `from`, so they outlast
    // it.
    hooks.pillsView = [&c = from.composer, &store = from.store] { return pillsRootView(c, store); };
}

}  // namespace

// The helpers set different hooks, so their order is free; a new hook belongs in just one of them.
ShellHooks shellHooks(const HookSources& from) {
    ShellHooks hooks;
    islandHooks(hooks, from.composer);
    dictationHooks(hooks, from.composer);
    keyHooks(hooks, from.composer);
    captureHooks(hooks, from.composer, from.captureHandOff);
    doneHooks(hooks, from.composer);
    showingHooks(hooks, from.composer, from.store, from.lensGrabber, from.heapTrim, from.shell);
    viewHooks(hooks, from);
    return hooks;
}

void guardQuitWithDictation(QuitGuard& quitting, Composer& composer) {
    quitting.dictating = dictating(composer);
    // The task is returned, not spawned as in the shell's hook, so the guard can wait for it, and
    // quitWait is passed along.
    quitting.cancelDictation = [&composer] { return composer.cancelDictation(Composer::quitWait); };
}

}  // namespace island::app
