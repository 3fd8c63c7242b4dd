// Answering asks: permission requests and questions leave the island once their server accepts the answer.
#include "island/store/store_internal.h"

namespace island {

namespace {
const std::string* requestOf(const AgentEvent& event) {
    if (auto* permission = event.payload.as<PermissionRequest>()) return &permission->requestId;
    if (auto* questions = event.payload.as<QuestionsRequest>()) return &questions->requestId;
    return nullptr;
}
}  // namespace

template <typename R>
QCoro::Task<std::optional<std::string>> Store::reply(SessionKey key, std::string requestId, R request) {
    // The ask stays until its server has taken the answer: an answer that could not be sent leaves it
    // answerable, so it is never lost without the user knowing.
    auto link = connection(key.server);
    if (!link) {
        std::string failure = "Not connected";
        assign(lastError_, std::optional(failure), Field::lastError);
        co_return failure;
    }
    try {
        co_await call(link, std::move(request));
    } catch (const std::exception& error) {
        std::string failure = store_detail::describe(error);
        assign(lastError_, std::optional(failure), Field::lastError);
        co_return failure;
    }
    retire(key, requestId);
    co_return std::nullopt;
}

void Store::retire(const SessionKey& key, const std::string& requestId) {
    edit(activityPart_.asks_, Field::asks, [&](auto& asks) {
        auto list = asks.find(key);
        if (list == asks.end()) return false;
        return std::erase_if(list->second, [&](const AgentEvent& event) {
                   auto* id = requestOf(event);
                   return id && *id == requestId;
               }) > 0;
    });
}

QCoro::Task<std::optional<std::string>> Store::respond(SessionKey key, std::string requestId,
                                                       std::string optionId) {
    request::RespondPermission respond{key.id, requestId, std::move(optionId)};
    co_return co_await reply(std::move(key), std::move(requestId), std::move(respond));
}

QCoro::Task<std::optional<std::string>> Store::answer(SessionKey key, std::string requestId,
                                                      std::map<std::string, std::string> answers) {
    request::AnswerQuestions answer{key.id, requestId, std::move(answers)};
    co_return co_await reply(std::move(key), std::move(requestId), std::move(answer));
}

}  // namespace island
