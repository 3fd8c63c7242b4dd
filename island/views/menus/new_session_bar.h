#pragma once

// The new-session bar: the one row of controls that sets up the task a send will create (agent and model,
// project, machine, worktree, stance), and the drop-downs its menu buttons open over the island view.

#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "island/composer/picks_part.h"
#include "island/ui/view.h"

namespace island::views {

// Each menu button's bounds, by the drop-down it opens; the island view lays the open drop-down beside its
// button. Values merge, the later anchor winning for the same menu.
struct MenuAnchors {
    using Value = std::map<MenuID, ui::Anchor>;
    static Value defaultValue() { return {}; }
    static void reduce(Value& value, Value next) {
        for (auto& [id, anchor] : next) value.insert_or_assign(id, anchor);
    }
};

// Two stacked server units, each with a round light cut out (filled with the even-odd rule).
struct Racks {
    QPainterPath path(const QRectF& rect) const;
};
ui::View ServerFilledIcon();

// The small on/off switch of the worktree toggle.
ui::View Switch(bool on);

// What the bar shows, read from the Composer's picks part (whose server names are the Store's servers part's,
// which a view showing them observes too).
struct BarModel {
    std::string harness;
    // The picked model's label and the effort a new task would use with it; none before models load.
    std::optional<QString> model;
    std::optional<QString> effort;
    QString project = QStringLiteral("Project");
    // The machine item, shown when the project lives elsewhere or in several places; a button when there
    // are several to pick from.
    std::optional<QString> machine;
    bool machineButton = false;
    bool worktree = true;
    // The stance button's label; none for a harness without a choice of stance.
    std::optional<QString> stance;
    // The island panel has the keyboard: "Esc" closes it, else "⌘Esc".
    bool keyed = false;
    bool operator==(const BarModel&) const = default;
};
BarModel barModel(const PicksPart& picks, bool keyed);

// What the bar's controls do: open or close a drop-down, flip the worktree switch.
struct BarActions {
    std::function<void(MenuID)> toggleMenu;
    std::function<void()> toggleWorktree;
};
BarActions barActions(PicksPart& picks);

// A menu button of the bar: presses run `toggle`, and it publishes its bounds through MenuAnchors.
ui::View BarButton(MenuID id, std::function<void(MenuID)> toggle, ui::View label);

// The label of the stance button: the stance the harness will use for the picked one.
QString stanceLabel(const std::string& harness, const std::string& stance);

// The bar as one row: with `hints`, the key hints at its end.
ui::View newSessionRow(const BarModel& model, const BarActions& actions, bool hints);
// The row with the key hints when it fits the width offered, else the row without them.
ui::View newSessionBarView(const BarModel& model, const BarActions& actions);

// The bar on the picks; it keeps the models of the picked harness on the picked server loaded. `keyed`: the
// island panel has the keyboard.
ui::View NewSessionBar(PicksPart& picks, bool keyed);

// One row of a drop-down (other than the model drop-down).
struct DropRow {
    std::string id;
    QString title;
    bool on = false;
    std::function<void()> action;
};
// The rows of a drop-down: projects by group, the picked project's machines, or the stances the harness
// honours; none for the model drop-down, which has rows of its own.
std::vector<DropRow> dropRows(PicksPart& picks, MenuID menu);

// The open drop-down, laid over the island view's whole content beside the button whose anchor it has
// (above it when `upward`), with an invisible catcher under it that closes it on a tap anywhere else.
ui::View DropMenus(PicksPart& picks, const MenuAnchors::Value& anchors, const ui::GeometryProxy& area,
                   bool upward);

// The island view's content with the drop-downs of the bar inside it laid over it.
ui::View withDropMenus(ui::View content, PicksPart& picks, bool upward);

// What the model drop-down shows: the harness track, the models of the picked harness on the picked server
// with the effort a new task would use with each, and which model is in use.
struct ModelMenuModel {
    std::vector<AgentAvailability> agents;
    std::string harness;
    std::vector<Model> shortlist;
    std::vector<std::optional<std::string>> efforts;  // one per model of the shortlist
    std::string modelId;
    double room = 0;
    bool upward = false;
};
struct ModelMenuActions {
    std::function<void(std::string)> pickHarness;
    std::function<void(const std::string&)> pickModel;
    std::function<void(const std::string& model, const std::string& effort)> pickEffort;
};
// The model drop-down; beside the model under the pointer (`hovered` at first) a card of its efforts.
ui::View ModelMenuView(ModelMenuModel model, ModelMenuActions actions,
                       std::optional<std::string> hovered = std::nullopt);
// The model drop-down on the picks: a choice of model or effort closes it, a harness leaves it open.
ui::View ModelMenu(PicksPart& picks, double room, bool upward);

// The effort a new task would use with `model`.
std::optional<std::string> modelEffort(const PicksPart& picks, const Model& model);

// The harness track: one logo button per available agent, over a highlight under the picked one (under the
// first while the picked harness is not among them).
ui::View AgentTrackView(const std::vector<AgentAvailability>& agents, const std::string& harness,
                        std::function<void(std::string)> pick);
// The track of the agents the picked server offers.
ui::View AgentTrack(PicksPart& picks);

}  // namespace island::views
