/*
 * Turns a remembered model, effort or stance into one that the chosen harness and model accept, by
 * checking it against what is offered and falling back step by step. The fixed tables are
 * function-local statics, built on first use and constant from then on, so the references and
 * pointers handed out stay valid. `Prefs::map` reads the remembered picks from the stored settings
 * and gives an empty map for malformed data.
 */
#include "island/protocol/picks.h"

#include <QJsonObject>
#include <algorithm>

namespace island {

namespace {

bool contains(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The stances each listed harness accepts; a harness that is not listed accepts every stance.
const std::vector<std::string>* honoured(const std::string& harness) {
    // The empty list for "pi" is not the same as having no entry: it means that no stance is
    // accepted, while a missing entry becomes a null pointer, which callers must test before use.
    static const std::map<std::string, std::vector<std::string>> table{
        {"codex", {"bypassPermissions", "manual", "auto"}},
        {"pi", {}},
        {"fx", {"manual", "auto", "bypassPermissions"}},
        {"grok", {"manual", "auto", "bypassPermissions"}},
    };
    const auto found = table.find(harness);
    return found == table.end() ? nullptr : &found->second;
}

}  // namespace

const std::map<std::string, std::string>& Picks::defaultModel() {
    static const std::map<std::string, std::string> table{
        {"claude_code", "opus"}, {"codex", "gpt-6.2-sol"}, {"pi", ""}, {"fx", ""}, {"grok", "grok-4.7"},
    };
    return table;
}

const std::map<std::string, std::string>& Picks::agentLabels() {
    static const std::map<std::string, std::string> table{
        {"claude_code", "Claude Code"}, {"codex", "Codex"}, {"pi", "pi"}, {"fx", "fx"}, {"grok", "Grok"},
    };
    return table;
}

const std::map<std::string, std::string>& Picks::effortLabels() {
    static const std::map<std::string, std::string> table{
        {"low", "Low"},          {"medium", "Medium"}, {"high", "High"},
        {"xhigh", "Extra High"}, {"max", "Max"},       {"ultra", "Ultra"},
    };
    return table;
}

const std::vector<Stance>& Picks::stances() {
    static const std::vector<Stance> table{
        {"bypassPermissions", "Bypass permissions"},
        {"manual", "Ask every time"},
        {"plan", "Plan"},
        {"auto", "Auto"},
    };
    return table;
}

std::vector<Stance> Picks::offeredStances(const std::string& harness) {
    const std::vector<std::string>* accepted = honoured(harness);
    if (!accepted) return stances();
    std::vector<Stance> offered;
    // Walking the menu list, not the accepted list, fixes the order: "fx" lists "manual" first but
    // still gets "bypassPermissions" first.
    for (const Stance& stance : stances()) {
        if (contains(*accepted, stance.value)) offered.push_back(stance);
    }
    return offered;
}

bool Picks::offersStances(const std::string& harness) {
    return offeredStances(harness).size() >= 2;
}

std::string Picks::usableModel(const std::vector<Model>& models, const std::string& pick,
                               const std::string& harness) {
    const auto offered = [&](const std::string& id) {
        return std::any_of(models.begin(), models.end(), [&](const Model& model) { return model.id == id; });
    };
    // With no models there is nothing to judge the pick by, so it is kept as it is, even when
    // unknown or empty.
    if (models.empty() || offered(pick)) return pick;
    // A harness without a default gets no model rather than an arbitrary first one.
    const auto fallback = defaultModel().find(harness);
    if (fallback == defaultModel().end() || fallback->second.empty()) return std::string();
    // For "codex" with only "gpt-a" and "gpt-b" on offer, the default "gpt-6.2-sol" is not among
    // them and the first model, "gpt-a", is taken.
    if (offered(fallback->second)) return fallback->second;
    return models.front().id;
}

std::optional<std::string> Picks::usableEffort(const Model& model, const std::optional<std::string>& pick) {
    if (model.efforts.empty()) return std::nullopt;
    // The first candidate that the model lists wins. With efforts "low" and "high", a default of
    // "xhigh" and no pick, the first is empty and the second is not listed, so "high" is taken.
    for (const std::optional<std::string>& candidate :
         {pick, model.defaultEffort, std::optional<std::string>("high")}) {
        if (candidate && contains(model.efforts, *candidate)) return candidate;
    }
    // The check at the top has ruled out an empty list, so there is a last effort to take.
    return model.efforts.back();
}

std::string Picks::stanceFor(const std::string& harness, const std::string& stance) {
    const std::vector<std::string>* accepted = honoured(harness);
    if (!accepted || contains(*accepted, stance)) return stance;
    if (harness == "fx" || harness == "codex") return stance == "plan" ? "manual" : "auto";
    if (harness == "grok") return stance == "plan" ? "manual" : "bypassPermissions";
    // "pi" ends here whatever the stance, since its accepted list is empty.
    return "bypassPermissions";
}

std::map<std::string, std::string> Prefs::map(const std::string& key, const DefaultsLookup& lookup) {
    const std::optional<QJsonValue> stored = lookup(QString::fromStdString("new." + key));
    if (!stored || !stored->isObject()) return {};
    std::map<std::string, std::string> result;
    const QJsonObject entries = stored->toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        // One value that is not text spoils the whole dictionary: it was not written by the island.
        if (!entry.value().isString()) return {};
        result.emplace(entry.key().toStdString(), entry.value().toString().toStdString());
    }
    return result;
}

}  // namespace island
