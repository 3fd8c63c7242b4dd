#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line/value_parsers.h"

namespace cli {

// What the parser matched at one level of the tree: the values of its arguments by id, in command-line
// order, and the subcommand chosen below it with that subcommand's own matches. Readers move values out.
class Matches {
  public:
    void add(const std::string& id, Value value) { values_[id].push_back(std::move(value)); }
    bool contains(const std::string& id) const { return values_.count(id) > 0; }
    bool empty() const { return values_.empty(); }

    // The last value given for an id (a repeated single-value option keeps the last), moved out.
    template <typename T>
    std::optional<T> take_one(const std::string& id) {
        auto found = values_.find(id);
        if (found == values_.end() || found->second.empty()) return std::nullopt;
        T value = std::get<T>(std::move(found->second.back()));
        values_.erase(found);
        return value;
    }

    // Every value given for an id, in order, moved out; empty when none.
    template <typename T>
    std::vector<T> take_all(const std::string& id) {
        std::vector<T> out;
        auto found = values_.find(id);
        if (found == values_.end()) return out;
        for (auto& value : found->second) out.push_back(std::get<T>(std::move(value)));
        values_.erase(found);
        return out;
    }

    void set_subcommand(std::string name, std::unique_ptr<Matches> matches) {
        subcommand_name_ = std::move(name);
        subcommand_ = std::move(matches);
    }
    Matches* subcommand() { return subcommand_.get(); }
    const std::string& subcommand_name() const { return subcommand_name_; }

    // The chosen subcommand and its matches, taken out; none when no subcommand was given.
    std::optional<std::pair<std::string, Matches>> take_subcommand() {
        if (!subcommand_) return std::nullopt;
        std::pair<std::string, Matches> taken{std::move(subcommand_name_), std::move(*subcommand_)};
        subcommand_.reset();
        return taken;
    }

  private:
    std::map<std::string, std::vector<Value>> values_;
    std::string subcommand_name_;
    std::unique_ptr<Matches> subcommand_;
};

}  // namespace cli
