#pragma once

#include <QMenu>
#include <vector>

#include "island/ui/view.h"

namespace island::ui {

// A Qt menu for context menu items: buttons as actions, a toggle as a checkable action, a picker as its
// options in an exclusive group of checkable actions (with its title as a section above them when it has
// one), dividers as separators. The actions write through the items' bindings when triggered.
QMenu* makeMenu(const std::vector<MenuItem>& items, QWidget* parent = nullptr);

}  // namespace island::ui
