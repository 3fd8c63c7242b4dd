#include "island/ui/scaled_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "island/ui/tree.h"

namespace island::ui {

namespace {

// Marks a kept pixel whose alpha is not even around it.
constexpr uint16_t uneven = 0x100;
// How far around a kept pixel its alpha must be even for a comparison there to stand. A pixel of the content
// drawn at another scale lands within a pixel of where it lay, and its antialiasing reaches a pixel further.
constexpr int evenReach = 2;
// How much an even alpha may move when the content is drawn at another scale (the rounding of coverage).
constexpr int alphaSlack = 2;

// The alpha of `layer` (ARGB32 premultiplied) where the alpha within `evenReach` of a pixel varies by
// `alphaSlack` at most, else `uneven`. The rows and columns outside the layer count as its edge's.
void evenAlpha(const QImage& layer, std::vector<uint16_t>& even) {
    const int width = layer.width();
    const int height = layer.height();
    const size_t size = size_t(width) * size_t(height);
    std::vector<uint8_t> alpha(size);
    std::vector<uint8_t> low(size);
    std::vector<uint8_t> high(size);
    std::vector<uint8_t> padded(size_t(width) + 2 * evenReach);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        uint8_t* row = alpha.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) row[x] = uint8_t(in[x] >> 24);
        std::fill_n(padded.begin(), evenReach, row[0]);
        std::copy_n(row, width, padded.begin() + evenReach);
        std::fill_n(padded.begin() + evenReach + width, evenReach, row[width - 1]);
        uint8_t* lows = low.data() + size_t(y) * size_t(width);
        uint8_t* highs = high.data() + size_t(y) * size_t(width);
        const uint8_t* p = padded.data();
        for (int x = 0; x < width; ++x) {
            uint8_t lo = p[x];
            uint8_t hi = p[x];
            for (int d = 1; d <= 2 * evenReach; ++d) {
                lo = std::min(lo, p[x + d]);
                hi = std::max(hi, p[x + d]);
            }
            lows[x] = lo;
            highs[x] = hi;
        }
    }
    even.resize(size);
    std::vector<uint8_t> lo(static_cast<size_t>(width));
    std::vector<uint8_t> hi(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(lo.begin(), lo.end(), uint8_t(255));
        std::fill(hi.begin(), hi.end(), uint8_t(0));
        for (int r = std::max(0, y - evenReach); r <= std::min(height - 1, y + evenReach); ++r) {
            const uint8_t* lows = low.data() + size_t(r) * size_t(width);
            const uint8_t* highs = high.data() + size_t(r) * size_t(width);
            for (int x = 0; x < width; ++x) {
                lo[size_t(x)] = std::min(lo[size_t(x)], lows[x]);
                hi[size_t(x)] = std::max(hi[size_t(x)], highs[x]);
            }
        }
        const uint8_t* row = alpha.data() + size_t(y) * size_t(width);
        uint16_t* out = even.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            out[x] = hi[size_t(x)] - lo[size_t(x)] <= alphaSlack ? uint16_t(row[x]) : uneven;
    }
}

// For each of `count` pixels from `first`, the kept pixel its centre falls in under `scale` and `shift`
// (kept = scale × pixel + shift, the kept rectangle starting at `keptFirst`), or -1 outside `keptCount`.
std::vector<int> keptPixels(int first, int count, double scale, double shift, int keptFirst, int keptCount) {
    std::vector<int> kept(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const int k = int(std::floor(scale * (first + i + 0.5) + shift)) - keptFirst;
        kept[size_t(i)] = k >= 0 && k < keptCount ? k : -1;
    }
    return kept;
}

}  // namespace

void ScaledShadow::clear() {
    tinted_.release();
    content_ = {};
    std::vector<Run>().swap(runs_);
    std::vector<uint32_t>().swap(rowRuns_);
}

void ScaledShadow::keepRuns(const std::vector<uint16_t>& even, int width, int height) {
    runs_.clear();
    rowRuns_.clear();
    rowRuns_.reserve(size_t(height) + 1);
    for (int y = 0; y < height; ++y) {
        rowRuns_.push_back(uint32_t(runs_.size()));
        const uint16_t* row = even.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width;) {
            const uint16_t alpha = row[x];
            const int from = x;
            while (x < width && row[x] == alpha) ++x;
            if (alpha != uneven) runs_.push_back({from, x, uint8_t(alpha)});
        }
    }
    rowRuns_.push_back(uint32_t(runs_.size()));
}

