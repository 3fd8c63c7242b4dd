#include "island/ui/remote_image.h"

#include <QCoreApplication>

namespace island::ui {
namespace {

// What a view has of its picture; a box of its own, written by its loading and its drawing without a pass.
struct Shown {
    QString name;
    std::optional<QSize> size;
    std::shared_ptr<const DecodedImage> decoded;
    std::optional<QSize> asking;    // the pixels of a decoding asked for and not yet answered
    std::optional<QSize> answered;  // those of the last one answered (the loader may give fewer)
    bool failed = false;            // a decoding gave nothing: none is asked for again until the next round
};

// The pixels a drawing asked for, counted, so each asking starts its own decoding.
struct Asked {
    QSize pixels;
    int serial = 0;
};

View placeholder(bool failed, const RemoteImageOptions& options) {
    if (failed && options.fallback) return Text(*options.fallback).foregroundStyle(Color::secondary());
    View base = Rectangle().fill(Color::primary().opacity(0.06));
    if (!failed) return base;
    return base.overlay(Image::systemName("photo").foregroundStyle(Color::secondary()));
}

bool hasPixels(const std::shared_ptr<const DecodedImage>& decoded) {
    return decoded && !decoded->pixels().isNull();
}

}  // namespace

View RemoteImage(std::shared_ptr<const ImageSource> source, RemoteImageOptions options) {
    return Component([source = std::move(source), options = std::move(options)](Context& context) {
        State<std::shared_ptr<Shown>> box = context.state(std::make_shared<Shown>());
        // Moves on whenever the box holds something the body should draw.
        State<int> version = context.state(0);
        State<Asked> asked = context.state(Asked{});
        // The name whose last attempt failed: a new name starts out loading, not failed.
        State<std::optional<QString>> failedFor = context.state(std::optional<QString>());
        // Counts the times the server came back, so each return starts a round of its own.
        State<int> returns = context.state(0);
        const QString name = source ? source->name() : QString();

        const std::shared_ptr<Shown> shown = *box;
        if (shown->name != name) *shown = Shown{.name = name};
        if (source && !name.isEmpty() && (!shown->size || !hasPixels(shown->decoded))) {
            if (std::optional<RemotePicture> cached = source->cached()) {
                shown->size = cached->size;
                if (hasPixels(cached->decoded)) shown->decoded = cached->decoded;
            }
        }

        // Told from a drawing, which sets no state: the asking is posted.
        auto want = [shown, asked](QSize pixels) {
            if (shown->failed || (shown->asking && servesDrawing(*shown->asking, pixels))) return;
            if (shown->answered && servesDrawing(*shown->answered, pixels) && hasPixels(shown->decoded))
                return;
            shown->asking = pixels;
            auto ask = [asked, pixels] { asked.set(Asked{pixels, asked->serial + 1}); };
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, ask, Qt::QueuedConnection);
            else
                ask();
        };
        const ContentMode mode = options.fill ? ContentMode::fill : ContentMode::fit;
        View drawn = shown->size ? View(Image::decoded(*shown->size, shown->decoded, want)
                                            .resizable()
                                            .aspectRatio(std::nullopt, mode))
                                 : placeholder(*failedFor == name, options);
        if (shown->size && !shown->decoded) drawn = drawn.background(placeholder(false, options));

        Clock& clock = context.clock();
        auto round = [source, name, shown, version, failedFor,
                      &clock](Cancellation cancellation) -> QCoro::Task<> {
            if (!source || name.isEmpty()) {
                failedFor.set(name);
                co_return;
            }
            // A new round may decode again what failed before.
            shown->failed = false;
            if (shown->size) co_return;
            if (failedFor->has_value()) failedFor.set(std::nullopt);
            for (Duration wait : remoteImageRetryWaits) {
                if (wait > Duration(0) && !co_await clock.sleep(wait, cancellation)) co_return;
                std::optional<RemotePicture> result = co_await source->load(QSize());
                if (cancellation.isCancelled()) co_return;
                if (result) {
                    shown->size = result->size;
                    if (hasPixels(result->decoded)) shown->decoded = result->decoded;
                    version.set(*version + 1);
                    co_return;
                }
                if (*failedFor != name) failedFor.set(name);
            }
        };
        auto decode = [source, name, shown, version, pixels = asked->pixels,
                       serial = asked->serial](Cancellation cancellation) -> QCoro::Task<> {
            if (serial == 0 || !source || name.isEmpty() || shown->name != name) co_return;
            std::optional<RemotePicture> result = co_await source->load(pixels);
            if (cancellation.isCancelled() || shown->name != name) co_return;
            shown->asking.reset();
            shown->answered = pixels;
            if (result && hasPixels(result->decoded)) {
                shown->size = result->size;
                shown->decoded = result->decoded;
                version.set(*version + 1);
            } else {
                shown->failed = true;
            }
        };
        return drawn.task(Identity(name + QChar(0x1f) + QString::number(*returns)), round)
            .task(Identity(name + QChar(0x1e) + QString::number(asked->serial)), decode)
            .onChange<bool>(options.reachable, [returns](const bool&, const bool& now) {
                if (now) returns.set(*returns + 1);
            });
    });
}

}  // namespace island::ui
