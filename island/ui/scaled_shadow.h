#pragma once

// The blurred shadow of a view kept while only a transform above it animates (a card growing in as it
// shows). Its content draws the same frame after frame, so the blur made on the first frame is drawn again,
// scaled and moved to each frame's transform, instead of blurring the whole content again: a gaussian
// scaled with its content is the gaussian of the scaled content, so the pixels are a fresh blur's up to
// resampling. Content that changes only where it stays as opaque as it was (a spinner or an orb moving on
// the card's fill) leaves the alpha the blur was made from, and so the blur, as it was.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <vector>

#include "island/ui/shadow_cache.h"

namespace island::ui {

class ScaledShadow {
  public:
    // What the kept blur holds besides the transform it was drawn at: the shadow's colour, radius and offset,
    // the view's frame, and when its content last changed (Tree::changedInsideAt).
    struct Content {
        QColor color;
        double radius = 0;
        QPointF offset;
        QRectF frame;
        uint64_t changedAt = 0;
        bool operator==(const Content&) const = default;
    };

    bool isEmpty() const { return tinted_.image().isNull(); }
    void clear();

    // The transform from the kept blur's device pixels to those of `transform`, if the blur holds `content`
    // (its content may have changed since: see `changedSince`), `transform` differs from the one it was drawn
    // at by a translation and a uniform scale alone, and the blur so moved covers `shown` (the device pixels
    // the shadow now reaches on the device: where the device's edge cut the content as the blur was made, it
    // must cut it now too).
    std::optional<QTransform> mapTo(const QTransform& transform, const Content& content,
                                    const QRect& shown) const;
    // Whether something inside changed since the blur was made, or last found to leave its alpha alike.
    bool changedSince(const Content& content) const { return content.changedAt != content_.changedAt; }
    // Whether `layer`, the content drawn now over `rect` (device pixels under the transform `to` maps the
    // kept blur to), has the alpha the blur was made from wherever that alpha was even around a pixel; the
    // pixels on its edges, which resampling moves, are left out. If so the blur stands for `content`.
    bool sameAlpha(const QImage& layer, const QRect& rect, const QTransform& to, const Content& content);

    // Blurs the alpha of `layer`, the content drawn whole under `transform` over `rect` (device pixels), and
    // keeps it tinted with `look`, for `content`.
    void make(const QImage& layer, const QRect& rect, const QTransform& transform,
              const ShadowCache::Look& look, const Content& content);

    // The tinted blur, to be drawn at `at()` (device pixels of the kept transform, the shadow's offset in).
    const QImage& tinted() const { return tinted_.image(); }
    QPointF at() const { return at_; }
    // How many blurs this shadow made, over its whole life.
    int made() const { return made_; }

  private:
    KeptImage tinted_;
    QTransform transform_;
    QRect rect_;
    QPointF at_;
    Content content_;
    // A stretch [from, to) of a row of rect_ (columns from its left) where the alpha the blur was made from
    // is `alpha` and even around each pixel; the edges between, where it is not, lie in no run.
    struct Run {
        int from;
        int to;
        uint8_t alpha;
    };
    void keepRuns(const std::vector<uint16_t>& even, int width, int height);

    std::vector<Run> runs_;
    // The runs of row r of rect_ are runs_[rowRuns_[r]] up to runs_[rowRuns_[r + 1]].
    std::vector<uint32_t> rowRuns_;
    int made_ = 0;
};

class Tree;
// How many blurs the scaled shadows of `tree` made over their lives, for the tests and benchmarks that count
// the blurs of a show.
int scaledBlursMade(Tree& tree);

}  // namespace island::ui
