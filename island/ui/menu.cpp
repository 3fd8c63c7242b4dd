#include "island/ui/menu.h"

#include <QActionGroup>

namespace island::ui {

QMenu* makeMenu(const std::vector<MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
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
