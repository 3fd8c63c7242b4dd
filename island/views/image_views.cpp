#include "island/views/image_views.h"

#include <QPointer>

#include "island/store/file_reads.h"
#include "island/views/parts.h"

namespace island::views {
namespace {

// One image reference as served by one link, through the loader.
class LoaderSource final : public ui::ImageSource {
  public:
    LoaderSource(ImageRef ref, Connection* server, ImageLoader::ReadThrough read, ImageLoader& loader)
        : ref_(std::move(ref)), server_(server), read_(std::move(read)), loader_(loader) {}

    QString name() const override {
        // The cache key names the picture: the same path on another server is another picture.
        std::optional<std::string> key = ImageLoader::key(ref_, server_);
        return key ? QString::fromStdString(*key) : QString();
    }
    std::optional<QImage> cached() const override { return loader_.cached(ref_, server_); }
    QCoro::Task<std::optional<QImage>> load() const override { return loader_.load(ref_, server_, read_); }

  private:
    ImageRef ref_;
    QPointer<Connection> server_;
    ImageLoader::ReadThrough read_;
    ImageLoader& loader_;
};

}  // namespace

ui::View RemoteImage(ImageRef ref, bool fill, std::optional<QString> fallback, ImageLoader& loader) {
    return ui::Component(
        [ref = std::move(ref), fill, fallback = std::move(fallback), &loader](ui::Context& context) {
            const std::optional<QUuid> id = context.environment<ImageServer>();
            Connection* server = nullptr;
            ImageLoader::ReadThrough read;
            bool reachable = false;
            if (const ServersPart* servers = id ? observed<ServersPart>(context) : nullptr) {
                server = servers->imageServer(*id);
                read = fileReads(*servers, *id);
                reachable = server && servers->isUp(*id);
            }
            return ui::RemoteImage(std::make_shared<LoaderSource>(ref, server, std::move(read), loader),
                                   {.fill = fill, .fallback = fallback, .reachable = reachable});
        });
}

}  // namespace island::views
