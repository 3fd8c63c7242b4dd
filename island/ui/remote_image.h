#pragma once

// An image that arrives later (from a server, from the web): a placeholder while it loads, the image once
// it is there, a failure mark (or a fallback text) while it cannot be had. Loading goes through an
// ImageSource, so the view layer knows nothing of where images come from.

#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "island/ui/view.h"

namespace island::ui {

// A picture as a source has it: its size in pixels and, when there is one, a decoding of it in a budget.
struct RemotePicture {
    QSize size;
    std::shared_ptr<const DecodedImage> decoded{};
};

// Where one RemoteImage gets its picture.
class ImageSource {
  public:
    virtual ~ImageSource() = default;
    // Names the picture: a view keeps what it loaded only while the name stays, and a new name starts
    // loading again. Empty: the picture cannot be loaded at all.
    virtual QString name() const = 0;
    // The picture if its size is known already, with the decoding in memory drawn last if there is one, so
    // it lays out (and shows) on the first frame without a placeholder.
    virtual std::optional<RemotePicture> cached() const = 0;
    // One attempt to load the picture; nothing when it cannot be had now. With empty `pixels`, its size
    // (and a decoding when one is in memory); else also its pixels decoded to serve a drawing of `pixels`.
    virtual QCoro::Task<std::optional<RemotePicture>> load(QSize pixels) const = 0;
};

struct RemoteImageOptions {
    // Fill the frame (cropping) instead of fitting into it.
    bool fill = false;
    // Shown, in the secondary style, in place of the failure mark.
    std::optional<QString> fallback{};
    // Whether the picture's server can be reached now; turning true starts loading again.
    bool reachable = false;
};

// The waits before each attempt of one round of loading: four attempts, the first at once.
inline constexpr std::array<Duration, 4> remoteImageRetryWaits{Duration(0), Duration(2000), Duration(5000),
                                                               Duration(15000)};

// Loads when it appears, when the source's name changes and when `reachable` turns true; a round in
// progress is cancelled by a new name and by the view leaving. Waits run on the tree's clock. The picture is
// decoded for the size it is drawn at, once its size is known and it is first drawn, and again when it is
// drawn at a size its pixels do not serve or after its budget let them go; a decoding that fails is not
// asked for again until the next round.
View RemoteImage(std::shared_ptr<const ImageSource> source, RemoteImageOptions options = {});

}  // namespace island::ui
