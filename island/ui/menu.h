#pragma once

#include <QMenu>
#include <vector>

#include "island/ui/view.h"

namespace island::ui {

// A Qt menu for context menu items: buttons as actions, a toggle as a checkable action, a picker as its
// options in an exclusive group of checkable actions (with its title as a section above them when it has
// one), dividers as separators. The actions write through the items' bindings when triggered.
QMenu* makeMenu(const std::vector<MenuItem>& items, QWidget* parent = nullptr);

// The island's dark scheme and face for the real Qt popups it opens (menus, tooltips), which would
// otherwise take Qt's light default on the black card.
QPalette popupPalette();
QFont popupFont();
// Gives Qt's tooltips, which the whole application shares, that palette and face.
void stylePopups();

}  // namespace island::ui
