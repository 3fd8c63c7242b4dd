#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"
#include "island/composer/task_list.h"

namespace island {

class Defaults;

// Where the message goes and the task list that picks it: the target, the list shown, its search.
class TargetsPart : public ComposerPart {
  public:
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual std::vector<Listed> listed() const = 0;
        virtual bool arrowsMoveList() const = 0;
        virtual void pick(Target target) = 0;
        virtual void move(int step) = 0;
        virtual void choose() = 0;

      protected:
        ~Actions() = default;
    };

    // Reads the session last targeted from the settings.
    TargetsPart(Actions& actions, Defaults& defaults);

    const std::optional<Target>& target() const { return target_; }
    bool listShown() const { return listShown_; }
    const std::string& search() const { return search_; }
    // Increased to ask for the task list with its search field focused.
    int searches() const { return searches_; }

    // The tasks the list shows, read afresh on every call from the Store's index (a view showing them also
    // observes the Store's index part).
    std::vector<Listed> listed() const;
    // Whether the arrow keys walk the task list: no ask card shown, no menu open, the field focused, and the
    // list open or nothing typed (reads the asks, picks, island and typing parts too).
    bool arrowsMoveList() const;
    void setListShown(bool shown);
    void setSearch(std::string search);
    void openSearch();
    void pick(Target target);
    void move(int step);
    void choose();

    // ---- The Composer's ----
    bool putTarget(std::optional<Target> target) { return assign(target_, std::move(target)); }
    // The session last targeted, as kept in the settings (not observed).
    const std::optional<std::string>& lastUsed() const { return lastUsed_; }
    void remember(const std::string& session);

  private:
    Actions& actions_;
    Defaults& defaults_;
    std::optional<Target> target_;
    bool listShown_ = false;
    std::string search_;
    int searches_ = 0;
    // The session last targeted, as kept in the settings.
    std::optional<std::string> lastUsed_;
};

}  // namespace island
