// What assistive technology and the keyboard read of a tree: the meaningful views with their roles, names
// and states, "press" doing what a click does, the events the host sends while one listens, and Tab,
// Return and Space moving through and pressing the controls.
#include "island/ui/accessibility.h"

#include <gtest/gtest.h>

#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QKeyEvent>

#include "island/ui/accessible_host.h"
#include "island/ui/host.h"
#include "island/ui/text_field.h"

namespace island::ui {
namespace {

// A node flattened for comparison: depth, role, name, description.
struct Read {
    // Zero for a root, and one more for each step down through a node's children.
    int depth;
    AccessibleRole role;
    QString name;
    // Left out of an expected row, it stands for "no description", so a node that unexpectedly has
    // one makes the comparison fail.
    QString description = {};
    friend bool operator==(const Read&, const Read&) = default;
};

// GoogleTest finds this by argument lookup and uses it when a comparison fails. The role is
// printed as its number in the enum: 2 is a button, 6 a label.
void PrintTo(const Read& read, std::ostream* out) {
    *out << read.depth << " role " << int(read.role) << " \"" << read.name.toStdString() << "\" \""
         << read.description.toStdString() << "\"";
}

// Goes depth first, a parent before its children, so the depths alone are enough to tell the
// nesting: 0, 1, 2, 1 is a root with two children, the first having a child. States, identities
// and table places are not carried over, so tests that care about those must look at the nodes
// themselves.
std::vector<Read> flatten(const AccessibleTree& tree) {
    std::vector<Read> out;
    // A `std::function` rather than `auto`, since the lambda calls itself by name through its
    // reference capture.
    std::function<void(int, int)> walk = [&](int index, int depth) {
        const AccessibleNode& node = tree.nodes()[size_t(index)];
        out.push_back({depth, node.role, node.name, node.description});
        for (int child : node.children) walk(child, depth + 1);
    };
    for (int root : tree.roots()) walk(root, 0);
    return out;
}

// A host showing `content` at a fixed size, with time that moves only when a test moves it. The
// order of the members matters: `clock` and `content` are made before `host`, which is given the
// one and calls the other, and they outlive it on destruction.
struct Window {
    ManualClock clock;
    std::function<View()> content;
    std::unique_ptr<Host> host;

