/*
 * Edits a user's answers as plain data and turns them into the text to send. The maps are keyed by
 * question text, and toggle() and setTyped() between them keep a single choice to either a pick or
 * a typed text. Moving changes only the position and the open field, so answers survive going back
 * and forth. Nothing is trimmed, filtered or joined until answers() walks the request's questions,
 * which leaves the raw input available for display.
 */
#include "island/views/asks/questions_state.h"

#include <algorithm>
#include <vector>

namespace island::views {

const Question* QuestionsState::current(const QuestionsRequest& request) const {
    // An agent may ask no questions at all: the index never reads past the list.
    if (index < 0 || std::size_t(index) >= request.questions.size()) return nullptr;
    return &request.questions[std::size_t(index)];
}

bool QuestionsState::picked(const Question& question, const std::string& label) const {
    const auto found = picks.find(question.question);
    return found != picks.end() && found->second.contains(label);
}

std::string QuestionsState::typedAnswer(const Question& question) const {
    const auto found = typed.find(question.question);
    return found == typed.end() ? std::string() : found->second;
}

void QuestionsState::setTyped(const Question& question, std::string text) {
    // Read before the move below, which may leave text empty. Only spaces still count as some text
    // and remove the pick.
    const bool some = !text.empty();
    typed[question.question] = std::move(text);
    if (some && !question.multiSelect) picks.erase(question.question);
}

void QuestionsState::toggle(const Question& question, const std::string& label) {
    // Happens on un-picking as well, so any tap on a single choice's option drops the typed text
    // and closes the field.
    if (!question.multiSelect) {
        typed.erase(question.question);
        editing = false;
    }
    // The lookup adds an empty set for a question not seen before. Un-picking the last option
    // leaves such a set behind, which counts as unanswered.
    std::set<std::string> set = picks[question.question];
    if (set.contains(label)) {
        set.erase(label);
    } else if (question.multiSelect) {
        set.insert(label);
    } else {
        // A single choice holding "A" becomes just "B" here; a second tap on "B" takes the erase
        // branch and leaves none.
        set = {label};
    }
    picks[question.question] = std::move(set);
}

std::optional<std::string> QuestionsState::digitPick(const Question& question, int digit) {
    // Digit keys reach the first nine options only, as their numbers show.
    if (digit < 0 || digit > 8 || std::size_t(digit) >= question.options.size()) return std::nullopt;
    return question.options[std::size_t(digit)].label;
}

void QuestionsState::move(const QuestionsRequest& request, int step) {
    editing = false;
    // Kept at 0 or more for an empty request, since std::clamp needs an upper bound that is not
    // below the lower one.
    const int last = std::max(0, int(request.questions.size()) - 1);
    index = std::clamp(index + step, 0, last);
}

void QuestionsState::clear(const Question& question) {
    picks.erase(question.question);
    typed.erase(question.question);
}

bool QuestionsState::onLast(const QuestionsRequest& request) const {
    // Adding 1 to the index avoids size() - 1, which would wrap around for an empty list.
    return std::size_t(index) + 1 >= request.questions.size();
}

std::map<std::string, std::string> QuestionsState::answers(const QuestionsRequest& request) const {
    std::map<std::string, std::string> answers;
    for (const Question& question : request.questions) {
        const QString trimmed = QString::fromStdString(typedAnswer(question)).trimmed();
        std::optional<std::string> typedPart;
        if (!trimmed.isEmpty() && allowsTyped(question)) typedPart = trimmed.toStdString();
        std::vector<std::string> pickedPart;
        // Walks the options and not the picked set, because the set is sorted by label. The seen
        // test keeps a repeated label from being listed twice.
        for (const QuestionOption& option : question.options) {
            const bool seen =
                std::find(pickedPart.begin(), pickedPart.end(), option.label) != pickedPart.end();
            if (!seen && picked(question, option.label)) pickedPart.push_back(option.label);
        }
        std::vector<std::string> parts;
        if (question.multiSelect) {
            parts = std::move(pickedPart);
            if (typedPart) parts.push_back(*typedPart);
        } else if (typedPart) {
            parts = {*typedPart};
        } else {
            parts = std::move(pickedPart);
        }
        if (parts.empty()) continue;
        std::string joined;
        for (const std::string& part : parts) {
            if (!joined.empty()) joined += ", ";
            joined += part;
        }
        // Questions with the same text share this key, so a later answer replaces an earlier one.
        answers[question.question] = std::move(joined);
    }
    return answers;
}

std::optional<QString> questionCounter(const QuestionsRequest& request, int index) {
    const auto count = request.questions.size();
    if (count < 2) return std::nullopt;
    return QStringLiteral("%1 of %2").arg(index + 1).arg(count);
}

QString primaryLabel(bool last) {
    return last ? QStringLiteral("Send  \u23CE") : QStringLiteral("Next  \u23CE");
}

}  // namespace island::views
