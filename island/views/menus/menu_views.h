#pragma once

// The drop-downs' parts: the card that holds a drop-down's rows (scrolling them when they do not fit), a
// selectable row with a check mark, and one model of the model drop-down with its effort and trailing mark.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "island/protocol/pick_types.h"
#include "island/ui/view.h"

namespace island::views {

// A drop-down's card: `width` wide, as tall as its rows up to min(`room`, 260) points, past which the rows
// scroll. Dark grey, rounded, outlined and shadowed; text in 13 points.
ui::View MenuCard(double width, double room, ui::View content);

// One row of a drop-down: the title, a check mark while `on`, a faint fill under the pointer. Pressing it
// runs `action`.
ui::View MenuRow(const QString& title, bool on, std::function<void()> action);

// One model of the model drop-down: its label, the effort a new task would use with it, and a check mark
// when it is the model in use, else a chevron when it offers efforts. No action of its own.
ui::View ModelRow(const Model& model, const std::optional<std::string>& effort, bool picked);

// The label of an effort id ("xhigh" reads "Extra High"); the id itself for one the table lacks.
QString effortLabel(const std::string& effort);

}  // namespace island::views
