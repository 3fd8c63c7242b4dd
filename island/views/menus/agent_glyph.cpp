#include "island/views/menus/agent_glyph.h"

namespace island::views {

const std::map<std::string, AgentMark>& agentMarks() {
    // Our own simple marks: a star, a hexagon with a play sign, a ring with the letter pi, a bolt and a
    // slashed ring. The bolt's box starts right of the origin and is not square, as a mark cut from a wider
    // drawing would be; it is stretched to the glyph's square like any other.
    static const std::map<std::string, AgentMark> marks{
        {"claude_code",
         {"0 0 24 24",
          "nonzero",
          {"M12 1L10.39 8.12L4.22 4.22L8.12 10.39L1 12L8.12 13.61L4.22 19.78L10.39 15.88L12 23L13.61 15.88L19.78 "
           "19.78L15.88 13.61L23 12L15.88 10.39L19.78 4.22L13.61 8.12Z"}}},
        {"codex",
         {"0 0 24 24",
          "nonzero",
          {"M21.53 17.5L12 23L2.47 17.5L2.47 6.5L12 1L21.53 6.5ZM17.63 8.75L12 5.5L6.37 8.75L6.37 15.25L12 18.5L17.63 "
           "15.25ZM10 9.5L15 12L10 14.5Z"}}},
        {"pi",
         {"0 0 800 800",
          "evenodd",
          {"M20 400A380 380 0 1 1 780 400A380 380 0 1 1 20 400ZM100 400A300 300 0 1 0 700 400A300 300 0 1 0 100 400Z",
           "M230 250H570V320H500V560H430V320H370V560H300V320H230Z"}}},
        {"fx",
         {"166.241 0 155.861 156",
          "evenodd",
          {"M262.87 0L194.3 90.48L239.5 90.48L222.35 156L297.16 59.28L250.41 59.28L275.34 0Z"}}},
        {"grok",
         {"0 0 24 24",
          "evenodd",
          {"M12 2A10 10 0 1 1 12 22A10 10 0 1 1 12 2ZM12 5A7 7 0 1 0 12 19A7 7 0 1 0 12 5ZM17.3 4.6L19.4 6.7L6.7 "
           "19.4L4.6 17.3Z"}}},
    };
    return marks;
}

QByteArray agentSvg(const std::string& harness) {
    const auto& marks = agentMarks();
    auto found = marks.find(harness);
    if (found == marks.end()) found = marks.find("claude_code");
    const AgentMark& mark = found->second;
    std::string document = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + mark.viewBox + "\">";
    for (const std::string& path : mark.paths) {
        document += "<path fill-rule=\"" + mark.rule + "\" d=\"" + path + "\"/>";
    }
    document += "</svg>";
    return QByteArray::fromStdString(document);
}

const ui::Image& agentImage(const std::string& harness) {
    // Each image keeps its parsed document, so every later glyph of the harness draws without reading it.
    static std::map<std::string, ui::Image> cache;
    auto found = cache.find(harness);
    if (found == cache.end()) {
        found =
            cache.emplace(harness, ui::Image::svg(agentSvg(harness)).resizable().templateRendering()).first;
    }
    return found->second;
}

ui::View AgentGlyph(const std::string& harness) {
    const ui::Color tint = harness == "claude_code" ? ui::Color(0.851, 0.467, 0.341) : ui::Color::secondary();
    return ui::View(agentImage(harness)).frame(14, 14).foregroundStyle(tint);
}

}  // namespace island::views
