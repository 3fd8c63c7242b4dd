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

QCoro::Task<> Store::respond(SessionKey key, std::string requestId, std::string optionId) {
    JSON::Object args{{"sessionId", key.id}, {"requestId", requestId}, {"optionId", optionId}};
    co_await reply(std::move(key), std::move(requestId), "respond_permission", std::move(args));
}

QCoro::Task<> Store::answer(SessionKey key, std::string requestId,
                            std::map<std::string, std::string> answers) {
    JSON::Object texts;
    for (auto& [question, text] : answers) texts.emplace(question, std::move(text));
    JSON::Object args{{"sessionId", key.id}, {"requestId", requestId}, {"answers", std::move(texts)}};
    co_await reply(std::move(key), std::move(requestId), "answer_questions", std::move(args));
}

QCoro::Task<> Store::reply(SessionKey key, std::string requestId, std::string cmd, JSON::Object args) {
    auto link = connection(key.server);
    if (!link) {
        retire(key, requestId);  // an ask whose server has no link cannot be answered
        co_return;
    }
    try {
        co_await call<JSON>(link, std::move(cmd), std::move(args));
    } catch (const std::exception& error) {
        assign(lastError_, std::optional(store_detail::describe(error)), Field::lastError);
        co_return;
    }
    retire(key, requestId);
}

void Store::retire(const SessionKey& key, const std::string& requestId) {
    edit(asks_, Field::asks, [&](auto& asks) {
        auto list = asks.find(key);
        if (list == asks.end()) return false;
        return std::erase_if(list->second, [&](const AgentEvent& event) {
                   auto* id = requestOf(event);
                   return id && *id == requestId;
               }) > 0;
    });
}

}  // namespace island
