#include <QStringList>

#include "island/orbs/orb_views.h"
#include "island/views/key_signs.h"
#include "island/views/marks/pr_glyph.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/style.h"

namespace island::views {
namespace {

bool checksRunning(const Marks& marks) {
    return marks.pr && marks.pr->state == "OPEN" && marks.pr->checksState == "RUNNING";
}

}  // namespace

ui::View StatusDot(const Marks& marks) {
    const ui::Color colour = marks.asking   ? style::waitingColor()
                             : marks.unread ? style::unreadColor()
                                            : ui::Color::clear();
    return ui::Circle().fill(colour).frame(6, 6);
}

bool hasLeadMark(const Marks& marks, bool orb) {
    return marks.pr || (marks.busy && orb);
}

ui::View LeadMark(const Marks& marks, bool orb) {
    if (checksRunning(marks)) return ChecksSpinner(14);
    if (marks.busy && orb) {
        return ui::Component([](ui::Context& context) {
            const bool hidden = context.environment<ui::MotionPaused>();
            return orbs::OrbView(orbs::Orb(orbs::OrbState::working, orbs::OrbVariant::default_, 16, 1, hidden,
                                           std::nullopt, 1, 1, 20, std::nullopt))
                .foregroundStyle(ui::Color::white(1, 0.7));
        });
    }
    if (marks.pr) return PrGlyph(*marks.pr, 13);
    return ui::EmptyView();
}

ui::View KeyHints(bool showNew, const QString& close) {
    std::vector<ui::View> hints;
    QStringList texts;
    if (showNew) texts << QStringLiteral("⌘N New");
    texts << QStringLiteral("↑↓ Tasks") << close;
    for (const QString& text : texts) hints.push_back(ui::Text(linuxKeySigns(text)).fixedSize());
    return ui::HStack({.spacing = 10}, std::move(hints))
        .font(ui::Font::system(12))
        .foregroundStyle(ui::Color::white(1, 0.3));
}

}  // namespace island::views
