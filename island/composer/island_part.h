#pragma once

#include <QUuid>
#include <optional>
#include <string>
#include <utility>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"

namespace island {

class Defaults;

// The island itself: whether and how it is shown, where it sits, which field has focus, the one line of
// notice under the input and the image viewer.
class IslandPart : public ComposerPart {
  public:
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual void setNotice(std::optional<std::string> notice) = 0;
        virtual void escape() = 0;
        virtual void presentIsland() = 0;
        virtual void repositionIsland() = 0;
        virtual void captureScreen() = 0;

      protected:
        ~Actions() = default;
    };

    // Reads the placement, the input mode, the transcript switch and the pinch count from the settings.
    IslandPart(Actions& actions, QUuid server, Defaults& defaults);

    // The local server's id.
    const QUuid& server() const { return server_; }
    bool shown() const { return shown_; }
    bool onScreen() const { return onScreen_; }
    bool keyed() const { return keyed_; }
    // Increased each time the island opens.
    int opens() const { return opens_; }
    double notchHeight() const { return notchHeight_; }
    Placement placement() const { return placement_; }
    InputMode mode() const { return mode_; }
    bool transcript() const { return transcript_; }
    bool pinchHint() const { return pinchHint_; }
    const std::optional<Field>& field() const { return field_; }
    const std::optional<std::string>& notice() const { return notice_; }
    const std::optional<Viewing>& viewing() const { return viewing_; }
    // The keys the card names, as the settings have them now: the "island.key" setting (the key whose lone
    // tap dictates) and the capture key as the user presses it ("Ctrl+Shift+2"), none while it has no key.
    const std::string& tapKey() const { return tapKey_; }
    const std::optional<std::string>& captureHint() const { return captureHint_; }

    // Placement, mode and the transcript switch are kept in the settings; each write stores its value, equal
    // or not.
    void setPlacement(Placement placement);
    void setMode(InputMode mode);
    void setTranscript(bool shown);
    void setField(std::optional<Field> field);
    // A notice also drops what a failed transcription left to retry.
    void setNotice(std::optional<std::string> notice);
    // Whoever opens the viewer, it shows one of its images: an empty list is nothing to show, and an index
    // out of range is brought to the nearest end.
    void setViewing(std::optional<Viewing> viewing);
    // Moves the viewer by `step` images, wrapping around in both directions.
    void step(int step);
    // Closes the viewer, else an open menu, else the task list; else hides the island.
    void escape();
    // The shell's: shows the island, places its panels again, starts a screen capture.
    void present();
    void reposition();
    void capture();

    // ---- Told by the shell ----
    void setOnScreen(bool onScreen);
    void setKeyed(bool keyed);
    // At start and after every change of the settings: the shell names the capture key.
    void setKeySigns(std::string tapKey, std::optional<std::string> captureHint);
    // Two heights differ when either is not a number, so a NaN always redraws.
    void setNotchHeight(double height);
    // Re-reads the placement, the input mode and the transcript switch after the desktop app changed them;
    // unknown texts leave the current values.
    void reloadPrefs();
    // Counts one pinch; the pinch hint goes after the third.
    void pinched();

    // ---- The Composer's ----
    bool putShown(bool shown) { return assign(shown_, shown); }
    bool putNotice(std::optional<std::string> notice) { return assign(notice_, std::move(notice)); }
    // The island opened, or its card changed what it shows enough to count as a fresh opening.
    void countOpening() { bump(opens_); }

  private:
    Actions& actions_;
    Defaults& defaults_;
    const QUuid server_;
    bool shown_ = false;
    bool onScreen_ = true;
    bool keyed_ = false;
    int opens_ = 0;
    double notchHeight_ = 0;
    Placement placement_ = Placement::notch;
    InputMode mode_ = InputMode::expanded;
    bool transcript_ = true;
    bool pinchHint_ = true;
    std::optional<Field> field_;
    std::optional<std::string> notice_;
    std::optional<Viewing> viewing_;
    std::string tapKey_;
    std::optional<std::string> captureHint_;
};

}  // namespace island
