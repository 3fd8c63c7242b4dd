/*
 * Shows a picture that is read through a server connection. Each build of the component takes the
 * server's id from the environment, finds its connection and read function, and wraps them in a
 * source for the general remote image view. That source asks the loader for sizes and pixels and
 * puts decoded pictures in the budget, both under one key. Loader and budget are held by
 * reference, so they must outlive the views and their loads.
 */
#include "island/views/image_views.h"

#include <QPointer>

#include "island/store/file_reads.h"
#include "island/views/parts.h"

namespace island::views {
namespace {

// One image reference as served by one link, through the loader.
class LoaderSource final : public ui::ImageSource {
  public:
    LoaderSource(ImageRef ref, Connection* server, ImageLoader::ReadThrough read, ImageLoader& loader,
                 ui::ImageBudget& budget)
        : ref_(std::move(ref)), server_(server), read_(std::move(read)), loader_(loader), budget_(budget) {}

    QString name() const override {
        // The cache key names the picture: the same path on another server is another picture.
        std::optional<std::string> key = ImageLoader::key(ref_, server_);
        return key ? QString::fromStdString(*key) : QString();
    }
    // Answers without waiting. A known size is given even when the budget holds no picture for it.
    std::optional<ui::RemotePicture> cached() const override {
        const std::optional<QSize> size = loader_.known(ref_, server_);
        if (!size) return std::nullopt;
        return ui::RemotePicture{*size, budget_.find(name())};
    }
    QCoro::Task<std::optional<ui::RemotePicture>> load(QSize pixels) const override {
        // Taken before the first wait: the connection may go away during one, and the key must
        // stay the same for finding and keeping the picture.
        const QString key = name();
        if (key.isEmpty()) co_return std::nullopt;
        std::optional<QSize> size = loader_.known(ref_, server_);
        // Empty pixels ask for the size alone, and that measures again even when a size is known.
        if (!size || pixels.isEmpty()) size = co_await loader_.measure(ref_, server_, read_);
        if (!size) co_return std::nullopt;
        if (pixels.isEmpty()) co_return ui::RemotePicture{*size, budget_.find(key)};
        if (std::shared_ptr<const ui::DecodedImage> kept = budget_.find(key, pixels))
            co_return ui::RemotePicture{*size, std::move(kept)};
        std::optional<QImage> image = co_await loader_.load(ref_, server_, read_, pixels);
        if (!image) co_return std::nullopt;
        co_return ui::RemotePicture{*size, budget_.keep(key, std::move(*image))};
    }

  private:
    ImageRef ref_;
    // Becomes null when the connection is destroyed, as a source can outlive it.
    QPointer<Connection> server_;
    ImageLoader::ReadThrough read_;
    ImageLoader& loader_;
    ui::ImageBudget& budget_;
};

}  // namespace

ui::View RemoteImage(ImageRef ref, bool fill, std::optional<QString> fallback, ImageLoader& loader,
                     ui::ImageBudget& budget) {
    return ui::Component([ref = std::move(ref), fill, fallback = std::move(fallback), &loader,
                          &budget](ui::Context& context) {
        const std::optional<QUuid> id = context.environment<ImageServer>();
        Connection* server = nullptr;
        ImageLoader::ReadThrough read;
        bool reachable = false;
        if (const ServersPart* servers = id ? observed<ServersPart>(context) : nullptr) {
            server = servers->imageServer(*id);
            read = fileReads(*servers, *id);
            reachable = server && servers->isUp(*id);
        }
        // Without an id or a connection the source is still built, marked unreachable.
        return ui::RemoteImage(std::make_shared<LoaderSource>(ref, server, std::move(read), loader, budget),
                               {.fill = fill, .fallback = fallback, .reachable = reachable});
    });
}

}  // namespace island::views
