/*
 * Gives the base class of the Composer's parts its virtual destructor.
 */
#include "island/composer/composer_part.h"

namespace island {

ComposerPart::~ComposerPart() = default;

}  // namespace island
