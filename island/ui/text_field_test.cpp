// Text fields in a host window: typing through key events, composition, focus bindings, growth by lines,
// the key monitor's turn before the field, the caret's blink on the clock and what each change redraws.
#include "island/ui/text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QUrl>

#include "island/ui/host.h"
#include "island/ui/node.h"
#include "island/ui/text_editor.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

// Drives text fields through a Host with key, mouse and input-method events, then checks the bound
// strings, focus, geometry, selection, cursor and pixels that come out. The test objects hold
// plain strings and options that the bindings read and write. A change made from outside becomes
// visible to a field once the host builds again, so tests change the state, invalidate or rebuild,
// and then read the elements. Time is a ManualClock the tests advance themselves, which decides
// when frames run, when the caret blinks and whether two clicks count as a double click.
enum class Field { input, search };

// An island-like card: a growing message field above a one-line search field, both bound to state.
struct Card {
    ManualClock clock;
    QString typed;
    QString search;
    std::optional<Field> focus;
    // Read while the view is built, so a change needs a rebuild before the message field takes it.
    // 0 means no limit.
    int inputMaxLines = 6;
    // Counts onSubmit calls of the search field; the message field is given no onSubmit.
    int submits = 0;
    // The primary selection the fields see (none: a platform without one).
    QString primaryText;
    // The lambdas reach `primaryText` through `this` at the moment of the call, so a test can
    // change the string without a rebuild. Setting the whole value to nullopt does need one,
    // because a field takes its access from the environment when it is built.
    PrimarySelection::Value primary = PrimarySelection::Access{
        [this] { return primaryText; }, [this](const QString& text) { primaryText = text; }};
    // Declared last and so destroyed first: the build function and the bindings point into this
    // Card, and the clock and strings must outlive the host that uses them.
    std::unique_ptr<Host> host;

    Card() {
        // The lambdas capture `this`, so a Card has to stay where it was constructed; moving it
        // would leave the host reading the old address.
        host = std::make_unique<Host>(
            [this] {
                return Component([this](Context&) {
                    auto text = Binding<QString>([this] { return typed; },
                                                 [this](QString now) {
                                                     // The string is stored before the host is
                                                     // invalidated, so the next build hands the field the
                                                     // text it already shows. Without the store, sync()
                                                     // would put the old text back over what was typed.
                                                     typed = std::move(now);
                                                     host->invalidate();
                                                 });
                    auto query = Binding<QString>([this] { return search; },
                                                  [this](QString now) {
                                                      search = std::move(now);
                                                      host->invalidate();
                                                  });
                    auto focusState = Binding<std::optional<Field>>([this] { return focus; },
                                                                    [this](std::optional<Field> now) {
                                                                        // On a click from the message field to the search
                                                                        // field, both bindings write here, and the order
                                                                        // does not matter. If the search field's true comes
                                                                        // first, `focus` holds Field::search and the message
                                                                        // field's false leaves it alone; if the false comes
                                                                        // first, `focus` is empty for a moment and then
                                                                        // becomes Field::search.
                                                                        focus = now;
                                                                        host->invalidate();
                                                                    });
                    // The spacing of 10 is the distance the growth test expects between the
                    // message field's bottom and the search field's top. Both fields are 200 wide,
                    // which fixes where long text wraps, and the Spacer takes the height they
                    // leave over.
                    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 10},
                                  {TextField(text, {.placeholder = "Message",
                                                    .axis = Axis::vertical,
                                                    .maxLines = inputMaxLines,
                                                    .focused = focusBinding(focusState, Field::input)})
                                       .frame({.width = 200}),
                                   TextField(query, {.placeholder = "Search tasks",
                                                     .focused = focusBinding(focusState, Field::search),
                                                     .onSubmit = [this] { ++submits; }})
                                       .frame({.width = 200}),
                                   Spacer()})
                        .frame(
                            {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
                        .environment<PrimarySelection>(primary);
                });
            },
            clock);
        // Building waits until `host` is assigned, because the binding setters dereference it and
        // it is still null while make_unique runs.
        host->resize(240, 400);
        host->rebuild();
    }

    // Lets one frame's worth of time pass so that an invalidated host builds, lays out and draws.
    // Frames and elements read before this still show the earlier state.
    void frame() { clock.advance(Host::frameInterval); }
    // Moves focus the way an owner does, through the state. With Field::search the message field's
    // binding reads false and the search field's reads true, so in afterPass() the first gives
    // focus up and the second takes it. An empty value makes both read false and clears focus.
    void setFocus(std::optional<Field> field) {
        focus = field;
        host->invalidate();
        frame();
    }

    // Delivers the event synchronously and runs no frame, so text bindings can be read at once but
    // layout cannot. Qt creates events as accepted, so a false result means that a handler turned
    // the key down.
    bool key(int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(host.get(), &event);
        return event.isAccepted();
    }
    void type(const QString& text) {
        // Sends one key press for each UTF-16 unit, with the upper-case code as the key: 'a'
        // (U+0061) becomes 'A' (U+0041), which is Qt::Key_A. A character outside the basic plane
        // would arrive as two separate halves.
        for (QChar c : text) key(c.toUpper().unicode(), {}, QString(c));
        // One frame for the whole string: the edits in between reach the binding but are not laid
        // out one by one.
        frame();
    }

