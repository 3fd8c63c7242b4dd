#pragma once

// A pill in a tree on virtual time, with a pointer, as the pills panel would host it.

#include <QCoreApplication>
#include <algorithm>
#include <memory>

#include "island/support/clock.h"
#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/tree.h"

namespace island::views::testing {

struct Hosted {
    ManualClock clock;
    ui::Tree tree;
    std::unique_ptr<ui::PointerInput> pointer;
    ui::Environment environment;

    void show(const ui::View& view, QSizeF size = {568, 400}) {
        tree.setClock(clock);
        tree.setOnStateChange([] {});
        tree.update(view, size, environment);
        if (!pointer) pointer = std::make_unique<ui::PointerInput>(tree, clock);
        settle();
    }
    // Runs what the pass started (tasks begin on a later turn) and the passes it asks for.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            tree.refresh();
            if (pointer) pointer->refresh();
        }
    }
    // Moves time a frame at a time, as a host draws each frame of an animation before the next is due.
    void advance(Duration by) {
        while (by > Duration(0)) {
            const Duration step = std::min(by, Duration(16));
            clock.advance(step);
            settle();
            by -= step;
        }
    }
    ui::Inspection inspect() { return ui::Inspection(tree); }
    QPointF centreOf(const QString& text) {
        const auto found = inspect().findText(text);
        return found ? found->frame().center() : QPointF(-1, -1);
    }
    void click(QPointF point) {
        pointer->move(point);
        pointer->press(point);
        pointer->release(point);
        settle();
    }
    void click(const QString& text) { click(centreOf(text)); }
};

}  // namespace island::views::testing
