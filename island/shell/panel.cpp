#include "island/shell/panel.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "island/shell/panel_shape.h"
#include "island/shell/qt_x11.h"

namespace island {

namespace {

xcb_window_t inputFocus(xcb_connection_t* connection) {
    auto* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
    std::free(reply);
    return focus;
}

// Sets the focus and swallows the error of a window that is gone or not viewable.
void setInputFocus(xcb_connection_t* connection, std::uint8_t revertTo, xcb_window_t window) {
    // The current time rather than Qt's last event time: the user may have clicked since Qt last heard
    // from the server, and a focus request older than the last change is ignored.
    std::free(xcb_request_check(connection,
                                xcb_set_input_focus_checked(connection, revertTo, window, XCB_CURRENT_TIME)));
}

}  // namespace

bool isOwnWindow(std::uint32_t window) {
    const auto windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [window](QWindow* own) { return own->handle() && own->winId() == window; });
}

// No window manager gives an override-redirect window the keyboard on a click, so a press in a panel
// that takes the keyboard takes it back (after the user typed elsewhere meanwhile).
class Panel::PressFilter : public QObject {
  public:
    explicit PressFilter(Panel& panel) : panel_(panel) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && panel_.isVisible()) panel_.takeKeyboard();
        return false;
    }

  private:
    Panel& panel_;
};

Panel::Panel(Focus focus, std::function<ui::View()> content) : focus_(focus) {
    // The view tells what it draws; the window's shape follows.
    auto reported = [this, content = std::move(content)] {
        return content().onPreferenceChange<ui::DrawnArea>([this](const ui::DrawnArea::Value& parts) {
            const double scale = host_ ? host_->devicePixelRatioF() : 1.0;
            QRegion input = island::drawnRegion(parts, scale, true);
            QRegion drawn = island::drawnRegion(parts, scale);
            if (input == input_ && drawn == drawn_) return;
            input_ = std::move(input);
            drawn_ = std::move(drawn);
            applyShape();
        });
    };
    host_ = std::make_unique<ui::Host>(reported);
    host_->setPresenter([this](const QImage& frame, const QRegion& pixels) {
        return presenter_.present(*host_, frame, pixels);
    });
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint;
    // The pills panel never takes the focus from the app the user works in; its first click acts at once.
    if (focus == Focus::never) flags |= Qt::WindowDoesNotAcceptFocus;
    host_->setWindowFlags(flags);
    host_->setAttribute(Qt::WA_TranslucentBackground);
    host_->setAttribute(Qt::WA_ShowWithoutActivating, focus == Focus::never);
    host_->resize(568, 680);
    if (focus == Focus::takes) {
        pressFilter_ = std::make_unique<PressFilter>(*this);
        host_->installEventFilter(pressFilter_.get());
    }
}

Panel::~Panel() {
    if (pressFilter_) host_->removeEventFilter(pressFilter_.get());
}

void Panel::setFrame(const QRect& frame) {
    host_->setGeometry(frame);
}

QRect Panel::frame() const {
    return host_->geometry();
}

bool Panel::isVisible() const {
    return host_->isVisible();
}

void Panel::applyShape() {
    if (host_->testAttribute(Qt::WA_WState_Created)) shapeWindow(unsigned(host_->winId()), input_, drawn_);
}

void Panel::showFront() {
    if (!host_->isVisible()) {
        // Shaped before it maps, so it never takes a click where it draws nothing; and again at each show,
        // so a compositing manager started or stopped meanwhile is followed.
        host_->winId();
        applyShape();
        host_->show();
    }
    host_->raise();
    if (focus_ == Focus::takes) takeKeyboard();
}

void Panel::takeKeyboard() {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) {
        host_->activateWindow();
        return;
    }
    auto window = xcb_window_t(host_->winId());
    // Remember whom to give it back to; our own windows (the panel itself, a menu of ours) never.
    xcb_window_t focus = inputFocus(connection);
    if (focus != XCB_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT && !isOwnWindow(focus))
        focusBefore_ = focus;
    // Mapped just now on the same connection, the panel is viewable by the time the server reads this.
    setInputFocus(connection, XCB_INPUT_FOCUS_PARENT, window);
}

void Panel::giveKeyboardBack() {
    auto before = std::exchange(focusBefore_, std::nullopt);
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !before) return;
    // A window the user chose meanwhile keeps the keyboard.
    if (inputFocus(connection) != xcb_window_t(host_->winId())) return;
    setInputFocus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, *before);
}

void Panel::hide() {
    if (focus_ == Focus::takes && host_->isVisible()) giveKeyboardBack();
    host_->hide();
}

}  // namespace island
