#pragma once

#include <QJsonValue>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/pick_types.h"

namespace island {

// A permission stance: the value sent as "permissionMode" and its shown label.
struct Stance {
    std::string value;
    std::string label;

    friend bool operator==(const Stance&, const Stance&) = default;
};

// The fixed tables of harnesses, efforts and stances, and the rules that turn a remembered pick into one
// the chosen harness and model accept. The Composer, the new-session bar and sending all go through
// these, so a pick is shown, sent and saved the same way everywhere.
struct Picks {
    // harness -> default model id; empty for harnesses without a default.
    static const std::map<std::string, std::string>& defaultModel();
    // harness -> shown name.
    static const std::map<std::string, std::string>& agentLabels();
    // effort id -> shown name.
    static const std::map<std::string, std::string>& effortLabels();
    // Every stance, in menu order.
    static const std::vector<Stance>& stances();

    // The stances `harness` accepts, in menu order.
    static std::vector<Stance> offeredStances(const std::string& harness);
    // Whether the harness has a choice of stance at all.
    static bool offersStances(const std::string& harness);

    // The model to send for `pick` when the server offers `models` for `harness`.
    static std::string usableModel(const std::vector<Model>& models, const std::string& pick,
                                   const std::string& harness);
    // The effort to send for `model`, preferring `pick`; nothing when the model has no efforts.
    static std::optional<std::string> usableEffort(const Model& model,
                                                   const std::optional<std::string>& pick);
    // The stance the harness honours in place of `stance`.
    static std::string stanceFor(const std::string& harness, const std::string& stance);
};

// Reads one setting of the user defaults: its value, or nothing when it is not set. In the app this is
// `Defaults::value`; tests pass a table.
using DefaultsLookup = std::function<std::optional<QJsonValue>(const QString& key)>;

// The picks remembered in the user defaults.
struct Prefs {
    // The text dictionary stored under "new." + key ("new.models": harness -> model id, "new.efforts":
    // model id -> effort id); empty when it is missing, not a dictionary, or any value is not text.
    static std::map<std::string, std::string> map(const std::string& key, const DefaultsLookup& lookup);
};

}  // namespace island
