#pragma once

// Images of transcripts in the island's views: the environment values that say which server serves them
// and what opens the viewer, and RemoteImage for an ImageRef, loaded through the island's ImageLoader.

#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

#include "island/connection/image_loader.h"
#include "island/ui/image_budget.h"
#include "island/ui/remote_image.h"

namespace island::views {

// The server whose link loads remote images for the views inside; none unless an ancestor sets it. It names
// the server rather than its link: a link can come, or be replaced, while the views stay, so the image that
// loads reads the link from the Store's servers part, which it observes.
struct ImageServer {
    using Value = std::optional<QUuid>;
    static Value defaultValue() { return std::nullopt; }
};
// Opens the image viewer on a list of images at an index; by default it does nothing.
struct ViewImage {
    using Value = std::function<void(const std::vector<ImageRef>&, int)>;
    static Value defaultValue() { return {}; }
};

// The image `ref` names, from the server in ImageServer through its link in the Store's servers part (or
// from the web), decoded for the size it is drawn at and kept in `budget`. It loads again when that server
// is linked anew or connects again.
ui::View RemoteImage(ImageRef ref, bool fill = false, std::optional<QString> fallback = std::nullopt,
                     ImageLoader& loader = ImageLoader::shared(),
                     ui::ImageBudget& budget = ui::ImageBudget::shared());

}  // namespace island::views
