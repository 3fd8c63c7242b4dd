#pragma once

#include <QImage>
#include <deque>
#include <memory>

#include "island/ui/node.h"

namespace island::ui {

struct ComponentNode;

// A view laid out for one size: the elements made from the view's nodes, with their frames, environments
// and identities. Rebuilding from a new view keeps the state of every identity still present and drops the
// rest. Everything runs on the main thread.
class Tree {
  public:
    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Builds the elements of `root`, lays them out for `size` and places the root centred in it.
    void update(const View& root, QSizeF size, const Environment& environment = {});
    // Draws the last update with the painter's current transform (one unit a point).
    void draw(QPainter& painter);
    // Draws into a new transparent image of size × scale pixels.
    QImage render(double scale = 2);

    Element* root() const { return root_; }
    QSizeF size() const { return size_; }
    StateStore& state() { return state_; }
    // Runs when a State changes its value.
    void setOnStateChange(std::function<void()> onChange) { state_.setOnChange(std::move(onChange)); }

    // For nodes while building and placing.
    Element* make(const View& view, Element* parent, const Environment* environment, uint64_t identity);
    void appendChildren(Element& parent, const std::vector<View>& views, const Environment* environment,
                        uint64_t baseIdentity);
    const Environment* store(Environment environment);
    void keep(View view) { kept_.push_back(std::move(view)); }
    // The identity of the child at `slot` of a parent with `parentIdentity`.
    static uint64_t childIdentity(uint64_t parentIdentity, size_t slot, const View& child);
    // Runs a component's body with its state slots and keeps the result alive for this pass.
    View evaluateComponent(uint64_t identity, const Environment* environment, const ComponentNode& component);

  private:
    std::deque<Element> elements_;
    std::deque<Environment> environments_;
    std::vector<View> kept_;
    View view_;
    StateStore state_;
    Element* root_ = nullptr;
    QSizeF size_;
};

// Lays `view` out at `size` and draws it into a transparent image at `scale` pixels a point.
QImage render(const View& view, QSizeF size, double scale = 2, const Environment& environment = {});

}  // namespace island::ui
