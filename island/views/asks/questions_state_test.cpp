/*
 * Exercises the answer state as a plain value, without any view. The tests build questions and a
 * request with the two helpers, apply the edits a user would make, and mostly judge the result by
 * what answers() would send. Edge cases include blank text, repeated labels, an empty request and
 * digits outside the options. Requests hold copies of the questions, which still match because the
 * state looks them up by text.
 */
#include "island/views/asks/questions_state.h"

#include <gtest/gtest.h>

namespace island::views {
namespace {

using Answers = std::map<std::string, std::string>;

// Leaving freeText out gives a question that says nothing about typed answers, which allowsTyped()
// takes as a yes.
Question question(std::string text, bool multi, std::vector<std::string> labels,
                  std::optional<bool> freeText = std::nullopt) {
    Question q;
    q.question = std::move(text);
    q.multiSelect = multi;
    for (auto& label : labels) q.options.push_back({.label = std::move(label), .description = std::nullopt});
    q.freeText = freeText;
    return q;
}

// The id is the same for all requests, as nothing tested here reads it.
QuestionsRequest ask(std::vector<Question> questions) {
    return QuestionsRequest{.requestId = "q1", .questions = std::move(questions)};
}

TEST(QuestionsState, SingleChoiceKeepsOneOptionOrATypedAnswer) {
    const Question q = question("Which?", false, {"A", "B", "C"});
    const QuestionsRequest r = ask({q});
    QuestionsState s;
    s.toggle(q, "A");
    s.toggle(q, "B");
    EXPECT_EQ(s.answers(r), (Answers{{"Which?", "B"}})) << "picking B replaces A";
    // The second toggle finds "B" in the set and erases it, so the question drops out of the
    // answers instead of being sent empty.
    s.toggle(q, "B");
    EXPECT_EQ(s.answers(r), Answers{}) << "picking B again leaves the question unanswered";

    s.toggle(q, "C");
    // Set by hand because setTyped() does not open the field. Without this line the later check
    // that picking closes it would pass trivially.
    s.editing = true;
    s.setTyped(q, "my own");
    EXPECT_FALSE(s.picked(q, "C")) << "typing removes the pick";
    EXPECT_EQ(s.answers(r), (Answers{{"Which?", "my own"}}));
    s.toggle(q, "A");
    EXPECT_EQ(s.typedAnswer(q), "") << "picking removes the typed answer";
    EXPECT_FALSE(s.editing) << "and closes the field";
    EXPECT_EQ(s.answers(r), (Answers{{"Which?", "A"}}));
}

TEST(QuestionsState, MultipleChoiceJoinsPicksInOptionOrderThenTheTypedAnswer) {
    const Question q = question("Which ones?", true, {"A", "B", "C"});
    const QuestionsRequest r = ask({q});
    QuestionsState s;
    // Picked as C, then A, yet expected as "A, C": the order of the taps does not matter.
    s.toggle(q, "C");
    s.toggle(q, "A");
    // The spaces and the line break stay in the state and are trimmed only in the answer, which
    // ends in a bare "x".
    s.setTyped(q, "  x \n");
    EXPECT_TRUE(s.picked(q, "C")) << "typing keeps a multiple choice's picks";
    EXPECT_EQ(s.typedAnswer(q), "  x \n") << "kept exactly as typed";
    EXPECT_EQ(s.answers(r), (Answers{{"Which ones?", "A, C, x"}}));
    s.toggle(q, "C");
    EXPECT_EQ(s.answers(r), (Answers{{"Which ones?", "A, x"}})) << "a picked option is un-picked";
}

TEST(QuestionsState, ABlankTypedAnswerShowsButCountsAsNone) {
    const Question q = question("Which?", false, {"A"});
    const QuestionsRequest r = ask({q});
    QuestionsState s;
    s.toggle(q, "A");
    // Three spaces are not an empty string, so setTyped() drops the pick; trimmed they are empty,
    // so answers() finds neither a pick nor a text.
    s.setTyped(q, "   ");
    EXPECT_EQ(s.typedAnswer(q), "   ");
    EXPECT_FALSE(s.picked(q, "A")) << "the pick it removed stays removed";
    EXPECT_EQ(s.answers(r), Answers{});
}

TEST(QuestionsState, ATypedAnswerCountsOnlyWhereTheQuestionAllowsOne) {
    const Question closed = question("Closed?", false, {"Yes", "No"}, false);
    // Has no options at all, so its typed text is the only answer it can give.
    const Question open = question("Open?", false, {}, true);
    const QuestionsRequest r = ask({closed, open});
    QuestionsState s;
    EXPECT_FALSE(QuestionsState::allowsTyped(closed));
    EXPECT_TRUE(QuestionsState::allowsTyped(open));
    EXPECT_TRUE(QuestionsState::allowsTyped(question("Absent?", false, {}))) << "absent counts as allowed";
    s.typed["Closed?"] = "sneaked in";
    s.toggle(closed, "No");
    s.setTyped(open, "free words");
    EXPECT_EQ(s.answers(r), (Answers{{"Closed?", "No"}, {"Open?", "free words"}}));
}

TEST(QuestionsState, OptionsWithTheSameLabelActAsOne) {
    // One toggle of "A" marks both options of that name, and answers() must still list it once.
    const Question q = question("Same?", true, {"A", "A", "B"});
    const QuestionsRequest r = ask({q});
    QuestionsState s;
    s.toggle(q, "A");
    s.toggle(q, "B");
    EXPECT_EQ(s.answers(r), (Answers{{"Same?", "A, B"}})) << "one option for one label";
}

TEST(QuestionsState, MovingStaysWithinTheQuestionsAndKeepsEachAnswer) {
    const Question first = question("First?", false, {"A", "B"});
    const Question second = question("Second?", false, {"C"});
    const QuestionsRequest r = ask({first, second});
    QuestionsState s;
    EXPECT_EQ(questionCounter(r, s.index), QString("1 of 2"));
    EXPECT_FALSE(s.onLast(r));
    s.toggle(first, "B");
    s.editing = true;
    s.move(r, 1);
    // Compares addresses: current() points into the request's own list, so the expected pointer
    // comes from r and not from the local copy named second.
    EXPECT_EQ(s.current(r), &r.questions[1]);
    EXPECT_FALSE(s.editing) << "moving hides the field";
    EXPECT_TRUE(s.onLast(r));
    EXPECT_EQ(questionCounter(r, s.index), QString("2 of 2"));
    s.setTyped(second, "typed here");
    s.move(r, 1);
    EXPECT_EQ(s.index, 1) << "never past the last question";
    // From index 1 the first step reaches 0 and the second would reach -1, which is clamped to 0.
    s.move(r, -1);
    s.move(r, -1);
    EXPECT_EQ(s.index, 0) << "never before the first";
    // Both answers were given before the moves, so these checks show that moving leaves picks and
    // typed text alone.
    EXPECT_TRUE(s.picked(first, "B"));
    EXPECT_EQ(s.typedAnswer(second), "typed here");
}

TEST(QuestionsState, SkippingEveryQuestionAnswersNothing) {
    const Question first = question("First?", false, {"A"});
    const Question second = question("Second?", true, {"B"});
    const QuestionsRequest r = ask({first, second});
    QuestionsState s;
    s.toggle(first, "A");
    // Clearing and then moving on is the same sequence that the Skip button runs.
    s.clear(first);
    s.move(r, 1);
    s.toggle(second, "B");
    // A multiple choice keeps its pick next to the typed text, so the clear that follows has to
    // remove both.
    s.setTyped(second, "more");
    s.clear(second);
    EXPECT_EQ(s.answers(r), Answers{});
}

TEST(QuestionsState, NoQuestionsNeverReadsPastTheListAndSendsAtOnce) {
    const QuestionsRequest none = ask({});
    QuestionsState s;
    EXPECT_EQ(s.current(none), nullptr);
    EXPECT_TRUE(s.onLast(none)) << "the primary action sends";
    // The range is 0 to 0 here, so a step of 1 leaves the index where it was.
    s.move(none, 1);
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(s.current(none), nullptr);
    EXPECT_EQ(questionCounter(none, 0), std::nullopt);
    EXPECT_EQ(s.answers(none), Answers{});
}

TEST(QuestionsState, DigitsReachTheFirstNineOptionsOnly) {
    std::vector<std::string> labels;
    // Labels count from 1 and digits from 0, so digit 8 has to give "option 9". Twelve options
    // leave three beyond the reach of the keys.
    for (int i = 1; i <= 12; ++i) labels.push_back("option " + std::to_string(i));
    const Question q = question("Many?", false, labels);
    EXPECT_EQ(QuestionsState::digitPick(q, 0), "option 1");
    EXPECT_EQ(QuestionsState::digitPick(q, 8), "option 9");
    EXPECT_EQ(QuestionsState::digitPick(q, 9), std::nullopt) << "the tenth carries no number";
    EXPECT_EQ(QuestionsState::digitPick(q, -1), std::nullopt);
    const Question two = question("Two?", false, {"A", "B"});
    // Two options have the indexes 0 and 1, so 2 is the first digit refused although it is below
    // the limit of nine.
    EXPECT_EQ(QuestionsState::digitPick(two, 2), std::nullopt) << "past the last option";
}

TEST(QuestionsState, TheCounterAndThePrimaryLabel) {
    const Question q = question("Only?", false, {"A"});
    EXPECT_EQ(questionCounter(ask({q}), 0), std::nullopt) << "one question has no counter";
    // The same question three times still counts as three, because the counter goes by the list's
    // length and not by distinct texts.
    EXPECT_EQ(questionCounter(ask({q, q, q}), 2), QString("3 of 3"));
    // The expected text holds the character itself, where the code writes it as the escape 23CE;
    // two spaces stand before it.
    EXPECT_EQ(primaryLabel(true), QString::fromUtf8("Send  ⏎"));
    EXPECT_EQ(primaryLabel(false), QString::fromUtf8("Next  ⏎"));
}

}  // namespace
}  // namespace island::views
