#pragma once

#include <QPointF>
#include <QString>
#include <Qt>

namespace island::ui {

class Element;

// A left press held on the node that took it (Node::handlesPress), from the pointer going down to it coming up.
struct Press {
    // Where it went down, in root coordinates, and the modifiers held then.
    QPointF point;
    Qt::KeyboardModifiers modifiers;
    // Whether the pointer is over the node that took it.
    bool inside = true;
    // Whether a drag has begun (it went the gesture's minimum distance).
    bool dragging = false;
};

// What a node holding a press may ask of the pointer.
class PressSink {
  public:
    virtual ~PressSink() = default;
    // Draws `element` pressed (a button dims) or no longer.
    virtual void showPressed(Element& element, bool pressed) = 0;
    // Ends the press and hands the pointer to a platform drag of `text`.
    virtual void startDrag(const QString& text) = 0;
};

}  // namespace island::ui