    explicit Window(std::function<View()> make) : content(std::move(make)) {
        // The lambda holds `this`, so a Window has to stay at the address it was made at. It calls
        // `content` anew for a build, which is how a test's changed locals, captured by reference,
        // reach the view after `rebuild()`.
        host = std::make_unique<Host>([this] { return content(); }, clock);
        host->resize(320, 400);
        // Builds once here, so that a test can read the tree right after construction.
        host->rebuild();
    }
    // Reads without a cache, so the result cannot depend on an earlier reading.
    AccessibleTree read() { return AccessibleTree::of(host->tree()); }
    void frame() { clock.advance(Host::frameInterval); }
    // Sends the key synchronously, then moves the clock by one frame so that what the key asked
    // for can take effect before the test looks. Answers whether the event was left accepted, that
    // is, whether the key was taken.
    bool key(int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(host.get(), &event);
        frame();
        return event.isAccepted();
    }
    // The first node in reading order with this name, from a reading made now. The reference
    // points into a static tree that the next call replaces, whichever Window it is made on: use
    // it within the statement, or copy the node to keep it.
    const AccessibleNode& named(const QString& name) {
        static AccessibleTree kept;
        kept = read();
        for (const AccessibleNode& node : kept.nodes()) {
            if (node.name == name) return node;
        }
        // Marks the test as failed but lets it run on, so there must still be a node to return: an
        // empty one with identity 0 and no role.
        ADD_FAILURE() << "nothing named " << name.toStdString();
        static AccessibleNode none;
        return none;
    }
};

struct ReadingCase {
    const char* what;
    std::function<View()> view;
    std::vector<Read> expected;
};

class Reading : public testing::TestWithParam<ReadingCase> {};

// Compares the whole flattened reading, so an element too many fails a case just as a missing or
// misnamed one does.
TEST_P(Reading, OneElementPerMeaningfulView) {
    Window window(GetParam().view);
    EXPECT_EQ(flatten(window.read()), GetParam().expected);
}

const ReadingCase readingCases[] = {
    {"a button is named by its title; layout around it adds nothing",
     [] { return VStack({HStack({Button("Retry", [] {}).padding(4)}).frame({.maxWidth = infinity})}); },
     {{0, AccessibleRole::button, "Retry"}}},
    {"a symbol button is named by its tooltip, whose key hint becomes the description",
     [] { return Button([] {}, Image::systemName("arrow.up.circle.fill")).help("Send (Enter)"); },
     {{0, AccessibleRole::button, "Send", "Enter"}}},
    {"a symbol button without a tooltip is named by its symbol's meaning",
     [] { return Button([] {}, Image::systemName("camera.viewfinder")); },
     {{0, AccessibleRole::button, "Take a screenshot"}}},
    {"texts are static text; decorative symbols and shapes are left out",
     [] {
         // The check mark and the rectangle give no element, and the stacks give no level: both
         // texts are roots at depth 0 although one lies a stack deeper.
         return VStack({HStack({Image::systemName("checkmark"), Text("Sent")}),
                        View(Rectangle()).frame(10, 10), Text("Fix the build")});
     },
     {{0, AccessibleRole::label, "Sent"}, {0, AccessibleRole::label, "Fix the build"}}},
    {"an accessibility label names an image drawn by a canvas",
     [] {
         // No role is declared here; the label alone makes the canvas read as an image.
         return HStack(
             {Canvas([](CanvasContext&) {}).frame(12, 12).accessibilityLabel("Pull request #42, open"),
              Text("Title")});
     },
     {{0, AccessibleRole::image, "Pull request #42, open"}, {0, AccessibleRole::label, "Title"}}},
    {"hidden views are not read",
     [] {
         // Two ways to be left out: declared hidden while still drawn, and not visible at all
         // because its opacity is 0.
         return VStack({Text("Shown"), Text("Hidden").accessibilityHidden(), Text("Clear").opacity(0)});
     },
     {{0, AccessibleRole::label, "Shown"}}},
    {"a tappable row is a button named by what it shows; a bare tap catcher is nothing",
     [] {
         // The colour takes taps but has nothing to name it, so it gives no element. The row's
         // name joins its texts with a space, "Fix the build" and "2m" giving "Fix the build 2m",
         // and those texts are not listed again beneath it.
         return ZStack({View(Color::black().opacity(0.01)).onTapGesture([] {}),
                        HStack({Text("Fix the build"), Text("2m")}).onTapGesture([] {})});
     },
     {{0, AccessibleRole::button, "Fix the build 2m"}}},
    {"a field is an entry named by its placeholder",
     [] {
         // The name is the placeholder even though the field holds "hi"; what was typed is read as
         // the element's text, not its name.
         return TextField(Binding<QString>::constant("hi"), {.placeholder = "Message"}).frame({.width = 200});
     },
     {{0, AccessibleRole::entry, "Message"}}},
    {"a list of items, each a row whose tap it absorbs, with a control inside kept",
     [] {
         // The first item is both tappable and a list item, yet gives one element, with no button
         // between it and its contents. Its name is "One" alone: the text is taken into the name,
         // while the Remove button stays a child of its own at depth 2.
         return VStack({HStack({Text("One"), Button([] {}, Image::systemName("xmark")).help("Remove")})
                            .onTapGesture([] {})
                            .accessibility({.role = AccessibleRole::listItem}),
                        Text("Two").accessibility({.role = AccessibleRole::listItem})})
             .accessibility({.role = AccessibleRole::list, .name = "Tasks"});
     },
     {{0, AccessibleRole::list, "Tasks"},
      {1, AccessibleRole::listItem, "One"},
      {2, AccessibleRole::button, "Remove"},
      {1, AccessibleRole::listItem, "Two"}}},
    {"a declaration without a role names the control inside",
     [] {
         // With no role of its own the declaration adds no element but passes to the button
         // inside, where its name goes before the meaning of the "xmark" symbol.
         return Button([] {}, Image::systemName("xmark"))
             .accessibility({.name = "Dismiss", .description = "Escape"});
     },
     {{0, AccessibleRole::button, "Dismiss", "Escape"}}},
    {"a check box wraps its button",
     [] {
         // The check box and the button inside become one element, named by the button's text.
         // `checked` is not part of `Read`, so this case settles the role and name only.
         return Button([] {}, HStack({Text("Worktree")}))
             .accessibility({.role = AccessibleRole::checkBox, .checked = true});
     },
     {{0, AccessibleRole::checkBox, "Worktree"}}},
    {"a table's cells are named by their text",
     [] {
         // The stacks that form the rows declare nothing, so the cells lie directly under the
         // table, at depth 1. The table has no name to take, hence the empty one; the cells' texts
         // do not become its name.
         return VStack(
                    {HStack({Text("Name").accessibility(
                                 {.role = AccessibleRole::columnHeader, .row = 0, .column = 0}),
                             Text("Size").accessibility(
                                 {.role = AccessibleRole::columnHeader, .row = 0, .column = 1})}),
                     HStack(
                         {Text("a.txt").accessibility({.role = AccessibleRole::cell, .row = 1, .column = 0}),
                          Text("3").accessibility({.role = AccessibleRole::cell, .row = 1, .column = 1})})})
             .accessibility({.role = AccessibleRole::table});
     },
     {{0, AccessibleRole::table, ""},
      {1, AccessibleRole::columnHeader, "Name"},
      {1, AccessibleRole::columnHeader, "Size"},
      {1, AccessibleRole::cell, "a.txt"},
      {1, AccessibleRole::cell, "3"}}},
};

INSTANTIATE_TEST_SUITE_P(Views, Reading, testing::ValuesIn(readingCases),
                         [](const testing::TestParamInfo<ReadingCase>& info) {
                             // Names an instance by its place in the table, so the first case ends
                             // in "/0". GoogleTest allows only letters, digits and underscores in
                             // these names, which rules out the sentences in `what`.
                             return std::to_string(info.index);
                         });

TEST(Accessibility, StatesFollowTheView) {
    // Captured by reference: changing it has no effect on the tree until the next `rebuild()`.
    bool disabled = true;
    Window window([&] {
        return VStack(
            {Button("Allow", [] {}).disabled(disabled),
             Text("Merge").accessibility({.role = AccessibleRole::button, .expanded = false, .busy = true})});
    });
    // A disabled button stays in the reading and still counts as focusable; only `enabled` tells
    // the difference.
    EXPECT_FALSE(window.named("Allow").enabled);
    EXPECT_TRUE(window.named("Allow").focusable);
    // Compared with an optional holding false: "collapsed" is a state of its own, unlike an empty
    // optional, which says that the view does not expand.
    EXPECT_EQ(window.named("Merge").expanded, std::optional<bool>(false));
    EXPECT_TRUE(window.named("Merge").busy);
    // The same state as Qt's accessibility flags give it, where the sense is turned round:
    // `enabled` false becomes `disabled` true.
    QAccessible::State state = qtState(window.named("Allow"));
    EXPECT_TRUE(state.disabled);
    disabled = false;
    window.host->rebuild();
    EXPECT_TRUE(window.named("Allow").enabled);
}

TEST(Accessibility, PressDoesWhatAClickDoesOnce) {
    int pressed = 0;
    int tapped = 0;
    bool disabled = false;
    Window window([&] {
        return VStack({Button("Allow", [&] { ++pressed; }).disabled(disabled),
                       Text("Row").onTapGesture([&] { ++tapped; })});
    });
    // The identity comes from a reading, the press goes to the tree: a node read earlier is only
    // needed for its identity. A button and a bare tap are pressed through the same call.
    EXPECT_TRUE(pressElement(window.host->tree(), window.named("Allow").identity));
    EXPECT_TRUE(pressElement(window.host->tree(), window.named("Row").identity));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(tapped, 1);
    disabled = true;
    window.host->rebuild();
    // The refusal shows twice, in the false answer and in the count below, which stays at 1.
    EXPECT_FALSE(pressElement(window.host->tree(), window.named("Allow").identity))
        << "a disabled option takes no press";
    EXPECT_EQ(pressed, 1);
}

// Assistive technology listening to a window: the events its host sends.
struct Listening {
    // Static, so one list serves the whole test program: the constructor empties it, and a second
    // Listening would throw away what the first had gathered.
    static inline std::vector<std::pair<QAccessible::Event, QString>> events;
    explicit Listening(Host& host) {
        events.clear();
        // The lambda captures nothing, as `events` is static, so the sink does not depend on the
        // Listening object staying alive.
        host.accessibility().setSink([](QAccessibleEvent& event) {
            QAccessibleInterface* face = event.accessibleInterface();
            // The name is taken while the event is being delivered. For a destroyed element there
            // would be nothing left to ask afterwards.
            events.emplace_back(event.type(), face ? face->text(QAccessible::Name) : QString());
        });
    }
    // With an empty name, events of the type count whatever element they came from.
    static int count(QAccessible::Event type, const QString& name = {}) {
        return int(std::ranges::count_if(
            events, [&](const auto& e) { return e.first == type && (name.isEmpty() || e.second == name); }));
    }
};

TEST(Accessibility, TheWindowListsTheViewsAndTheyPressThroughTheActionInterface) {
    int sent = 0;
    Window window([&] {
        return VStack(
            {Text("Fix the build"),
             Button([&] { ++sent; }, Image::systemName("arrow.up.circle.fill")).help("Send (Enter)")});
    });
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.host.get());
    ASSERT_NE(face, nullptr);
    // An assertion that ends the test, since the lines below use both children.
    ASSERT_EQ(face->childCount(), 2);
    EXPECT_EQ(face->child(0)->text(QAccessible::Name), "Fix the build");
    EXPECT_EQ(face->child(0)->role(), QAccessible::StaticText);
    QAccessibleInterface* send = face->child(1);
    EXPECT_EQ(send->role(), QAccessible::Button);
    EXPECT_EQ(send->text(QAccessible::Name), "Send");
    // Assistive technology walks both ways, so a child's parent and its index there have to agree
    // with how it was reached.
    EXPECT_EQ(send->parent(), face);
    EXPECT_EQ(face->indexOfChild(send), 1);
    auto* action = send->actionInterface();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The action runs before `doAction` returns, so the count can be checked at once without
    // moving the clock.
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(sent, 1);
}

TEST(Accessibility, EventsTellWhatChanged) {
    bool failed = false;
    QString title = "First";
    Window window([&] {
        return VStack({Text(title).accessibility({.role = AccessibleRole::label}), If(failed, [] {
                           return Text("Could not send").accessibility({.role = AccessibleRole::alert});
                       })});
    });
    Listening listening(*window.host);
    window.host->show();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.host.get());
    ASSERT_EQ(face->childCount(), 1);
    face->child(0);  // met, so its changes are told
    title = "Second";
    failed = true;
    window.host->rebuild();
    // The event is found under the new name because the sink asks for the name as the event
    // arrives, after the change from "First".
    EXPECT_EQ(Listening::count(QAccessible::NameChanged, "Second"), 1);
    EXPECT_EQ(Listening::count(QAccessible::ObjectCreated, "Could not send"), 1) << "one element, the alert";
    EXPECT_EQ(Listening::count(QAccessible::Alert, "Could not send"), 1) << "a failure is announced";
    failed = false;
    window.host->rebuild();
    // The element can still tell its name while its destruction is being announced.
    EXPECT_EQ(Listening::count(QAccessible::ObjectDestroyed, "Could not send"), 1);
    EXPECT_EQ(face->childCount(), 1);
    window.host->hide();
    // The alert enters the tree while the window is hidden, so the count stays at the 1 from the
    // first failure.
    failed = true;
    window.host->rebuild();
    EXPECT_EQ(Listening::count(QAccessible::Alert, "Could not send"), 1)
        << "nothing is announced from a hidden window";
    // Showing the window brings the held-back announcement, taking the count from 1 to 2; the
    // rebuild after it changes nothing and must not add a third.
    window.host->show();
    window.host->rebuild();
    EXPECT_EQ(Listening::count(QAccessible::Alert, "Could not send"), 2)
        << "announced as the window shows it";
    window.host->rebuild();
    EXPECT_EQ(Listening::count(QAccessible::Alert, "Could not send"), 2) << "and only once";
}

