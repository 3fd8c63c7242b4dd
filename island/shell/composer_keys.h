#pragma once

#include "island/shell/island_keys.h"

namespace island {

class AsksPart;
class DraftPart;
class IslandPart;
class PicksPart;
class TargetsPart;
class TypingPart;
class VoicePart;

// The Composer's parts the island's keys read and act on.
struct KeyParts {
    IslandPart& island;
    TypingPart& typing;
    DraftPart& draft;
    VoicePart& voice;
    TargetsPart& targets;
    PicksPart& picks;
    AsksPart& asks;
};

// What the key rules read of the parts, and each key command as its operation.
KeyContext keyContextOf(const KeyParts& parts);
void runKeyCommand(const KeyParts& parts, KeyCommand command, int argument);

}  // namespace island