    // The fields' elements, in drawing order (the message field first).
    std::vector<Element*> fields() const {
        std::vector<Element*> found;
        // Visits a parent before its children and the children in order, so the result follows the
        // order of the VStack.
        std::function<void(Element*)> walk = [&](Element* e) {
            if (e->kind() == NodeKind::textField) found.push_back(e);
            for (Element* child : e->children) walk(child);
        };
        walk(host->tree().root());
        return found;
    }
    // Walks the tree again at each call, so the rectangle is the one from the latest layout. Keep
    // a copy if a test needs the earlier one.
    QRectF inputFrame() const { return fields().at(0)->frame; }
    QRectF searchFrame() const { return fields().at(1)->frame; }
    // Talks to the pointer directly, skipping the widget's mouse events. The frame at the end
    // moves the clock too, so two calls in a row are at least one frameInterval apart for the
    // double-click check.
    void click(QPointF point) {
        host->pointer().press(point);
        host->pointer().release(point);
        frame();
    }
    // A click as the window system delivers it.
    void mouseClick(QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
        sendMouse(*host, QEvent::MouseButtonPress, point, button, modifiers);
        sendMouse(*host, QEvent::MouseButtonRelease, point, button, modifiers);
        frame();
    }
    static void sendMouse(Host& host, QEvent::Type type, QPointF point, Qt::MouseButton button,
                          Qt::KeyboardModifiers modifiers = {}) {
        // Qt reports the pressed button among the held ones on a press and no longer on its
        // release. A move is sent with none held even in the middle of a drag, so the drag rests
        // on the press that came before it.
        Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, point, host.mapToGlobal(point), button, held, modifiers);
        QCoreApplication::sendEvent(&host, &event);
    }
};

// The point just right of the left edge of the character at `position` of a one-line `text` in `element`.
QPointF pointAt(const Element& element, const QString& text, int position) {
    // Measures with the font and device the fields use by default; a field with another font,
    // wrapped lines or a sideways scroll would need other arithmetic. For "hello world" and
    // position 6 it takes the width of "hello " and adds 0.5, which falls just inside the 'w', so
    // a press there puts the caret before it.
    QFontMetricsF metrics(Font::system(13).qfont(), textDevice());
    return {element.frame.left() + metrics.horizontalAdvance(text.left(position)) + 0.5,
            element.frame.center().y()};
}

double lineHeight() {
    // A fresh editor has the default font, so this equals a field's line height as long as the
    // view sets no font of its own.
    TextEditor editor(TextEditor::Mode::singleLine);
    return editor.lineHeight();
}

TEST(TextField, TypingGoesIntoTheFocusedFieldAndItsBinding) {
    Card card;
    EXPECT_FALSE(card.key(Qt::Key_A, {}, "a")) << "no field has focus: the key goes nowhere";
    card.setFocus(Field::input);
    EXPECT_TRUE(card.host->keyboard().editing());
    card.type("héllo wörld");
    EXPECT_EQ(card.typed, "héllo wörld");
    card.setFocus(Field::search);
    card.type("bug");
    EXPECT_EQ(card.search, "bug");
    EXPECT_EQ(card.typed, "héllo wörld");
}

TEST(TextField, TheOwnersTextReplacesTheFieldsAndTypingContinuesAfterIt) {
    Card card;
    card.setFocus(Field::input);
    card.type("draft");
    card.typed = "";  // sent: the owner clears it
    // The controller survives rebuilds and still holds "draft" here. Without a build before the
    // next key, typing would go on from the old text and write "draftn" back.
    card.host->invalidate();
    card.frame();
    card.type("next");
    EXPECT_EQ(card.typed, "next");
}

TEST(TextField, ClickingAFieldFocusesItAndWritesTheFocusBinding) {
    Card card;
    card.setFocus(Field::input);
    // The press gives the field keyboard focus, and focusChanged() then writes the binding, so
    // `focus` follows without the test setting it.
    card.click(card.searchFrame().center());
    EXPECT_EQ(card.focus, Field::search);
    card.type("x");
    EXPECT_EQ(card.search, "x");
    card.click(card.inputFrame().center());
    EXPECT_EQ(card.focus, Field::input);
}

TEST(TextField, ProgrammaticFocusMovesAndClears) {
    Card card;
    card.setFocus(Field::search);
    card.type("a");
    card.setFocus(Field::input);
    card.type("b");
    card.setFocus(std::nullopt);
    EXPECT_FALSE(card.host->keyboard().editing());
    card.type("c");
    EXPECT_EQ(card.search, "a");
    EXPECT_EQ(card.typed, "b");
}

TEST(TextField, AFocusedFieldThatLeavesTheTreeGivesUpFocus) {
    ManualClock clock;
    bool shown = true;
    // Set before the first build, so the field takes focus in that build's afterPass() with no
    // click.
    std::optional<Field> focus = Field::input;
    Host host(
        [&] {
            // This setter does not invalidate, so the test calls rebuild() itself after each
            // change.
            auto focusState = Binding<std::optional<Field>>([&] { return focus; },
                                                            [&](std::optional<Field> now) { focus = now; });
            return If(shown, [&] {
                return TextField(Binding<QString>::constant(""),
                                 {.focused = focusBinding(focusState, Field::input)});
            });
        },
        clock);
    host.resize(200, 40);
    host.rebuild();
    EXPECT_TRUE(host.keyboard().editing());
    // The field drops out of the tree while it has focus: removed() clears the keyboard's focus,
    // the field's binding gets false, and as `focus` still holds Field::input it becomes empty.
    shown = false;
    host.rebuild();
    EXPECT_FALSE(host.keyboard().editing());
    EXPECT_EQ(focus, std::nullopt);
}

