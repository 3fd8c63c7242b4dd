// The island's own state and the settings it keeps; hiding, presenting and the notice's effects are the
// Composer's.

#include "island/composer/island_part.h"

#include <algorithm>
#include <cmath>

#include "island/composer/stored_settings.h"
#include "island/platform/defaults.h"

namespace island {

// Holds the island's state and keeps placement, input mode and the transcript switch in step with
// the settings. The constructor reads the stored values; the setters change the field first and
// then write the setting, while reloadPrefs goes the other way and calls a setter only where the
// stored value differs. Notices, escape, presenting, repositioning and capture are handed to
// Actions, so this part needs no knowledge of who carries them out.
IslandPart::IslandPart(Actions& actions, QUuid server, Defaults& defaults)
    : actions_(actions), defaults_(defaults), server_(server) {
    // Comparisons of texts are exact: anything else the desktop app may write leaves the default.
    mode_ = storedText(defaults_, keys::mode) == "compact" ? InputMode::compact : InputMode::expanded;
    transcript_ = storedText(defaults_, keys::transcript) != "hidden";
    // The same limit as in pinched(): a stored count of 2 still shows the hint, 3 does not.
    pinchHint_ = storedCount(defaults_, keys::pinches) < 3;
    placement_ = storedText(defaults_, keys::placement) == "bottom" ? Placement::bottom : Placement::notch;
}

void IslandPart::setPlacement(Placement placement) {
    assign(placement_, placement);
    defaults_.setString(keys::placement, rawValue(placement));
}

void IslandPart::setMode(InputMode mode) {
    assign(mode_, mode);
    defaults_.setString(keys::mode, rawValue(mode));
}

void IslandPart::setTranscript(bool shown) {
    assign(transcript_, shown);
    defaults_.setString(keys::transcript, shown ? "shown" : "hidden");
}

void IslandPart::setField(std::optional<Field> field) {
    assign(field_, field);
}

void IslandPart::setNotice(std::optional<std::string> notice) {
    // The field itself stays as it is here; it changes through putNotice.
    actions_.setNotice(std::move(notice));
}

void IslandPart::setViewing(std::optional<Viewing> viewing) {
    if (viewing && viewing->images.empty()) viewing.reset();
    // Needs the empty check above, since a list of none would give an upper bound of -1, below the
    // lower one. With 3 images, index 7 becomes 2 and -1 becomes 0.
    if (viewing) viewing->index = std::clamp(viewing->index, 0, int(viewing->images.size()) - 1);
    assign(viewing_, std::move(viewing));
}

void IslandPart::step(int step) {
    // Also keeps the modulo below from dividing by zero.
    if (!viewing_ || viewing_->images.size() < 2) return;
    const long count = long(viewing_->images.size());
    // A true modulo: any step, also one beyond a whole round backwards, lands inside the list.
    long index = (long(viewing_->index) + long(step)) % count;
    // The remainder takes the sign of the dividend: with 3 images, index 0 and step -4, -4 % 3 is
    // -1, which becomes 2.
    if (index < 0) index += count;
    setViewing(Viewing{viewing_->images, int(index)});
}

void IslandPart::setOnScreen(bool onScreen) {
    assign(onScreen_, onScreen);
}

void IslandPart::setKeyed(bool keyed) {
    assign(keyed_, keyed);
}

void IslandPart::setKeySigns(std::string tapKey, std::optional<std::string> captureHint) {
    // Both texts are compared together, so a change of both notifies once and a repeat not at all.
    if (tapKey == tapKey_ && captureHint == captureHint_) return;
    tapKey_ = std::move(tapKey);
    captureHint_ = std::move(captureHint);
    notify();
}

void IslandPart::setNotchHeight(double height) {
    if (std::isnan(height) || std::isnan(notchHeight_) || height != notchHeight_) {
        notchHeight_ = height;
        notify();
    }
}

void IslandPart::reloadPrefs() {
    // The free function is qualified because the member placement() hides it.
    if (const auto stored = island::placement(storedText(defaults_, keys::placement));
        stored && *stored != placement_)
        setPlacement(*stored);
    if (const auto stored = inputMode(storedText(defaults_, keys::mode)); stored && *stored != mode_)
        setMode(*stored);
    const bool wanted = storedText(defaults_, keys::transcript) != "hidden";
    if (wanted != transcript_) setTranscript(wanted);
}

void IslandPart::pinched() {
    // Counted from the settings, so the total carries over between runs.
    const int count = storedCount(defaults_, keys::pinches) + 1;
    defaults_.setNumber(keys::pinches, count);
    assign(pinchHint_, count < 3);
}

void IslandPart::escape() {
    actions_.escape();
}
void IslandPart::present() {
    actions_.presentIsland();
}
void IslandPart::reposition() {
    actions_.repositionIsland();
}
void IslandPart::capture() {
    actions_.captureScreen();
}

}  // namespace island