TEST(Accessibility, TypingIsToldAsTextAndCaretChanges) {
    QString typed;
    bool focused = true;
    Window window([&] {
        return TextField(
                   Binding<QString>([&] { return typed; }, [&](QString now) { typed = std::move(now); }),
                   {.placeholder = "Message",
                    .focused = Binding<bool>([&] { return focused; }, [&](bool on) { focused = on; })})
            .frame({.width = 200});
    });
    Listening listening(*window.host);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.host.get());
    ASSERT_EQ(face->childCount(), 1);
    QAccessibleInterface* field = face->child(0);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    // Focused without a click or a Tab, because the binding starts as true.
    EXPECT_TRUE(field->state().focused);
    EXPECT_TRUE(field->state().editable);
    // The events come from the keys themselves: one insertion for "h" and one for "i". The caret
    // may be reported more often than the text, so its count below is only a lower bound.
    window.key(Qt::Key_H, {}, "h");
    window.key(Qt::Key_I, {}, "i");
    window.host->rebuild();
    EXPECT_EQ(Listening::count(QAccessible::TextInserted), 2);
    EXPECT_GE(Listening::count(QAccessible::TextCaretMoved), 2);
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, -1), "hi");
    // Behind both characters. The typed text is also the element's value, while its name remains
    // the placeholder.
    EXPECT_EQ(text->cursorPosition(), 2);
    EXPECT_EQ(field->text(QAccessible::Value), "hi");
}

