#pragma once

// How the draft's rows are laid out and reordered in the card: text rows alone, runs of files together.

#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>
#include <vector>

#include "island/composer/composer_types.h"

namespace island::views {

// The rows cut into groups of ids: each text row alone, each run of consecutive files together. A
// screenshot still being taken belongs to no group and does not split the run of files around it.
std::vector<std::vector<QUuid>> rowGroups(const std::vector<Row>& rows);

// Moves the row whose id reads `payload` (the standard upper-case text a drag carries) onto the place of the
// row `before`, as the rows were before the move: dragged up it lands just before that row, dragged down
// just after it. Answers false, changing nothing, for no payload, a text that names no row, or a row
// dropped on itself.
bool moveRow(std::vector<Row>& rows, const std::optional<QString>& payload, const QUuid& before);

// The text a drag of the row carries.
QString rowDragText(const QUuid& id);

// The input field's placeholder: the lone tap's key, then " to speak, ⌘⏎ Queue, ⏎ Send", in the key signs a
// Linux user presses. `tapSetting` is the "island.key" setting.
QString inputPlaceholder(QStringView tapSetting);

}  // namespace island::views