TEST(TextField, ADisabledFieldTakesNoFocus) {
    ManualClock clock;
    bool disabled = true;
    QString text;
    Host host(
        [&] {
            // The binding reads true all the time, so the field wants focus in each pass, and the
            // disabled state alone decides whether it gets it.
            return TextField(Binding<QString>([&] { return text; }, [&](QString now) { text = now; }),
                             {.focused = Binding<bool>::constant(true)})
                .disabled(disabled);
        },
        clock);
    host.resize(200, 40);
    host.rebuild();
    // A press must not bring focus in by the other way, past the check in afterPass().
    host.pointer().press({100, 8});
    host.pointer().release({100, 8});
    EXPECT_FALSE(host.keyboard().editing());
    disabled = false;
    host.rebuild();
    EXPECT_TRUE(host.keyboard().editing());
    // afterPass() looks at the disabled state before the binding, so focus is cleared and the
    // binding that still reads true cannot take it back.
    disabled = true;
    host.rebuild();
    EXPECT_FALSE(host.keyboard().editing()) << "a field disabled while focused gives focus up";
}

TEST(TextField, GrowsByLinesUpToItsLimitThenScrolls) {
    const double line = lineHeight();
    // 6 cuts the growth short of the eight lines typed below; 0 lets the field grow to show all of
    // them.
    for (int limit : {6, 0}) {
        SCOPED_TRACE(limit);
        Card card;
        card.inputMaxLines = limit;
        // The constructor has already built the view with the default limit, so the new one needs
        // another build.
        card.host->rebuild();
        card.setFocus(Field::input);
        EXPECT_DOUBLE_EQ(card.inputFrame().height(), line) << "an empty field is one line high";
        card.type("one");
        for (int i = 2; i <= 8; ++i) {
            // Shift-Return breaks the line. The loop adds seven lines to "one", which makes eight.
            card.key(Qt::Key_Return, Qt::ShiftModifier);
            card.type(QString::number(i));
        }
        // The line count is clamped to the range from minLines to maxLines: 8 becomes 6 with a
        // limit of 6 and stays 8 without one. The bound text keeps all eight lines in both cases,
        // since the limit affects the height alone.
        int shownLines = limit == 0 ? 8 : limit;
        EXPECT_DOUBLE_EQ(card.inputFrame().height(), shownLines * line);
        EXPECT_EQ(card.typed, "one\n2\n3\n4\n5\n6\n7\n8");
        // The search field moved down with the growing field.
        EXPECT_NEAR(card.searchFrame().top(), card.inputFrame().bottom() + 10, 0.01);
        // Deleting lines shrinks it again.
        card.key(Qt::Key_A, Qt::ControlModifier);
        // With all text gone the height falls to one line and not to zero, because the lower end
        // of the clamp is at least 1.
        card.key(Qt::Key_Backspace);
        card.frame();
        EXPECT_DOUBLE_EQ(card.inputFrame().height(), line);
    }
}

TEST(TextField, WrapsLongTextOntoMoreLines) {
    Card card;
    card.setFocus(Field::input);
    // A hundred characters without a line break in a field 200 wide. The exact number of lines
    // depends on the font, so the check asks just for more than two.
    card.type(QString("word ").repeated(20));
    EXPECT_GT(card.inputFrame().height(), 2 * lineHeight());
}

// The island's key monitor runs first: keys it answers for never reach the field.
struct RoutingCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    // When false, the test leaves open whether the key was accepted; that is then up to the field.
    bool monitorTakes;
    QString typed;  // the field's text after "ab" and the key
};

class KeyRouting : public testing::TestWithParam<RoutingCase> {};

TEST_P(KeyRouting, TheMonitorSeesKeysBeforeTheField) {
    const RoutingCase& c = GetParam();
    Card card;
    card.setFocus(Field::input);
    card.type("ab");
    std::vector<int> seen;
    card.host->setKeyMonitor([&](const QKeyEvent& event) {
        // Recorded before the monitor decides, so `seen` also holds keys it passes on. The "ab"
        // was typed before the monitor was set, which leaves the key under test as the one entry
        // expected.
        seen.push_back(event.key());
        // As the island does: Return, Escape and the arrows are its own; a digit picks an option only
        // while no field is being edited.
        switch (event.key()) {
            case Qt::Key_Return:
            case Qt::Key_Escape:
            case Qt::Key_Up:
            case Qt::Key_Down:
                // Any modifier lets the key through, which is how Shift-Return gets to the field
                // and turns "ab" into "ab\n".
                return event.modifiers() == Qt::NoModifier;
            case Qt::Key_1:
                // The message field has focus and can be edited, so this yields false and the
                // digit is typed: "ab" becomes "ab1".
                return !card.host->keyboard().editing();
            default:
                return false;
        }
    });
    bool accepted = card.key(c.key, c.modifiers, c.text);
    card.frame();
    EXPECT_EQ(seen, std::vector<int>{c.key});
    EXPECT_EQ(card.typed, c.typed);
    if (c.monitorTakes) {
        EXPECT_TRUE(accepted);
    }
}