// ---- The keyboard ----

struct ControlsState {
    int removed = 0;
    int sent = 0;
    QString typed;
    std::optional<int> focus = 0;  // 0: the field
    std::vector<int> monitored;
};

// A remove button, a message field and a send button; the key monitor sends on Return, as the island's does.
struct Controls : ControlsState, Window {
    // ControlsState is the first base so that its fields exist before Window's constructor runs:
    // that constructor already builds the view, which reads `typed` and `focus`. Were the bases
    // swapped, the first build would read fields not yet constructed.
    Controls()
        : Window([this] {
              auto focusBinding = Binding<bool>([this] { return focus == 0; },
                                                [this](bool on) {
                                                    // Losing the focus clears the value only while it
                                                    // still names the field, so a late "off" cannot wipe
                                                    // out a focus that has since been given elsewhere.
                                                    if (on)
                                                        focus = 0;
                                                    else if (focus == 0)
                                                        focus.reset();
                                                    // The state is made of plain members the host does
                                                    // not watch, so it has to be told that the view
                                                    // needs building again.
                                                    host->invalidate();
                                                });
              // Reading order is Remove, Message, Send, which is the order the Tab tests below
              // count on.
              return VStack(
                  {Button([this] { ++removed; }, Image::systemName("xmark.circle.fill")).help("Remove"),
                   HStack({TextField(Binding<QString>([this] { return typed; },
                                                      [this](QString now) {
                                                          typed = std::move(now);
                                                          host->invalidate();
                                                      }),
                                     {.placeholder = "Message", .focused = focusBinding})
                               .frame({.width = 200}),
                           Button([this] { ++sent; }, Image::systemName("arrow.up.circle.fill"))
                               .help("Send (Enter)")})});
          }) {
        host->setKeyMonitor([this](const QKeyEvent& event) {
            // Recorded before deciding, so `monitored` lists the keys that got as far as the
            // monitor, taken or not.
            monitored.push_back(event.key());
            // The island's own Return: send.
            if (event.key() == Qt::Key_Return) {
                // Adds to the same counter as the send button. After one Return, `sent` at 1
                // therefore means that exactly one of the two handled it, and 2 would mean both
                // did.
                ++sent;
                return true;
            }
            return event.key() == Qt::Key_Escape;
        });
        // Builds again with the monitor in place and lets a frame pass, so that the field has its
        // focus before a test sends its first key.
        host->rebuild();
        frame();
    }
    // Empty when nothing has the focus, so comparing with a name also fails in that case.
    QString focusedName() {
        AccessibleTree tree = read();
        for (const AccessibleNode& node : tree.nodes()) {
            if (node.focused) return node.name;
        }
        return {};
    }
};

