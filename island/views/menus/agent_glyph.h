#pragma once

// The agent harnesses' logos: small one-colour marks of our own, kept as SVG path data, read into an image
// once per harness for the program's life and drawn as a tinted template of 14 by 14 points.

#include <QByteArray>
#include <map>
#include <string>
#include <vector>

#include "island/ui/view.h"

namespace island::views {

// One harness's mark: an SVG view box, a fill rule and the path data filled with it.
struct AgentMark {
    std::string viewBox;
    std::string rule;
    std::vector<std::string> paths;
};

// The marks by harness id: "claude_code", "codex", "pi", "fx", "grok".
const std::map<std::string, AgentMark>& agentMarks();

// The SVG document of a harness's mark; a harness without one gets the mark of "claude_code".
QByteArray agentSvg(const std::string& harness);

// The image of a harness's mark, read from its document on first use and kept under that harness id for
// the program's life (main thread only). A document that does not read gives an image that draws nothing.
const ui::Image& agentImage(const std::string& harness);

// The logo of a harness, stretched to 14 by 14 points whatever its view box: in the orange of
// "claude_code" for that harness, in the secondary style for every other.
ui::View AgentGlyph(const std::string& harness);

}  // namespace island::views
