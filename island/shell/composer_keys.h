#pragma once

#include "island/shell/island_keys.h"

namespace island {

class Composer;

// The island's keys on the Composer: what the key rules read of it, and each key command as its operation.
KeyContext keyContextOf(const Composer& composer);
void runKeyCommand(Composer& composer, KeyCommand command, int argument);

}  // namespace island