INSTANTIATE_TEST_SUITE_P(TextField, KeyRouting,
                         testing::Values(RoutingCase{"Return", Qt::Key_Return, {}, "\r", true, "ab"},
                                         RoutingCase{"Escape", Qt::Key_Escape, {}, "\x1b", true, "ab"},
                                         RoutingCase{"Up", Qt::Key_Up, {}, {}, true, "ab"},
                                         RoutingCase{"DigitIntoTheField", Qt::Key_1, {}, "1", false, "ab1"},
                                         RoutingCase{"Letter", Qt::Key_C, {}, "c", false, "abc"},
                                         RoutingCase{"ShiftReturnBreaksTheLine", Qt::Key_Return,
                                                     Qt::ShiftModifier, "\r", false, "ab\n"},
                                         RoutingCase{"Backspace", Qt::Key_Backspace, {}, {}, false, "a"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextField, ReturnSubmitsASingleLineFieldWhenTheMonitorLetsItThrough) {
    Card card;
    card.setFocus(Field::search);
    // In a single line the editor leaves a plain Return alone, and the controller then calls
    // onSubmit. The call is synchronous, so the count can be read without a frame.
    EXPECT_TRUE(card.key(Qt::Key_Return, {}, "\r"));
    EXPECT_EQ(card.submits, 1);
    EXPECT_FALSE(card.key(Qt::Key_Down)) << "a single line leaves Down to whoever wants it";
}

TEST(TextField, TabIsAKeyLikeAnyOther) {
    Card card;
    card.setFocus(Field::input);
    std::vector<Qt::KeyboardModifiers> tabs;
    card.host->setKeyMonitor([&](const QKeyEvent& event) {
        if (event.key() == Qt::Key_Backtab || event.key() == Qt::Key_Tab) tabs.push_back(event.modifiers());
        return true;
    });
    // A QWidget normally uses Tab and Shift-Tab to move focus between widgets before
    // keyPressEvent() sees them, so the host has to catch them earlier for the monitor to get
    // them.
    card.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tabs.size(), 1u) << "Shift-Tab reaches the monitor instead of moving widget focus";
    EXPECT_EQ(card.focus, Field::input);
}

TEST(TextField, InputMethodComposesIntoTheFocusedField) {
    Card card;
    card.setFocus(Field::input);
    card.type("a");
    EXPECT_TRUE(card.host->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(card.host->inputMethodQuery(Qt::ImEnabled).toBool());

    // The Cursor attribute puts the caret after the third composed character; its length of 1, not
    // 0, keeps the caret visible.
    QInputMethodEvent preedit("にほん", {{QInputMethodEvent::Cursor, 3, 1, {}}});
    QApplication::sendEvent(card.host.get(), &preedit);
    card.frame();
    EXPECT_EQ(card.typed, "a") << "the preedit is not committed text";
    QRectF caret = card.host->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_TRUE(card.inputFrame().adjusted(-1, -1, 1, 1).contains(caret))
        << "the input method's window goes by the caret, in window coordinates";
    // The caret has to stand after the "a" and the three composed characters. A rectangle that
    // ignored the composition would lie close to the left edge and fail here.
    EXPECT_GT(caret.left(), card.inputFrame().left() + 20);

    QInputMethodEvent commit;
    // An event with a commit string and no preedit ends the composition: the composed text goes
    // away and the committed text takes its place after the "a".
    commit.setCommitString("日本");
    QApplication::sendEvent(card.host.get(), &commit);
    card.frame();
    EXPECT_EQ(card.typed, "a日本");

    card.setFocus(std::nullopt);
    EXPECT_FALSE(card.host->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(card.host->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST(TextField, LosingFocusDropsAnUnfinishedComposition) {
    Card card;
    card.setFocus(Field::input);
    QInputMethodEvent preedit("に", {});
    QApplication::sendEvent(card.host.get(), &preedit);
    // The field losing focus cancels its composition in focusChanged(), so nothing of it is left
    // when focus returns and "x" is typed.
    card.setFocus(Field::search);
    card.setFocus(Field::input);
    card.type("x");
    EXPECT_EQ(card.typed, "x");
}

TEST(TextField, DraggingSelectsAndTheClipboardTakesTheSelection) {
    Card card;
    card.setFocus(Field::search);
    card.type("hello world");
    QRectF field = card.searchFrame();
    Host& host = *card.host;
    // One point inside the left edge puts the caret at the start, and one point inside the right
    // edge is past the last letter, so the drag covers the whole text.
    host.pointer().press(field.topLeft() + QPointF(1, 5));
    host.pointer().move(field.topRight() + QPointF(-1, 5));
    host.pointer().release(field.topRight() + QPointF(-1, 5));
    card.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello world");
    card.key(Qt::Key_X, Qt::ControlModifier);
    card.frame();
    EXPECT_EQ(card.search, "");
    card.key(Qt::Key_V, Qt::ControlModifier);
    // Undo takes back the paste and leaves the earlier cut in place, so the field ends up empty,
    // not with the text it had before the cut.
    card.key(Qt::Key_Z, Qt::ControlModifier);
    card.frame();
    EXPECT_EQ(card.search, "") << "undo takes the paste back";
}

TEST(TextField, DoubleClickSelectsAWordOnlyWithinTheDoubleClickTime) {
    Card card;
    card.setFocus(Field::search);
    card.type("hello world");
    QPointF inHello = card.searchFrame().topLeft() + QPointF(8, 5);
    card.click(inHello);
    // Together with the frame that click() runs, this stays within the platform's double-click
    // interval, so the second press at the same point counts as click two and selects the word.
    card.clock.advance(100ms);
    card.click(inHello);
    card.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
    // Longer than the interval, so the count starts again at one and the click drops the
    // selection.
    card.clock.advance(2s);
    card.click(inHello);
    // A marker: copying without a selection leaves the clipboard as it is, so finding this text
    // again shows that nothing was selected.
    QGuiApplication::clipboard()->setText("unchanged");
    card.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "unchanged")
        << "a slow second click only places the caret";
}

// Pointer selection in a text field and in selectable text alike, read from the primary selection each
// finished selection is offered to.
struct OneText {
    ManualClock clock;
    QString text = "hello world wide";
    // Not empty, so that a gesture that offers nothing can be told from one that offers an empty
    // string.
    QString primary = "(earlier)";
    std::unique_ptr<Host> host;

    explicit OneText(const std::function<View(Binding<QString>)>& make) {
        host = std::make_unique<Host>(
            [this, make] {
                auto bound = Binding<QString>([this] { return text; }, [this](QString now) { text = now; });
                return make(bound)
                    .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
                    .environment<PrimarySelection>(PrimarySelection::Access{
                        [this] { return primary; }, [this](const QString& now) { primary = now; }});
            },
            clock);
        host->resize(300, 60);
        host->rebuild();
    }
    QPointF at(int position) {
        Element* field = nullptr;
        std::function<void(Element*)> walk = [&](Element* e) {
            if (e->kind() == NodeKind::textField) field = e;
            for (Element* child : e->children) walk(child);
        };
        walk(host->tree().root());
        // Measured on this object's own `text`, so it has to be what the element shows. The view
        // holds a single field, so the walk needs no order.
        return pointAt(*field, text, position);
    }
    void press(int position, Qt::KeyboardModifiers modifiers = {}) {
        Card::sendMouse(*host, QEvent::MouseButtonPress, at(position), Qt::LeftButton, modifiers);
    }
    void moveTo(int position) { Card::sendMouse(*host, QEvent::MouseMove, at(position), Qt::NoButton); }
    void release(int position) {
        Card::sendMouse(*host, QEvent::MouseButtonRelease, at(position), Qt::LeftButton);
        // Short enough that a next press at the same place counts as a double or triple click. The
        // press itself moves no time.
        clock.advance(50ms);
    }
    void click(int position, Qt::KeyboardModifiers modifiers = {}) {
        // The modifiers go with the press alone; the release is sent without them.
        press(position, modifiers);
        release(position);
    }
};

struct TextKind {
    const char* name;
    std::function<View(Binding<QString>)> make;
};
struct GestureCase {
    const char* name;
    std::function<void(OneText&)> gesture;  // over "hello world wide"
    QString offered;
};

// Each of the two kinds of text runs through each of the five gestures, ten cases in all, so
// editable and read-only text have to select alike.
class PointerSelectionGestures : public testing::TestWithParam<std::tuple<TextKind, GestureCase>> {};

TEST_P(PointerSelectionGestures, OfferTheSelectionToThePrimarySelection) {
    const auto& [kind, gesture] = GetParam();
    OneText text(kind.make);
    gesture.gesture(text);
    EXPECT_EQ(text.primary, gesture.offered);
    EXPECT_EQ(text.text, "hello world wide") << "selecting changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    TextField, PointerSelectionGestures,
    testing::Combine(
        testing::Values(TextKind{"Field", [](Binding<QString> text) { return TextField(text); }},
                        TextKind{"Selectable",
                                 [](Binding<QString> text) { return SelectableText(text.get()); }}),
        testing::Values(GestureCase{"APlainClickOffersNothing", [](OneText& t) { t.click(8); }, "(earlier)"},
                        GestureCase{"ShiftClickExtends",
                                    [](OneText& t) {
                                        // The caret goes to 2 and Shift extends to 9, giving
                                        // characters 2 to 8: "llo wor". The presses follow quickly
                                        // but lie more than 4 points apart, so they do not make a
                                        // double click.
                                        t.click(2);
                                        t.click(9, Qt::ShiftModifier);
                                    },
                                    "llo wor"},
                        GestureCase{"DragAfterADoubleClickTakesWholeWords",
                                    [](OneText& t) {
                                        t.click(8);
                                        // The second press at the same place selects "world" and
                                        // stays down. Position 13 lies inside "wide", and after a
                                        // double click the drag takes whole words, so the
                                        // selection runs to the end of that word.
                                        t.press(8);
                                        t.moveTo(13);
                                        t.release(13);
                                    },
                                    "world wide"},
                        GestureCase{"ShiftClickAfterADoubleClickTakesWholeWords",
                                    [](OneText& t) {
                                        t.click(8);
                                        t.click(8);
                                        // Lets the double-click time run out, so the Shift press
                                        // counts as a single click. That it still takes whole
                                        // words comes from the double click that began the
                                        // selection, not from its own click count.
                                        t.clock.advance(1s);
                                        t.click(2, Qt::ShiftModifier);
                                    },
                                    "hello world"},
                        GestureCase{"TripleClickTakesTheLine",
                                    [](OneText& t) {
                                        t.click(8);
                                        t.click(8);
                                        t.click(8);
                                    },
                                    "hello world wide"})),
    [](const auto& info) {
        // Joins both names, as in "Field_ShiftClickExtends", to keep each combination unique.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST(TextField, SelectingWithKeysOffersThePrimarySelection) {
    Card card;
    card.setFocus(Field::search);
    card.type("hello world");
    // The offer is made as the selection changes, with no button release and no frame in between.
    card.key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(card.primaryText, "world");
}

TEST(TextField, AMiddleClickPastesThePrimarySelectionWhereItLands) {
    Card card;
    card.setFocus(Field::search);
    card.type("hello world");
    // Focus goes to the other field first, so the middle click has to bring it back by itself.
    card.setFocus(Field::input);
    card.primaryText = "big\nred ";
    // Position 6 is just before "world". The controller reads the primary selection before it
    // moves focus and places the caret, and then inserts at that spot.
    card.mouseClick(pointAt(*card.fields().at(1), "hello world", 6), Qt::MiddleButton);
    EXPECT_EQ(card.search, "hello big red world") << "a line break pasted into one line reads as a space";
    EXPECT_EQ(card.focus, Field::search) << "focus follows the click";
    card.key(Qt::Key_Z, Qt::ControlModifier);
    card.frame();
    EXPECT_EQ(card.search, "hello world") << "the paste undoes like any other";
    // Redo puts the paste back with the caret behind it, so "!" lands between "red " and "world".
    card.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    card.type("!");
    EXPECT_EQ(card.search, "hello big red !world") << "the caret stands after the paste";
}

TEST(TextField, AMiddleClickPastesNothingWithoutAPrimarySelectionOrIntoReadOnlyText) {
    Card card;
    card.setFocus(Field::search);
    card.type("hello");
    // The field keeps the access from its last build, so the invalidate and the frame are needed
    // before the click can find none.
    card.primary = std::nullopt;
    card.host->invalidate();
    card.frame();
    card.mouseClick(card.searchFrame().center(), Qt::MiddleButton);
    EXPECT_EQ(card.search, "hello");

    OneText text([](Binding<QString> bound) { return SelectableText(bound.get()); });
    text.primary = "pasted";
    Card::sendMouse(*text.host, QEvent::MouseButtonPress, text.at(3), Qt::MiddleButton);
    EXPECT_EQ(text.text, "hello world wide");
    // pasteSelection() turns read-only text down before it asks for focus.
    EXPECT_EQ(text.host->keyboard().focused(), nullptr) << "a middle click on read-only text takes no focus";
}

TEST(TextField, CaretBlinksOnTheClockAndRestartsWhenTyping) {
    Card card;
    Keyboard& keys = card.host->keyboard();
    EXPECT_FALSE(keys.caretShown());
    EXPECT_EQ(card.clock.pendingTimers(), 0) << "nothing blinks without focus";
    card.setFocus(Field::input);
    EXPECT_TRUE(keys.caretShown());
    card.clock.advance(Keyboard::caretBlinkInterval);
    EXPECT_FALSE(keys.caretShown());
    card.type("a");
    EXPECT_TRUE(keys.caretShown()) << "typing shows the caret at once";
    // type() ends with a frame, so one frameInterval has already passed since the key. The 20 ms
    // margin has to cover it, or the caret would be hidden too early for the next check.
    card.clock.advance(Keyboard::caretBlinkInterval - 20ms);
    EXPECT_TRUE(keys.caretShown());
    card.clock.advance(20ms);
    EXPECT_FALSE(keys.caretShown());
    keys.setWindowActive(false);
    EXPECT_FALSE(keys.caretShown());
    card.frame();
    EXPECT_EQ(card.clock.pendingTimers(), 0) << "an inactive window keeps no blink timer";
}

TEST(TextField, ABlinkRedrawsOnlyTheCaret) {
    Card card;
    card.setFocus(Field::input);
    card.type("abc");
    card.clock.advance(Keyboard::caretBlinkInterval);
    card.frame();
    QRect repainted = card.host->lastRepaint().boundingRect();
    double scale = card.host->devicePixelRatioF();
    // The caret's rectangle is widened by one point on each side when it is redrawn; the rest of
    // the 6 allows for rounding to whole pixels. The repaint region is in device pixels, hence the
    // scale.
    EXPECT_LE(repainted.width(), 6 * scale) << "a few pixels around a one-point caret";
    EXPECT_LE(repainted.height(), (lineHeight() + 2) * scale);
    EXPECT_TRUE(QRectF(card.inputFrame().topLeft() * scale, card.inputFrame().size() * scale)
                    .adjusted(-2, -2, 2, 2)
                    .contains(QRectF(repainted)));
}

// Edits draw again only what they touched; the picture must still be the one a whole redraw makes.
TEST(TextField, PartialRedrawsAfterEditsMatchAWholeFrame) {
    Card card;
    card.setFocus(Field::input);
    QImage expected;
    auto check = [&](const char* step) {
        card.frame();
        // Draws the whole tree afresh, while frameImage() is the picture built up from partial
        // redraws. A region that an edit failed to report would show old pixels in the second and
        // make them differ.
        QImage whole = card.host->tree().render(card.host->devicePixelRatioF());
        QImage shown = card.host->frameImage();
        // `shown` is a copy, so resetting its ratio leaves the host's own image as it was.
        shown.setDevicePixelRatio(1);
        EXPECT_TRUE(shown == whole) << step;
    };
    card.type("first line");
    check("typing");
    card.key(Qt::Key_Return, Qt::ShiftModifier);
    card.type("second");
    check("a new line");
    // Puts the caret on the first line, away from where the last edit happened, so both the old
    // and the new caret place have to be redrawn.
    card.key(Qt::Key_Up);
    card.key(Qt::Key_Home);
    card.type(">");
    check("an edit above the caret's old line");
    card.key(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    check("a selection");
    // Fewer lines remain than were drawn, so the redraw has to reach down to the field's old
    // bottom to clear the ones that went.
    card.key(Qt::Key_Backspace);
    check("deleting lines");
    card.clock.advance(Keyboard::caretBlinkInterval);
    check("a blink");
    card.setFocus(Field::search);
    check("focus elsewhere");
}

TEST(TextField, APlaceholderShowsOnlyWhileTheFieldIsEmpty) {
    Card card;
    auto inkIn = [&](const QRectF& rect) {
        const QImage& image = card.host->frameImage();
        double scale = image.devicePixelRatio();
        int ink = 0;
        // Turns the rectangle into pixels and counts those that are not fully transparent. This
        // works because the view paints no background behind the fields.
        for (int y = int(rect.top() * scale); y < int(rect.bottom() * scale); ++y)
            for (int x = int(rect.left() * scale); x < int(rect.right() * scale); ++x)
                ink += qAlpha(image.pixel(x, y)) > 0;
        return ink;
    };
    // "Search tasks" reaches further right than "ab" does.
    QRectF tail = card.searchFrame().adjusted(40, 0, -60, 0);
    // The strip runs from 40 to 140 of the field's 200 points, where the placeholder has letters.
    // The "ab" typed later and the caret after it end left of it, so any ink then would be the
    // placeholder's.
    EXPECT_GT(inkIn(tail), 0);
    card.setFocus(Field::search);
    card.type("ab");
    EXPECT_EQ(inkIn(tail), 0);
}

TEST(SelectableText, SelectsAndCopiesWithoutCountingAsEditing) {
    ManualClock clock;
    Host host(
        [] {
            return SelectableText("git push --force")
                .frame({.maxWidth = infinity, .alignment = Alignment::leading});
        },
        clock);
    host.resize(300, 40);
    host.rebuild();
    Element* text = nullptr;
    std::function<void(Element*)> walk = [&](Element* e) {
        if (e->kind() == NodeKind::textField) text = e;
        for (Element* child : e->children) walk(child);
    };
    walk(host.tree().root());
    ASSERT_TRUE(text);
    // The frame around it offers the full 300, but selectable text takes the smaller of the
    // offered width and its own unwrapped width.
    EXPECT_LT(text->frame.width(), 200) << "as wide as its text, like Text";
    host.pointer().press(text->frame.topLeft() + QPointF(1, 3));
    host.pointer().move(text->frame.topRight() + QPointF(-1, 3));
    host.pointer().release(text->frame.topRight() + QPointF(-1, 3));
    // The drag gives the text keyboard focus, which Ctrl+C below needs, yet editing() stays false
    // because its editor is read-only.
    EXPECT_FALSE(host.keyboard().editing()) << "digits still pick options while it has focus";
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&host, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "git push --force");
    clock.advance(Host::frameInterval);
    EXPECT_EQ(clock.pendingTimers(), 0) << "no caret blinks in text that cannot change";
}

// Returns the first field met going down from the root, or null if there is none; callers check
// that before use.
Element* firstField(Tree& tree) {
    Element* found = nullptr;
    std::function<void(Element*)> walk = [&](Element* e) {
        if (!found && e->kind() == NodeKind::textField) found = e;
        for (Element* child : e->children) walk(child);
    };
    walk(tree.root());
    return found;
}

TEST(LinkedText, AClickOnAWebOrMailLinkOpensIt) {
    ManualClock clock;
    std::vector<QUrl> opened;
    auto link = [](QString text, QString url) {
        TextRun run;
        run.text = std::move(text);
        run.link = std::move(url);
        return run;
    };
    AttributedText text;
    // The runs read "See the docs, mail or this." The last link has a file address, a scheme that
    // opening() does not accept, so it is a link in the text that opens nothing.
    text.runs = {TextRun{.text = "See "}, link("the docs", "https://example.com/docs"),
                 TextRun{.text = ", "},   link("mail", "mailto:team@example.com"),
                 TextRun{.text = " or "}, link("this", "file:///etc/passwd"),
                 TextRun{.text = "."}};
    Host host(
        [&] {
            return LinkedText(text)
                .environment<OpenURL>([&](const QUrl& url) { opened.push_back(url); })
                .frame({.maxWidth = infinity, .alignment = Alignment::leading});
        },
        clock);
    host.resize(400, 40);
    host.rebuild();
    Element* element = firstField(host.tree());
    ASSERT_TRUE(element);
    QFontMetricsF metrics(Font::system(13).qfont(), textDevice());
    auto at = [&](const QString& before) {
        // Three points past the end of `before` falls inside the first letter after it, so at("See
        // ") hits the 't' of "the docs".
        return QPointF(element->frame.left() + metrics.horizontalAdvance(before) + 3,
                       element->frame.center().y());
    };
    auto click = [&](QPointF point) {
        host.pointer().press(point);
        host.pointer().release(point);
    };
    click(at("See "));
    click(at("See the docs, "));
    click(at(""));
    click(at("See the docs, mail or "));
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("https://example.com/docs"), QUrl("mailto:team@example.com")}))
        << "plain text and a file link open nothing";
    // The drag starts and ends inside the same link, so it is the distance of 4 points or more,
    // not the place of the release, that keeps it from opening.
    host.pointer().press(at("See "));
    host.pointer().move(at("See the do"));
    host.pointer().release(at("See the do"));
    EXPECT_EQ(opened.size(), 2u) << "a drag is no click";
    // Without `selectable`, dragChanged() returns before it reaches the press that takes focus.
    EXPECT_EQ(host.keyboard().focused(), nullptr) << "text that is not selectable takes no focus";
}

TEST(LinkedText, ShiftClickingALinkInSelectableTextExtendsTheSelectionInstead) {
    ManualClock clock;
    std::vector<QUrl> opened;
    AttributedText text;
    text.runs = {TextRun{.text = "See "}, TextRun{.text = "the docs", .link = "https://example.com/docs"}};
    Host host(
        [&] {
            return LinkedText(text, true)
                .environment<OpenURL>([&](const QUrl& url) { opened.push_back(url); })
                .frame({.maxWidth = infinity, .alignment = Alignment::leading});
        },
        clock);
    host.resize(400, 40);
    host.rebuild();
    Element* element = firstField(host.tree());
    ASSERT_TRUE(element);
    host.pointer().press(pointAt(*element, "See the docs", 1));
    host.pointer().release(pointAt(*element, "See the docs", 1));
    // Position 7 is the space inside "the docs". The selection from the first click at 1 up to
    // here is characters 1 to 6, "ee the".
    QPointF inLink = pointAt(*element, "See the docs", 7);
    host.pointer().press(inLink, Qt::LeftButton, Qt::ShiftModifier);
    host.pointer().release(inLink, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(opened.empty());
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&host, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ee the");
    // The clock has not moved, so this press counts as a double click at the same point. The link
    // opens all the same, since dragEnded() looks at distance and Shift and not at the click
    // count.
    host.pointer().press(inLink);
    host.pointer().release(inLink);
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("https://example.com/docs")}));
}

