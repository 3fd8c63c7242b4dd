#pragma once

#include <string_view>

namespace cli {

// The verbs of `vorn browser`: its after-help, the message of a missing verb and the tail of an unknown
// one.
inline constexpr std::string_view browser_verb_list =
    "Verbs:\n"
    "  open <url> | back | forward | reload | close\n"
    "  tab [new [url] | <id> | close [id]]\n"
    "  snapshot [-i] [-c] [-s <selector>]\n"
    "  click|dblclick|focus|hover|check|uncheck|scrollintoview <target>\n"
    "  type|fill <target> <text> | select <target> <value> | press <key>\n"
    "  scroll <up|down|left|right> [pixels]\n"
    "  get <text|html|value|title|url|count|box> [target] | get attr <target> <name>\n"
    "  is <visible|enabled|checked> <target>\n"
    "  find <role|text|label|placeholder|alt|title|testid|first|last|nth> <value> <verb> [arg]\n"
    "  wait [<selector> | <ms>] [--url ..] [--text ..] [--load ..]\n"
    "  screenshot [path] [--full] | eval <js> | console | errors\n"
    "  set viewport <w> <h> | set device <name> | zoom <percent|reset>\n"
    "  record start | record stop [name]\n"
    "screenshot and record lay the page out at 1440×900, or the last set viewport/device.";

}  // namespace cli
