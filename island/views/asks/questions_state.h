#pragma once

// What the user has made of a questions ask so far: the question shown, the options picked and the answers
// typed, and the answers they add up to. A question is known by its text and an option by its label, so
// questions with the same text share their answers and options with the same label act as one.

#include <QString>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "island/protocol/ask_types.h"

namespace island::views {

struct QuestionsState {
    int index = 0;
    std::map<std::string, std::set<std::string>> picks;
    std::map<std::string, std::string> typed;
    // The typed-answer row shows its field.
    bool editing = false;

    // The question shown; none when the request asks none.
    const Question* current(const QuestionsRequest& request) const;
    // The question takes a typed answer unless it says otherwise.
    static bool allowsTyped(const Question& question) { return question.freeText.value_or(true); }
    bool picked(const Question& question, const std::string& label) const;
    // The answer typed for the question, exactly as typed; empty when none was.
    std::string typedAnswer(const Question& question) const;

    // Keeps the text as typed; for a single choice, a typed answer takes the place of the picked option.
    void setTyped(const Question& question, std::string text);
    // Picks or un-picks an option; a single choice keeps one option and no typed answer.
    void toggle(const Question& question, const std::string& label);
    // The label of the option a digit key picks (0 for key 1), when the question has such an option.
    static std::optional<std::string> digitPick(const Question& question, int digit);
    // Moves by `step` questions, never past the first or the last one.
    void move(const QuestionsRequest& request, int step);
    // Leaves the question shown unanswered.
    void clear(const Question& question);
    // The question shown is the last one (or there is none): the primary action sends.
    bool onLast(const QuestionsRequest& request) const;

    // Each answered question's answer: the picked options in the options' order and the typed answer, joined
    // by ", " (for a single choice, the typed answer alone when there is one). Unanswered questions are left
    // out.
    std::map<std::string, std::string> answers(const QuestionsRequest& request) const;

    friend bool operator==(const QuestionsState&, const QuestionsState&) = default;
};

// "2 of 3" while several questions are asked; none for one question or none.
std::optional<QString> questionCounter(const QuestionsRequest& request, int index);
// The primary button: "Send  ⏎" on the last question, "Next  ⏎" before it.
QString primaryLabel(bool last);

}  // namespace island::views
