/*
 * Turns a transition's parts, listed separately for insertion and removal, into the opacity and
 * transform of a view at a given progress. The builders return changed copies and leave their
 * operands alone. Later, effect picks one side and apply folds its parts in list order, keeping
 * nothing between calls.
 */
#include "island/ui/transition.h"

#include <algorithm>

namespace island::ui {

Transition Transition::asymmetric(const Transition& insertion, const Transition& removal) {
    Transition made;
    made.insertion_ = insertion.insertion_;
    made.removal_ = removal.removal_;
    return made;
}

Transition Transition::combined(const Transition& other) const {
    Transition made = *this;
    for (auto [mine, theirs] :
         {std::pair{&made.insertion_, &other.insertion_}, {&made.removal_, &other.removal_}}) {
        mine->parts.insert(mine->parts.end(), theirs->parts.begin(), theirs->parts.end());
        // The left operand's own animation wins; the other's only fills a gap, decided separately
        // for each side.
        if (!mine->animation) mine->animation = theirs->animation;
    }
    return made;
}

Transition Transition::animation(std::optional<Animation> animation) const {
    Transition made = *this;
    made.insertion_.animation = animation;
    made.removal_.animation = animation;
    return made;
}

Transition::Effect Transition::effect(bool removal, double progress, const QRectF& frame) const {
    return apply(removal ? removal_ : insertion_, progress, frame);
}

Transition::Effect Transition::apply(const Side& side, double progress, const QRectF& frame) {
    Effect effect;
    const double away = 1 - progress;  // 0 in place, 1 fully in the entering or leaving state
    for (const Part& part : side.parts) {
        switch (part.kind) {
            case Kind::opacity:
                // Springs overshoot; a view never shows more than fully or less than not at all.
                effect.opacity *= std::clamp(progress, 0.0, 1.0);
                break;
            case Kind::scale: {
                QPointF pivot = part.anchor.in(frame);
                // Runs from part.x at progress 0 to 1 at progress 1: with 0.5, halfway gives 0.75,
                // and an overshoot to 1.1 gives 1.05.
                double factor = part.x + (1 - part.x) * progress;
                // The leftmost factor acts first: pivot to the origin, scale, then back. Earlier
                // parts' movement is scaled too, about the pivot of the unmoved frame.
                effect.transform *= QTransform::fromTranslate(-pivot.x(), -pivot.y()) *
                                    QTransform::fromScale(factor, factor) *
                                    QTransform::fromTranslate(pivot.x(), pivot.y());
                break;
            }
            case Kind::offset:
                effect.transform *= QTransform::fromTranslate(part.x * away, part.y * away);
                break;
            case Kind::move: {
                // Signs point outwards: for a leading edge and a width of 200, progress 0.75
                // leaves the view at -50.
                double dx = part.edge == Edge::leading    ? -frame.width()
                            : part.edge == Edge::trailing ? frame.width()
                                                          : 0;
                double dy = part.edge == Edge::top      ? -frame.height()
                            : part.edge == Edge::bottom ? frame.height()
                                                        : 0;
                effect.transform *= QTransform::fromTranslate(dx * away, dy * away);
                break;
            }
        }
    }
    return effect;
}

}  // namespace island::ui
