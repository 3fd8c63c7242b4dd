#pragma once

// Images of transcripts in the island's views: the environment values that say which server serves them
// and what opens the viewer, and RemoteImage for an ImageRef, loaded through the island's ImageLoader.

#include <functional>
#include <optional>
#include <vector>

#include "island/connection/image_loader.h"
#include "island/ui/remote_image.h"

namespace island::views {

// The link whose server loads remote images for the views inside; none unless an ancestor sets it.
struct ImageServer {
    using Value = Connection*;
    static Value defaultValue() { return nullptr; }
};
// Opens the image viewer on a list of images at an index; by default it does nothing.
struct ViewImage {
    using Value = std::function<void(const std::vector<ImageRef>&, int)>;
    static Value defaultValue() { return {}; }
};

// The image `ref` names, from the server in ImageServer (or the web). It loads again when the image server
// connects again (as the Store's servers part in the environment reports it).
ui::View RemoteImage(ImageRef ref, bool fill = false, std::optional<QString> fallback = std::nullopt,
                     ImageLoader& loader = ImageLoader::shared());

}  // namespace island::views
