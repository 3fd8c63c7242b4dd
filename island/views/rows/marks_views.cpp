/*
 * Builds the small status marks and the key hints out of a session's Marks. LeadMark and
 * hasLeadMark answer the same question in two forms, one as a view and one as a bool, so a row can
 * leave the mark out of its stack when there is nothing to draw. The views depend on their
 * arguments alone, except the working orb, which also reads from its context whether motion is
 * paused.
 */
#include <QStringList>

#include "island/orbs/orb_views.h"
#include "island/views/key_signs.h"
#include "island/views/marks/pr_glyph.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/style/palette.h"
#include "island/views/style/type_scale.h"

namespace island::views {
namespace {

// A row's marks and key hints; opacities are of white.
struct MarksStyle {
    static constexpr double dot = 6;
    static constexpr double spinnerSize = 14;
    static constexpr double orbSize = 16;
    static constexpr double orbOpacity = 0.7;
    static constexpr double prSize = 13;
    static constexpr double hintSpacing = 10;
    static constexpr double hintSize = style::type::callout;
    static constexpr double hintOpacity = 0.3;
};

// Both strings are compared exactly: a merged pull request whose checks still read RUNNING does
// not count, nor does a lower-case "running".
bool checksRunning(const Marks& marks) {
    return marks.pr && marks.pr->state == "OPEN" && marks.pr->checksState == "RUNNING";
}

}  // namespace

ui::View StatusDot(const Marks& marks) {
    const ui::Color colour = marks.asking   ? style::waitingColor()
                             : marks.unread ? style::unreadColor()
                                            : ui::Color::clear();
    return ui::Circle().fill(colour).frame(MarksStyle::dot, MarksStyle::dot);
}

// Must agree with LeadMark. The spinner needs no term of its own, since running checks imply a
// pull request.
bool hasLeadMark(const Marks& marks, bool orb) {
    return marks.pr || (marks.busy && orb);
}

ui::View LeadMark(const Marks& marks, bool orb) {
    if (checksRunning(marks)) return ChecksSpinner(MarksStyle::spinnerSize);
    if (marks.busy && orb) {
        // The orb is wrapped in a component because the pause flag has to be read from a context,
        // which LeadMark itself does not have.
        return ui::Component([](ui::Context& context) {
            const bool hidden = context.environment<ui::MotionPaused>();
            return orbs::OrbView(orbs::Orb(orbs::OrbState::working, orbs::OrbVariant::default_,
                                           MarksStyle::orbSize, 1, hidden, std::nullopt, 1, 1, 20,
                                           std::nullopt))
                .foregroundStyle(ui::Color::white(1, MarksStyle::orbOpacity));
        });
    }
    if (marks.pr) return PrGlyph(*marks.pr, MarksStyle::prSize);
    return ui::EmptyView();
}

ui::View KeyHints(bool showNew, const QString& close) {
    std::vector<ui::View> hints;
    QStringList texts;
    if (showNew) texts << QStringLiteral("⌘N New");
    texts << QStringLiteral("↑↓ Tasks") << close;
    // Hints are written with macOS signs and translated here, so ⌘Esc comes out as Ctrl+Esc. The
    // fixed size keeps a hint from being cut short in a narrow header.
    for (const QString& text : texts) hints.push_back(ui::Text(linuxKeySigns(text)).fixedSize());
    return ui::HStack({.spacing = MarksStyle::hintSpacing}, std::move(hints))
        .font(ui::Font::system(MarksStyle::hintSize))
        .foregroundStyle(ui::Color::white(1, MarksStyle::hintOpacity));
}

}  // namespace island::views