std::optional<QTransform> ScaledShadow::mapTo(const QTransform& transform, const Content& content,
                                              const QRect& shown) const {
    if (isEmpty() || content.color != content_.color || content.radius != content_.radius ||
        content.offset != content_.offset || content.frame != content_.frame)
        return std::nullopt;
    bool invertible = false;
    const QTransform back = transform_.inverted(&invertible);
    if (!invertible) return std::nullopt;
    const QTransform to = back * transform;
    // A blur scaled unevenly, turned or sheared is not the blur of the content so drawn.
    if (to.type() > QTransform::TxScale || to.m11() <= 0 || to.m22() <= 0 ||
        std::abs(to.m11() - to.m22()) > 1e-6 * to.m11())
        return std::nullopt;
    // A pixel's slack for the rounding of both rectangles to whole pixels.
    if (!to.mapRect(QRectF(rect_)).adjusted(-1, -1, 1, 1).contains(QRectF(shown))) return std::nullopt;
    return to;
}

bool ScaledShadow::sameAlpha(const QImage& layer, const QRect& rect, const QTransform& to,
                             const Content& content) {
    // Shrunk to less than half, a pixel drawn now mixes more of the kept pixels than their evenness covers.
    if (isEmpty() || rowRuns_.empty() || to.m11() * evenReach < 1) return false;
    bool invertible = false;
    const QTransform back = to.inverted(&invertible);
    if (!invertible) return false;
    const int width = rect_.width();
    const std::vector<int> columns =
        keptPixels(rect.x(), rect.width(), back.m11(), back.dx(), rect_.x(), rect_.width());
    const std::vector<int> rows =
        keptPixels(rect.y(), rect.height(), back.m22(), back.dy(), rect_.y(), rect_.height());
    // The first of the layer's columns that falls in each kept column (the kept columns grow with the
    // layer's), and past the last: the layer's columns in the kept run [from, to) are [first[from], first[to]).
    std::vector<int> first(size_t(width) + 1);
    int kept = 0;
    int end = 0;
    for (int x = 0; x < rect.width(); ++x) {
        const int k = columns[size_t(x)];
        if (k < 0) continue;
        while (kept <= k) first[size_t(kept++)] = x;
        end = x + 1;
    }
    while (kept <= width) first[size_t(kept++)] = end;
    for (int y = 0; y < rect.height(); ++y) {
        const int row = rows[size_t(y)];
        if (row < 0) continue;
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (uint32_t i = rowRuns_[size_t(row)]; i < rowRuns_[size_t(row) + 1]; ++i) {
            const Run& run = runs_[i];
            const int from = first[size_t(run.from)];
            const int to = first[size_t(run.to)];
            uint8_t lo = 255;
            uint8_t hi = 0;
            for (int x = from; x < to; ++x) {
                const auto alpha = uint8_t(in[x] >> 24);
                lo = std::min(lo, alpha);
                hi = std::max(hi, alpha);
            }
            if (from < to && (hi > run.alpha + alphaSlack || lo + alphaSlack < run.alpha)) return false;
        }
    }
    content_.changedAt = content.changedAt;
    return true;
}

void ScaledShadow::make(const QImage& layer, const QRect& rect, const QTransform& transform,
                        const ShadowCache::Look& look, const Content& content) {
    QImage& tinted = tinted_.reshape(layer.size(), QImage::Format_ARGB32_Premultiplied);
    blurShadow(layer, look, tinted);
    std::vector<uint16_t> even;
    evenAlpha(layer, even);
    keepRuns(even, layer.width(), layer.height());
    ++made_;
    transform_ = transform;
    rect_ = rect;
    at_ = QPointF(rect.topLeft()) + transform.map(content.offset) - transform.map(QPointF(0, 0));
    content_ = content;
}

namespace {

int blursBelow(Tree& tree, const Element& element) {
    int made = 0;
    if (element.kind() == NodeKind::shadow) {
        if (const auto* kept = tree.state().findRecord<ScaledShadow>(element.identity)) made += kept->made();
    }
    for (const Element* child : element.children) made += blursBelow(tree, *child);
    return made;
}

}  // namespace

int scaledBlursMade(Tree& tree) {
    return tree.root() ? blursBelow(tree, *tree.root()) : 0;
}

}  // namespace island::ui
