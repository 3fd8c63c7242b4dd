#include "island/app/view_wiring.h"

#include <QWidget>
#include <QWindow>

#include "island/shell/pinch.h"
#include "island/views/card/island_view.h"
#include "island/views/composer_environment.h"
#include "island/views/draft/row_views.h"
#include "island/views/pills/pills_view.h"
#include "island/views/store_environment.h"

namespace island::app {

ui::View islandRootView(Composer& composer, Store& store, QuitGuard& quitting, IslandShell& shell,
                        orbs::X11ScreenGrabber& lensGrabber) {
    views::IslandViewOptions options{.pinches = pinchAvailable(),
                                     .quit = [&quitting] { quitting.requestQuit(); }};
    // The card reports its outline; the panel takes clicks (and, without a compositor, draws) there.
    QWidget* panel = shell.islandPanel()->widget();
    panel->winId();
    return views::withStore(views::withComposer(views::IslandView(std::move(options)), composer), store)
        .environment<views::LensSource>({&lensGrabber, panel->windowHandle()});
}

ui::View pillsRootView(Composer& composer, Store& store) {
    // The pill reports its outline; the panel takes clicks (and, without a compositor, draws) there.
    return views::withStore(views::withComposer(views::PillsView(), composer), store);
}

}  // namespace island::app
