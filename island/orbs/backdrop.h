#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "island/composer/composer_types.h"
#include "island/support/clock.h"

class QScreen;

namespace island::orbs {

// Takes pictures of a square of one screen.
class ScreenGrabber {
  public:
    virtual ~ScreenGrabber() = default;
    // The square `rect` of `screen`, in the screen's own coordinates (points, origin at its top left);
    // a null image when there is no picture to be had.
    virtual QImage grab(QScreen& screen, const QRect& rect) = 0;
};

// What the shell's grabber reads of the screens: a square as it shows now, and a still of a region, asked
// for at once and delivered on a later turn of the event loop (a null image when there is none). A still
// shows the screen as it was when it was asked for: asked before the island's window maps, it never shows
// the island.
class ScreenReader {
  public:
    virtual ~ScreenReader() = default;
    virtual QImage square(QScreen& screen, const QRect& rect) = 0;
    virtual void still(QScreen& screen, const QRect& region, std::function<void(QImage)> done) = 0;
};

// The X11 screen reader: squares through `QScreen::grabWindow` of the root window; a still is asked of the
// X server on Qt's own connection (so the server reads it before a window the program maps after it), into
// memory shared with the server where it offers MIT-SHM, and is waited for on a worker thread. A still may
// keep the server's unused byte in its pixels (the grabber makes the squares it cuts opaque).
ScreenReader& x11ScreenReader();

// The shell's grabber: the screen through the X server. X11 cannot leave the island's own windows out of a
// grab, so where the square meets one of them the picture is cut from the still that the shell takes before
// it shows the island, and with no such still there is no picture.
class X11ScreenGrabber final : public ScreenGrabber {
  public:
    // `ownWindows`: the island's visible windows, in global coordinates.
    explicit X11ScreenGrabber(std::function<std::vector<QRect>()> ownWindows,
                              ScreenReader& reader = x11ScreenReader());

    QImage grab(QScreen& screen, const QRect& rect) override;

    // Takes the still of `region` (the screen's own points), before the island shows there; until it arrives
    // the island's place has no picture. A still taken before it that arrives later is dropped.
    void takeStill(QScreen& screen, const QRect& region);
    // Forgets the still (the island went): the next showing takes a new one.
    void dropStill();
    // The still of `region` of `screen` (the whole screen when no region is given), in device pixels; a
    // null image forgets it.
    void setStill(QScreen* screen, QImage still, std::optional<QRect> region = std::nullopt);
    const QImage& still() const { return still_; }

  private:
    std::function<std::vector<QRect>()> ownWindows_;
    ScreenReader& reader_;
    QPointer<QScreen> stillScreen_;
    QImage still_;
    QRect stillRegion_;
    // Raised by every take and drop: a still that arrives for an older take is not kept.
    std::shared_ptr<std::uint64_t> takes_ = std::make_shared<std::uint64_t>(0);
};

// Where the picture of `rect` on a screen comes from: the live grab when the square is clear of the
// island's own windows, else a cut from the still (when the still is of that screen), else nothing.
// `screenRect` is the screen's global geometry; `ownWindows` global too; `rect` screen-local.
enum class PictureSource { live, still, none };
PictureSource pictureSource(const QRect& rect, const QRect& screenRect, const std::vector<QRect>& ownWindows,
                            bool haveStill);

// The lens orb's live picture of the screen square behind it (1.2 times the orb's width), taken a few
// times a second while dictation starts or records. It follows every move of the orb and stops when
// dictation moves on or the orb goes away; `changed` tells the orb to draw again.
class Backdrop : public QObject {
    Q_OBJECT
  public:
    Backdrop(Clock& clock, ScreenGrabber& grabber, QObject* parent = nullptr);
    ~Backdrop() override;

    // The newest picture, null until one arrives.
    const QImage& image() const { return image_; }
    bool live() const { return live_; }
    // The captured square in the orb's screen's coordinates (null while stopped).
    const QRect& rect() const { return rect_; }
    double scale() const { return scale_; }

    // The window that hosts the orb; when the orb's frame is known it is followed at once.
    void setWindow(QWindow* window);
    // The dictation state: a picture is wanted while it starts or records.
    void setDictation(Dictation state);
    // The orb's frame in its window's coordinates, on first layout and on every move or resize.
    void follow(const QRectF& frame);
    void stop();
    // The orb went away.
    void detach();
    // While the island is off screen nobody sees the lens: grabs pause, and resume when it shows again.
    void setHidden(bool hidden);

    static constexpr double reach = 1.2;          // the square is this much wider than the orb
    static constexpr Duration grabInterval{100};  // ten pictures a second

  signals:
    void changed();

  private:
    void start();
    void grabNow();

    Clock& clock_;
    ScreenGrabber& grabber_;
    QImage image_;
    QPointer<QWindow> window_;
    std::optional<QRectF> frame_;
    QRect rect_;
    double scale_ = 2.0;
    bool live_ = false;
    bool wanted_ = false;
    bool hidden_ = false;
    Timer timer_;
};

}  // namespace island::orbs
