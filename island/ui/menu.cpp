#include "island/ui/menu.h"

#include <QActionGroup>
#include <QToolTip>

#include "island/ui/font.h"

namespace island::ui {

QPalette popupPalette() {
    // Greys of the card's scheme: a raised dark fill, white text at the opacities views use for primary
    // and secondary text, the hover fill of rows.
    const QColor fill(0x1e, 0x1e, 0x20);
    const QColor text(0xf2, 0xf2, 0xf2);
    const QColor secondary(0x8c, 0x8c, 0x90);
    QPalette palette(fill);
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase}) {
        palette.setColor(role, fill);
    }
    palette.setColor(QPalette::AlternateBase, fill.lighter(115));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                      QPalette::BrightText, QPalette::HighlightedText}) {
        palette.setColor(role, text);
    }
    palette.setColor(QPalette::Highlight, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::PlaceholderText, secondary);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, secondary);
    }
    palette.setColor(QPalette::Light, QColor(0x48, 0x48, 0x4c));
    palette.setColor(QPalette::Midlight, QColor(0x38, 0x38, 0x3c));
    palette.setColor(QPalette::Mid, QColor(0x2c, 0x2c, 0x30));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x12));
    palette.setColor(QPalette::Shadow, Qt::black);
    return palette;
}

QFont popupFont() {
    // The layer's points are the window's logical pixels. A fresh face, not the text layout's: that one is
    // bound to a 72-dpi device, and the menu style draws an item at the face's size in points as its own
    // device reads it (13 points there, 17 pixels on a 96-dpi window).
    QFont font;
    font.setFamilies(Font::system(13).qfont().families());
    font.setPixelSize(13);
    return font;
}

void stylePopups() {
    QToolTip::setPalette(popupPalette());
    QToolTip::setFont(popupFont());
}

QMenu* makeMenu(const std::vector<MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setPalette(popupPalette());
    menu->setFont(popupFont());
    for (const MenuItem& item : items) {
        std::visit(
            [menu](const auto& entry) {
                using T = std::decay_t<decltype(entry)>;
                if constexpr (std::is_same_v<T, MenuButton>) {
                    QObject::connect(menu->addAction(entry.title), &QAction::triggered, menu,
                                     [action = entry.action] {
                                         if (action) action();
                                     });
                } else if constexpr (std::is_same_v<T, MenuToggle>) {
                    QAction* action = menu->addAction(entry.title);
                    action->setCheckable(true);
                    action->setChecked(entry.isOn.get());
                    QObject::connect(action, &QAction::toggled, menu,
                                     [isOn = entry.isOn](bool checked) { isOn.set(checked); });
                } else if constexpr (std::is_same_v<T, MenuPicker>) {
                    if (!entry.title.isEmpty()) menu->addSection(entry.title);
                    auto* group = new QActionGroup(menu);
                    group->setExclusive(true);
                    int selected = entry.selection.get();
                    for (size_t i = 0; i < entry.options.size(); ++i) {
                        QAction* action = menu->addAction(entry.options[i]);
                        action->setCheckable(true);
                        action->setChecked(int(i) == selected);
                        group->addAction(action);
                        QObject::connect(
                            action, &QAction::triggered, menu,
                            [selection = entry.selection, index = int(i)] { selection.set(index); });
                    }
                } else {
                    menu->addSeparator();
                }
            },
            static_cast<const std::variant<MenuButton, MenuToggle, MenuPicker, MenuDivider>&>(item));
    }
    return menu;
}

}  // namespace island::ui
