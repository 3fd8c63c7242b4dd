/*
 * Stands in for the desktop by answering from plain public fields. A test sets some of them
 * beforehand, such as whether the keyboard is free, and reads others afterwards to see what the
 * capture asked for. Both ways of taking a picture share one counter, but only the one with a
 * rectangle records what was asked.
 */
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <vector>

#include "island/capture/capture_desktop.h"

namespace island::capture {

// A desktop for tests: the primary screen, a picture the test paints, and a record of grabs and of the
// window made active again.
class FakeCaptureDesktop final : public CaptureDesktop {
  public:
    QScreen* screenUnderPointer() override { return hasScreen ? QGuiApplication::primaryScreen() : nullptr; }
    QImage picture(QScreen&) override {
        ++pictures;
        return screen;
    }
    QImage picture(QScreen&, const QRect& rect) override {
        ++pictures;
        grabbed.push_back(rect);
        // The rectangle is used as pixels of `screen`, so one point is one pixel here.
        return screen.isNull() ? QImage() : screen.copy(rect);
    }
    std::optional<std::uint32_t> activeWindow() override { return active; }
    void activate(std::uint32_t window) override { activated.push_back(window); }
    bool grabKeyboard(QWidget&) override {
        ++keyboardGrabs;
        // A refused grab still counts in `keyboardGrabs`, and it leaves `keyboardHeld` false.
        keyboardHeld = keyboardFree;
        return keyboardFree;
    }
    void ungrabKeyboard() override { keyboardHeld = false; }
    bool grabPointer(QWidget&) override {
        pointerHeld = true;
        return true;
    }
    void ungrabPointer() override { pointerHeld = false; }
    QPoint pointer() override { return pointerAt; }
    bool compositing() override { return composited; }

    bool hasScreen = true;
    QImage screen;
    int pictures = 0;
    std::vector<QRect> grabbed;
    std::optional<std::uint32_t> active;
    std::vector<std::uint32_t> activated;
    bool keyboardFree = true;
    bool keyboardHeld = false;
    int keyboardGrabs = 0;
    bool pointerHeld = false;
    QPoint pointerAt;
    bool composited = false;
};

}  // namespace island::capture
