#pragma once

#include <map>
#include <string>

namespace island {

class Defaults;

// How the Composer's parts read what they keep in the settings. Another program (the desktop app, a user's
// editor) may have written anything there, so each reader says what it makes of a value it did not expect.

// The text under `key`; empty when there is none or it is not text.
std::string storedText(const Defaults& defaults, const char* key);
// A count the island keeps (pinches, drawing hints), held to a range a count can reach and still be counted
// on from; 0 when there is none or it is not a finite number.
int storedCount(const Defaults& defaults, const char* key);
// A dictionary of text to flags; one value that is not a flag spoils it, as it was not written by the island.
std::map<std::string, bool> storedFlags(const Defaults& defaults, const char* key);

}  // namespace island