// Starting at Message, the second of three, two Tabs reach Send and then wrap to Remove; going
// back from Remove wraps the other way, to Send.
TEST(Keyboard, TabMovesThroughTheControlsInReadingOrderAndWraps) {
    Controls controls;
    EXPECT_EQ(controls.focusedName(), "Message");
    EXPECT_TRUE(controls.key(Qt::Key_Tab));
    EXPECT_EQ(controls.focusedName(), "Send");
    EXPECT_EQ(controls.focus, std::nullopt) << "the field's focus binding hears it lost the focus";
    controls.key(Qt::Key_Tab);
    EXPECT_EQ(controls.focusedName(), "Remove");
    // Qt reports Shift+Tab as a key of its own, Backtab, with Shift still among the modifiers.
    controls.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(controls.focusedName(), "Send");
    controls.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(controls.focusedName(), "Message");
    EXPECT_EQ(controls.focus, std::optional<int>(0));
    controls.key(Qt::Key_A, {}, "a");
    EXPECT_EQ(controls.typed, "a") << "typing goes into the field Tab came back to";
}

TEST(Keyboard, ReturnAndSpacePressTheFocusedControlAloneOthersKeepTheirMeaning) {
    Controls controls;
    controls.key(Qt::Key_Tab);
    controls.key(Qt::Key_Tab);
    ASSERT_EQ(controls.focusedName(), "Remove");
    controls.key(Qt::Key_Return, {}, "\r");
    EXPECT_EQ(controls.removed, 1);
    EXPECT_EQ(controls.sent, 0) << "Return pressed the focused control, not the island's send";
    controls.key(Qt::Key_Space, {}, " ");
    EXPECT_EQ(controls.removed, 2);
    // Forgets the keys that came before, so the list below can be compared with Escape alone.
    controls.monitored.clear();
    EXPECT_TRUE(controls.key(Qt::Key_Escape));
    EXPECT_EQ(controls.monitored, std::vector<int>{Qt::Key_Escape})
        << "Escape still goes to the island's keys";
    // One step back from Remove wraps to Send, where Return could be taken by the button or by the
    // monitor; the final count of 1 shows it was not both.
    controls.key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(controls.focusedName(), "Send");
    controls.key(Qt::Key_Return, {}, "\r");
    EXPECT_EQ(controls.sent, 1);
}

