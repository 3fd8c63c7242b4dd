#include "island/store/store_part.h"

namespace island {

StorePart::~StorePart() = default;

}  // namespace island
