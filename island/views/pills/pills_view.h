#pragma once

// The whole content of the pills panel. While the island is hidden it shows at most one pill: the attention
// pill while asks wait, else the boat pill of the first boat not dismissed, else the done pill. It turns the
// pills' actions into the Composer's operations.

#include <vector>

#include "island/ui/view.h"
#include "island/views/pills/done_pill.h"

namespace island {
class BotsPart;
class DonePart;
class IndexPart;
}  // namespace island

namespace island::views {

enum class PillKind { none, attention, boat, done };

// Which pill shows: none while the island is shown; else attention, then a boat, then done.
PillKind whichPill(bool shown, bool attention, bool boat, bool done);

// The finished sessions of the done pill, newest first: titles (a bot's name for a bot's task), notes and
// waiting tasks with the Composer's merges of them.
std::vector<DoneItem> doneItems(const DonePart& done, const IndexPart& index, const BotsPart& bots);

// The pills panel's root: reads the Composer's island, asks, done, boats and targets parts and the Store's
// activity, index and bots parts from the environment, and reports the drawn pill's outline as the
// preference `ui::DrawnArea`.
ui::View PillsView();

}  // namespace island::views
