#pragma once

#include <QUuid>
#include <optional>
#include <string>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"

namespace island {

// The island itself: whether and how it is shown, where it sits, which field has focus, the one line of
// notice under the input and the image viewer.
class IslandPart : public ComposerPart {
  public:
    explicit IslandPart(Composer& composer, QUuid server) : ComposerPart(composer), server_(server) {}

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

    // Placement, mode and the transcript switch are kept in the settings.
    void setPlacement(Placement placement);
    void setMode(InputMode mode);
    void setTranscript(bool shown);
    void setField(std::optional<Field> field);
    void setNotice(std::optional<std::string> notice);
    void setViewing(std::optional<Viewing> viewing);
    // Moves the viewer by `step` images, wrapping around.
    void step(int step);
    // Closes the viewer, else an open menu, else the task list; else hides the island.
    void escape();
    // The shell's: shows the island, places its panels again, starts a screen capture.
    void present();
    void reposition();
    void capture();

  private:
    friend class Composer;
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
};

}  // namespace island
