#pragma once

// The small views the island card's draft is built of: a text row, a file as a row or as a tile, the
// round dictation button, and the line of a machine about to stop.

#include <QString>
#include <QWindow>
#include <functional>
#include <optional>
#include <string>

#include "island/composer/composer_types.h"
#include "island/orbs/backdrop.h"
#include "island/protocol/boat_alert.h"
#include "island/ui/view.h"

namespace island::views {

// One text row of the draft (typed, or dictated: `said`, marked by the waveform), its text edited in place,
// with a remove button.
ui::View RowView(ui::Binding<QString> text, bool said, std::function<void()> remove);

// One attached file as a full-width row: its thumbnail (fitted, at most 72 points high) or the document
// symbol, its label on one line and a remove button.
ui::View FileRow(const QString& path, const QString& label, std::function<void()> remove);
inline constexpr double fileRowImageHeight = 72;

// One attached file as a 96 x 64 tile: the picture filling it, or the document symbol and the label; the
// remove button shows while the pointer is over the tile.
ui::View FileTile(const QString& path, const QString& label, std::function<void()> remove);
inline constexpr double fileTileWidth = 96;
inline constexpr double fileTileHeight = 64;

// Environment: what the lens orb sees through, given by the shell: the screen grabber (with the still it
// took before showing the island) and the window that hosts the orb. Without a grabber the lens draws its
// own smoky glass.
struct LensSource {
    struct Value {
        orbs::ScreenGrabber* grabber = nullptr;
        QWindow* window = nullptr;
        friend bool operator==(const Value&, const Value&) = default;
    };
    static Value defaultValue() { return {}; }
};

struct MicButtonModel {
    double size = 24;
    bool lens = false;
    float level = 0;
    Dictation dictation = Dictation::idle;
    // Starts dictation when idle, else stops it to be transcribed.
    std::function<void()> toggle;
};
// The round dictation button, drawn as the voice orb or the lens orb (with a backdrop of its own, kept for
// as long as the button stays). It does not respond while a dictation is being transcribed.
ui::View MicButton(MicButtonModel model);

struct BoatLineModel {
    BoatAlert alert{};
    std::optional<std::string> refused{};  // why the last extension of this boat failed
    // An extension of this boat is on its way (the Composer's, so it survives the line going and coming).
    bool extending = false;
    std::function<void(int minutes)> extend{};
    std::function<void()> dismiss{};
};
// A machine about to stop, in the draft: "<name> stops in mm:ss", ticking each second, beside the extend
// choices; under it, the last refusal's text.
ui::View BoatLine(BoatLineModel model);
inline constexpr double boatLineChoicesSize = 11;

}  // namespace island::views
