#include "island/ui/lazy_rows.h"

#include <algorithm>
#include <memory>

#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {

namespace {

long built = 0;

// Hears where its content shows, after each pass and scroll, for as long as it is in the tree.
struct VisibilityNode final : WrapperNode {
    std::function<void(QRectF)> action;
    NodeKind kind() const override { return NodeKind::visibility; }
    bool hasEffects() const override { return true; }
    void afterPass(Element& self, Tree& tree, bool) const override {
        tree.watchVisible(self.identity, action);
    }
    void removed(Element& self, Tree& tree) const override { tree.watchVisible(self.identity, {}); }
};

// The rows built: from `first` up to `end`.
struct Window {
    int first = 0;
    int end = 0;
    friend bool operator==(const Window&, const Window&) = default;
};

// The rows' heights for one width, and where each row starts (the spacing after each row included).
struct Heights {
    std::shared_ptr<const RowHeights> source;  // whose heights they are: a new column's are worked out anew
    std::optional<double> width;
    std::vector<double> tops;  // one more than the rows: the last is the column's height plus one spacing

    void make(const std::shared_ptr<const RowHeights>& heights, std::optional<double> at, int count,
              double spacing) {
        if (source == heights && width == at) return;
        source = heights;
        width = at;
        std::vector<double> each = (*heights)(at);
        each.resize(size_t(count), 0);
        tops.assign(1, 0);
        tops.reserve(each.size() + 1);
        for (double height : each) tops.push_back(tops.back() + height + spacing);
    }
    // The row at `y` (clamped to the rows).
    int rowAt(double y) const {
        const auto after = std::upper_bound(tops.begin(), tops.end(), y);
        return std::clamp(int(after - tops.begin()) - 1, 0, std::max(0, int(tops.size()) - 2));
    }
};

}  // namespace

View LazyRows(LazyRowsOptions options, int count, RowHeights heights, std::function<View(int)> row) {
    auto source = std::make_shared<const RowHeights>(std::move(heights));
    return Component([options, count, source = std::move(source), row = std::move(row)](Context& context) {
        const State<std::optional<double>> width = context.state(std::optional<double>());
        const State<Window> window = context.state(Window{});
        // Worked out again only when the width changes; never set, so it marks nothing.
        const State<std::shared_ptr<Heights>> cache = context.state(std::make_shared<Heights>());
        Heights& known = **cache;
        known.make(source, *width, count, options.spacing);
        const double spacing = options.spacing;
        const Window shown{std::min(window->first, count), std::min(window->end, count)};

        std::vector<View> items;
        auto room = [](double height) {
            return View(Color::clear()).frame({.height = std::max(0.0, height)});
        };
        if (shown.first >= shown.end) {
            if (count > 0) items.push_back(room(known.tops[size_t(count)] - spacing).id("room"));
        } else {
            if (shown.first > 0)
                items.push_back(room(known.tops[size_t(shown.first)] - spacing).id("before"));
            for (int i = shown.first; i < shown.end; ++i) {
                ++built;
                items.push_back(row(i).id(i));
            }
            if (shown.end < count)
                items.push_back(
                    room(known.tops[size_t(count)] - known.tops[size_t(shown.end)] - spacing).id("after"));
        }

        auto node = std::make_shared<VisibilityNode>();
        node->content = {VStack({.alignment = options.alignment, .spacing = spacing}, std::move(items))
                             .frame({.maxWidth = infinity, .alignment = Alignment::topLeading})
                             .onSizeChange([width](QSizeF size) {
                                 if (*width != size.width()) width.set(size.width());
                             })};
        node->action = [window, cache, count, reach = options.reach](QRectF visible) {
            const Heights& at = **cache;
            if (visible.isEmpty() || count == 0 || at.tops.size() < 2) {
                if (*window != Window{}) window.set(Window{});
                return;
            }
            // As the body builds them: a column that lost rows may hold a window past its end.
            const Window now{std::min(window->first, count), std::min(window->end, count)};
            // Rows built half the reach past each edge of what shows: keep them.
            const bool covered =
                now.first < now.end &&
                at.tops[size_t(now.first)] <= std::max(0.0, visible.top() - reach / 2) &&
                (now.end >= count || at.tops[size_t(now.end)] >= visible.bottom() + reach / 2);
            if (covered) return;
            const Window wanted{at.rowAt(visible.top() - reach), at.rowAt(visible.bottom() + reach) + 1};
            if (wanted != *window) window.set(wanted);
        };
        return View(node);
    });
}

long builtLazyRows() {
    return built;
}

}  // namespace island::ui
