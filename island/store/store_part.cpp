/*
 * Sends a write's signals in a fixed order: `changed` where due, then `written`.
 */
#include "island/store/store_part.h"

namespace island {

StorePart::~StorePart() = default;

void StorePart::wrote(StoreField field, bool differs) {
    if (differs || field == StoreField::transcripts || field == StoreField::asks) emit changed(field);
    emit written(field);
}

}  // namespace island