struct CursorCase {
    const char* name;
    bool selectable;
    QString before;  // the text left of the pointer
    // Empty when the element asks for no cursor; the window then shows its arrow.
    std::optional<Qt::CursorShape> shape;
};

class LinkCursors : public testing::TestWithParam<CursorCase> {};

TEST_P(LinkCursors, AHandOverLinksThatOpenAnIBeamOverSelectableText) {
    const CursorCase& c = GetParam();
    ManualClock clock;
    AttributedText text;
    text.runs = {TextRun{.text = "See "}, TextRun{.text = "the docs", .link = "https://example.com/docs"},
                 TextRun{.text = " or "}, TextRun{.text = "this", .link = "file:///etc/passwd"}};
    Host host(
        [&] {
            return LinkedText(text, c.selectable)
                .environment<OpenURL>([](const QUrl&) {})
                .frame({.maxWidth = infinity, .alignment = Alignment::leading});
        },
        clock);
    host.resize(400, 40);
    host.rebuild();
    Element* element = firstField(host.tree());
    ASSERT_TRUE(element);
    // The point lies 2.5 points past the end of `before`, over the next character: with "See " it
    // is the 't' that begins the link, with "S" the plain 'e'.
    QPointF point = pointAt(*element, c.before, int(c.before.size())) + QPointF(2, 0);
    Card::sendMouse(host, QEvent::MouseMove, point, Qt::NoButton);
    // Checks what the element under the pointer asks for; the check after it makes sure the window
    // took that cursor over.
    EXPECT_EQ(host.pointer().cursor() ? std::optional(host.pointer().cursor()->shape()) : std::nullopt,
              c.shape);
    EXPECT_EQ(host.cursor().shape(), c.shape.value_or(Qt::ArrowCursor)) << "the window shows it";
}

INSTANTIATE_TEST_SUITE_P(
    LinkedText, LinkCursors,
    testing::Values(CursorCase{"LinkInPlainText", false, "See ", Qt::PointingHandCursor},
                    CursorCase{"PlainText", false, "S", std::nullopt},
                    CursorCase{"LinkThatOpensNothing", false, "See the docs or ", std::nullopt},
                    CursorCase{"LinkInSelectableText", true, "See the ", Qt::PointingHandCursor},
                    CursorCase{"SelectableText", true, "S", Qt::IBeamCursor},
                    CursorCase{"SelectableLinkThatOpensNothing", true, "See the docs or ", Qt::IBeamCursor}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextField, AnIBeamOverAField) {
    Card card;
    // A text field is selectable by default and gets no openURL, so linkAt() finds nothing and the
    // I-beam is what remains.
    Card::sendMouse(*card.host, QEvent::MouseMove, card.searchFrame().center(), Qt::NoButton);
    EXPECT_EQ(card.host->cursor().shape(), Qt::IBeamCursor);
}

}  // namespace
}  // namespace island::ui
