#pragma once

// The rows that carry a session's status marks at the notch: the header row of the island card, one row of
// the task list, and the small marks they lead with.

#include <QString>
#include <functional>
#include <optional>

#include "island/protocol/bot_types.h"
#include "island/store/session_marks.h"
#include "island/ui/view.h"

namespace island::views {

// The session's status colour as a 6-point dot: amber while an ask waits, green once it completed unread,
// else a clear dot of the same size.
ui::View StatusDot(const Marks& marks);

// The one glyph at the head of a session's row, first match: the checks spinner (14 pt) while an open pull
// request's checks run, the white working orb (16 pt) while the session works and `orb` allows it, the
// pull-request glyph (13 pt); otherwise nothing, taking no room. The orb pauses while the island is off
// screen.
ui::View LeadMark(const Marks& marks, bool orb);
// Whether LeadMark draws anything for these marks.
bool hasLeadMark(const Marks& marks, bool orb);

// The quiet keyboard hints at the right of the header: "⌘N New" (only when `showNew`), "↑↓ Tasks" and the
// close hint, with the key signs a Linux user presses.
ui::View KeyHints(bool showNew, const QString& close);

struct TitleRowModel {
    QString title;
    std::optional<QString> machine;
    Marks marks;
    std::optional<Bot> bot;
    QString close;  // the key hint of closing, with macOS key signs ("Esc", "⌘Esc")
    std::function<void()> list;
    std::function<void()> openInApp;
    std::optional<QString> hint;
};
// The header row of a task in the island card: the bot's face or the lead mark (only with a pull request),
// the title (shimmering while the session works), the machine, a hint and the key hints. A click asks for
// the task list; a Control-click (the command click) opens the task in the desktop app.
ui::View TitleRow(TitleRowModel model);

struct SessionRowModel {
    QString title;
    QString project;
    Marks marks;
    bool selected = false;
    std::optional<Bot> bot;
    friend bool operator==(const SessionRowModel&, const SessionRowModel&) = default;
};
// One row of the task list, 32 points high: the lead mark (or the bot's face, name and typing dots), the
// title ("Untitled" when empty) and the project, the status dot in the leading padding, and its selection
// or hover fill. It has no tap action: the list attaches selection and activation.
ui::View SessionRow(SessionRowModel model);

}  // namespace island::views
