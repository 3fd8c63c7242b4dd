#include "island/ui/remote_image.h"

namespace island::ui {
namespace {

struct Loaded {
    QString name;
    QImage image;
};

View placeholder(bool failed, const RemoteImageOptions& options) {
    if (failed && options.fallback) return Text(*options.fallback).foregroundStyle(Color::secondary());
    View base = Rectangle().fill(Color::primary().opacity(0.06));
    if (!failed) return base;
    return base.overlay(Image::systemName("photo").foregroundStyle(Color::secondary()));
}

}  // namespace

View RemoteImage(std::shared_ptr<const ImageSource> source, RemoteImageOptions options) {
    return Component([source = std::move(source), options = std::move(options)](Context& context) {
        State<std::optional<Loaded>> loaded = context.state(std::optional<Loaded>());
        // The name whose last attempt failed: a new name starts out loading, not failed.
        State<std::optional<QString>> failedFor = context.state(std::optional<QString>());
        // Counts the times the server came back, so each return starts a round of its own.
        State<int> returns = context.state(0);
        QString name = source ? source->name() : QString();

        std::optional<QImage> image = source ? source->cached() : std::nullopt;
        if (!image && loaded->has_value() && (*loaded)->name == name) image = (*loaded)->image;
        View shown = image ? View(Image(*image).resizable().aspectRatio(
                                 std::nullopt, options.fill ? ContentMode::fill : ContentMode::fit))
                           : placeholder(*failedFor == name, options);

        Clock& clock = context.clock();
        auto round = [source, name, loaded, failedFor, &clock](Cancellation cancellation) -> QCoro::Task<> {
            if (!source || name.isEmpty()) {
                failedFor.set(name);
                co_return;
            }
            if (source->cached()) co_return;
            if (loaded->has_value() && (*loaded)->name == name) co_return;
            if (failedFor->has_value()) failedFor.set(std::nullopt);
            for (Duration wait : remoteImageRetryWaits) {
                if (wait > Duration(0) && !co_await clock.sleep(wait, cancellation)) co_return;
                std::optional<QImage> result = co_await source->load();
                if (cancellation.isCancelled()) co_return;
                if (result) {
                    loaded.set(Loaded{name, std::move(*result)});
                    co_return;
                }
                if (*failedFor != name) failedFor.set(name);
            }
        };
        return shown.task(Identity(name + QChar(0x1f) + QString::number(*returns)), round)
            .onChange<bool>(options.reachable, [returns](const bool&, const bool& now) {
                if (now) returns.set(*returns + 1);
            });
    });
}

}  // namespace island::ui