TEST(Keyboard, TheFocusedControlShowsARing) {
    Controls controls;
    // A deep copy, so that the image keeps its pixels when later frames are drawn.
    QImage before = controls.host->frameImage().copy();
    controls.key(Qt::Key_Tab);
    ASSERT_EQ(controls.focusedName(), "Send");
    QImage ringed = controls.host->frameImage().copy();
    EXPECT_NE(before, ringed);
    // Finds the focused control's frame by its identity. The temporary tree lives until the end of
    // this statement, long enough for the node inside it, and the rectangle is kept by value.
    QRectF send = accessibleRect(controls.host->tree(),
                                 *controls.read().find(*controls.host->keyboard().focusedControl()));
    // The rectangle is in view units and the image in device pixels: at a scale of 2, a point at
    // (100, 50) is the pixel (200, 100).
    double scale = ringed.devicePixelRatio();
    QColor edge = ringed.pixelColor(QPoint(int((send.center().x()) * scale), int((send.top() + 1) * scale)));
    // A range rather than an exact colour: nearly opaque, strong in blue and weak in red, so
    // blending at the edge does not upset the check.
    auto ringBlue = [](QColor c) { return c.alpha() > 200 && c.red() < 150 && c.blue() > 200; };
    EXPECT_TRUE(ringBlue(edge)) << "the ring runs along the control's top edge";
    // From Send past Remove to Message, which wraps the focus away from the button whose edge is
    // sampled again.
    controls.key(Qt::Key_Tab);
    controls.key(Qt::Key_Tab);
    ASSERT_EQ(controls.focusedName(), "Message");
    QImage after = controls.host->frameImage();
    QColor gone = after.pixelColor(QPoint(int((send.center().x()) * scale), int((send.top() + 1) * scale)));
    EXPECT_FALSE(ringBlue(gone)) << "the ring leaves with the focus";
}

TEST(Keyboard, AControlThatLeavesTakesTheFocusWithIt) {
    bool shown = true;
    Window window([&] { return VStack({If(shown, [] { return Button("Retry", [] {}); })}); });
    EXPECT_TRUE(window.key(Qt::Key_Tab));
    ASSERT_TRUE(window.host->keyboard().focusedControl());
    shown = false;
    // The rebuild alone must drop the focus; no key is pressed and no frame is run in between.
    window.host->rebuild();
    EXPECT_FALSE(window.host->keyboard().focusedControl());
}

// ---- Links in linked text ----

AttributedText linkedRuns() {
    auto link = [](QString text, QString url) {
        TextRun run{.text = std::move(text)};
        run.link = std::move(url);
        return run;
    };
    AttributedText text;
    // Two neighbouring runs share one address and differ only in weight, to be read as the single
    // link "the docs". The last link is to a file, which a click does not open, so it stays plain
    // text in the reading.
    text.runs = {TextRun{.text = "See "},
                 link("the ", "https://example.com/docs"),
                 [&] {
                     TextRun bold = link("docs", "https://example.com/docs");
                     bold.weight = Font::Weight::bold;
                     return bold;
                 }(),
                 TextRun{.text = ", "},
                 link("mail", "mailto:team@example.com"),
                 TextRun{.text = " or "},
                 link("this", "file:///etc/passwd"),
                 TextRun{.text = "."}};
    return text;
}

// Each link that a click opens is a control of its own inside its text, reached by Tab, opened by Return
// and by "press" as a click opens it; a link that a click does not open is not one.
TEST(Accessibility, LinksAreControlsThatOpenAsAClickDoes) {
    // The handler below only records the addresses, so the test can tell what was opened and in
    // which order.
    std::vector<QUrl> opened;
    Window window([&] {
        return VStack({LinkedText(linkedRuns()).environment<OpenURL>([&](const QUrl& url) {
                           opened.push_back(url);
                       }),
                       Button("Retry", [] {})})
            .frame({.width = 300});
    });
    EXPECT_EQ(flatten(window.read()),
              (std::vector<Read>{{0, AccessibleRole::label, "See the docs, mail or this."},
                                 {1, AccessibleRole::link, "the docs", "https://example.com/docs"},
                                 {1, AccessibleRole::link, "mail", "mailto:team@example.com"},
                                 {0, AccessibleRole::button, "Retry"}}));
    // A copy, because later calls of `named` replace the tree that its reference points into.
    const AccessibleNode docs = window.named("the docs");
    const QRectF docsRect = accessibleRect(window.host->tree(), docs);
    // The first node is the whole text, its links being children that come after it.
    const QRectF textRect = accessibleRect(window.host->tree(), window.read().nodes().front());
    EXPECT_GT(docsRect.width(), 10);
    EXPECT_LT(docsRect.width(), textRect.width() / 2) << "the link's own words, not its line";
    EXPECT_GT(docsRect.left(), textRect.left()) << "after \"See \"";

    window.key(Qt::Key_Tab);
    // A link has an identity of its own although it is no element of the tree, so the keyboard can
    // hold the focus on it as on a button.
    EXPECT_EQ(window.host->keyboard().focusedControl(), docs.identity);
    window.key(Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://example.com/docs")});
    window.key(Qt::Key_Tab);
    window.key(Qt::Key_Space);
    EXPECT_EQ(opened.back(), QUrl("mailto:team@example.com"));
    // The third Tab, after "the docs" and "mail", goes straight to the button: the text's third
    // link gives no stop.
    window.key(Qt::Key_Tab);
    EXPECT_EQ(window.host->keyboard().focusedControl(), window.named("Retry").identity)
        << "past the file link";

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.host.get());
    // The text is the window's first child, and "the docs" the first child of that text.
    QAccessibleInterface* link = face->child(0)->child(0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // One each from Return, Space and the press just made.
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened.back(), QUrl("https://example.com/docs"));
}

TEST(Keyboard, AFocusedLinkShowsARingAndLeavesWithItsText) {
    bool shown = true;
    Window window([&] {
        return VStack({If(shown,
                          [] { return LinkedText(linkedRuns()).environment<OpenURL>([](const QUrl&) {}); })})
            .frame({.width = 300});
    });
    QImage before = window.host->frameImage().copy();
    window.key(Qt::Key_Tab);
    ASSERT_TRUE(window.host->keyboard().focusedControl());
    EXPECT_NE(before, window.host->frameImage()) << "the ring shows";
    shown = false;
    // The text takes its links with it, so a focus held by a link has to go although the link was
    // never an element itself.
    window.host->rebuild();
    EXPECT_FALSE(window.host->keyboard().focusedControl());
}

// ---- Reading again: what did not change is taken from the last reading ----

struct Rows {
    std::vector<QString> titles{"One", "Two", "Three"};
    bool disabled = false;
};

// One component per title, with its place as its id. Row 1 thus stays the same row when its title
// turns from "Two" to "Deux", and rows whose title stays the same have nothing changed inside
// them.
View rowsView(Rows& rows) {
    std::vector<View> views;
    for (size_t i = 0; i < rows.titles.size(); ++i) {
        views.push_back(
            Component(rows.titles[i], [](Context&, const QString& title) {
                return HStack({Text(title), Button("Open " + title, [] {}).help("Open (Ctrl+O)")});
            }).id(int(i)));
    }
    // Set once from above, yet it changes whether the button in every row is enabled.
    return VStack(std::move(views)).disabled(rows.disabled);
}

// A table of changes: after each, the reading through the cache is the reading made afresh, and the
// components nothing changed inside are the ones taken whole.
TEST(Accessibility, AReadingAgainIsTheFreshReadingAndKeepsWhatDidNotChange) {
    Rows rows;
    Window window([&] { return rowsView(rows); });
    AccessibleCache cache;
    // The first reading fills the cache. From here on the cache and `last` belong together, as the
    // cache's entries are positions within that reading.
    AccessibleTree last = AccessibleTree::of(window.host->tree(), &cache);
    struct Change {
        const char* what;
        std::function<void()> make;
        std::vector<QString> kept;  // the names of nodes taken whole
    };
    // The changes add up: "Deux" and "Four" stay in the later steps, and the rows are still
    // disabled when the focus moves. Renaming one row loses both its text and its button, while
    // the rows beside it are kept.
    const std::vector<Change> changes{
        {"nothing", [] {}, {"One", "Open One", "Two", "Open Two", "Three", "Open Three"}},
        {"one row's title", [&] { rows.titles[1] = "Deux"; }, {"One", "Open One", "Three", "Open Three"}},
        {"a row added",
         [&] { rows.titles.push_back("Four"); },
         {"One", "Open One", "Deux", "Open Deux", "Three", "Open Three"}},
        {"all disabled", [&] { rows.disabled = true; }, {}},
        {"the focus moves",
         [&] { window.host->keyboard().focusControl(window.named("Open One").identity); },
         {"One", "Open One", "Deux", "Open Deux", "Three", "Open Three", "Four", "Open Four"}},
    };
    for (const Change& change : changes) {
        change.make();
        window.host->rebuild();
        AccessibleTree again = AccessibleTree::of(window.host->tree(), &cache, &last);
        // Made without the cache, so it serves as the measure and leaves the cache as it was for
        // the next step.
        const AccessibleTree fresh = AccessibleTree::of(window.host->tree());
        EXPECT_EQ(flatten(again), flatten(fresh)) << change.what;
        std::vector<QString> kept;
        for (size_t i = 0; i < again.nodes().size(); ++i) {
            const AccessibleNode& node = again.nodes()[i];
            const AccessibleNode& other = fresh.nodes()[i];
            // `flatten` leaves these out, so they are compared node by node. The focus matters
            // most here: a node taken whole from the last reading can still have gained or lost it
            // since.
            EXPECT_EQ(node.enabled, other.enabled) << change.what << " " << node.name.toStdString();
            EXPECT_EQ(node.focused, other.focused) << change.what << " " << node.name.toStdString();
            EXPECT_EQ(node.identity, other.identity) << change.what;
            EXPECT_EQ(node.parent, other.parent) << change.what;
            if (again.kept(int(i))) kept.push_back(node.name);
        }
        EXPECT_EQ(kept, change.kept) << change.what;
        // The next step must be given this reading, not an older one, because the cache now
        // describes where things lie in it.
        last = std::move(again);
    }
}

}  // namespace
}  // namespace island::ui
