/*
 * Builds the bar of choices for a new session and the drop-down menus its buttons open. PicksPart
 * holds all the state: barModel reads it into a plain BarModel, barActions supplies the callbacks,
 * and the row is drawn from those two alone. Each menu button publishes its position under its
 * MenuID, and withDropMenus, wrapped around content that holds the bar, looks up the open menu's
 * position to place the drop-down. Choices made there are written back to PicksPart, and most of
 * them also close the menu. The callbacks keep a raw pointer to PicksPart, so it has to outlive
 * the views built here.
 */
#include "island/views/menus/new_session_bar.h"

#include "island/protocol/picks.h"
#include "island/ui/accessibility.h"
#include "island/views/card/island_view.h"
#include "island/views/menus/agent_glyph.h"
#include "island/views/menus/menu_layout.h"
#include "island/views/menus/menu_style.h"
#include "island/views/menus/menu_views.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/style/motion.h"

namespace island::views {
namespace {

// Row actions and the click catcher both end here. The check means setOpenMenu is called only when
// a menu is really open.
void closeMenu(PicksPart& picks) {
    if (picks.openMenu()) picks.setOpenMenu(std::nullopt);
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

// Works on a 24-unit grid scaled to the shorter side: in a 12 by 12 rect s is 0.5, so each bar is
// 11 wide and 5 high, starting 0.5 from the left. The shape is built at the origin and moved to
// the rect's corner last, so in a rect that isn't square it sits at the top left rather than in
// the centre.
QPainterPath Racks::path(const QRectF& rect) const {
    const double s = std::min(rect.width(), rect.height()) / 24;
    const ui::RoundedRectangle unit(3 * s, ui::Corners::continuous);
    QPainterPath path;
    path.addPath(unit.path(QRectF(s, s, 22 * s, 10 * s)));
    path.addEllipse(QRectF(4.5 * s, 4.5 * s, 3 * s, 3 * s));
    path.addPath(unit.path(QRectF(s, 13 * s, 22 * s, 10 * s)));
    path.addEllipse(QRectF(4.5 * s, 16.5 * s, 3 * s, 3 * s));
    return path.translated(rect.topLeft());
}

ui::View ServerFilledIcon() {
    // The even-odd rule turns the small circles into holes, because each lies wholly inside a bar.
    // A winding fill could paint them solid, depending on the direction of the outlines.
    return ui::Shape(Racks{}).fill(ui::ForegroundStyle{}, {.evenOdd = true, .antialiased = true});
}

// Holds no state of its own. The knob moves by switching the overlay's alignment between leading
// and trailing, and the animation is tied to the value of on, so other changes to the bar don't
// start it.
ui::View Switch(bool on) {
    return ui::Capsule(ui::Corners::continuous)
        .fill(on ? ui::Color::white() : ui::Color::white(1, BarStyle::switchOff))
        .frame(BarStyle::switchWidth, BarStyle::switchHeight)
        .overlay(ui::Circle()
                     .fill(on ? ui::Color::black() : ui::Color::white())
                     .frame(BarStyle::knob, BarStyle::knob)
                     .padding(BarStyle::knobInset),
                 on ? ui::Alignment::trailing : ui::Alignment::leading)
        .animation(ui::Animation::easeOut(BarStyle::switchDuration), on);
}

// Wraps a label as a menu button. Besides calling toggle with its id, it publishes its bounds in
// MenuAnchors under that id, and DropMenus can only place a drop-down for an id found there.
ui::View BarButton(MenuID id, std::function<void(MenuID)> toggle, ui::View label) {
    ui::View shown = ui::HStack({.spacing = BarStyle::labelSpacing}, {std::move(label)})
                         .lineLimit(1)
                         .fixedSize()
                         .contentShape(ui::Rectangle());
    return ui::Button([toggle = std::move(toggle), id] { toggle(id); }, shown)
        .anchorPreference<MenuAnchors>([id](const ui::Anchor& anchor) {
            return MenuAnchors::Value{{id, anchor}};
        });
}

// The stored stance is first passed through stanceFor, so the label shows what applies to this
// harness rather than the raw pick. Auto is the fallback when the result matches no entry in the
// list.
QString stanceLabel(const std::string& harness, const std::string& stance) {
    const std::string used = island::Picks::stanceFor(harness, stance);
    for (const Stance& entry : island::Picks::stances()) {
        if (entry.value == used) return text(entry.label);
    }
    return QStringLiteral("Auto");
}

// Takes a snapshot for drawing. Fields left unset drop their part of the row: no stance button for
// a harness that offers none, and no effort without a model.
BarModel barModel(const PicksPart& picks, bool keyed) {
    BarModel bar;
    bar.harness = picks.harness();
    if (const std::optional<Model> model = picks.model()) {
        bar.model = text(model->label);
        const auto pick = picks.effortPicks().find(picks.modelId());
        // The stored pick is only a candidate: usableEffort decides, from the model and the pick
        // if there is one, what is shown.
        const std::optional<std::string> effort = island::Picks::usableEffort(
            *model, pick == picks.effortPicks().end() ? std::nullopt : std::optional(pick->second));
        if (effort) bar.effort = effortLabel(*effort);
    }
    const std::vector<Checkout> siblings = picks.siblings();
    // The first sibling is enough for the project name. With no siblings the name is left as it
    // was constructed.
    if (!siblings.empty()) bar.project = text(siblings.front().project.name);
    if (picks.showsMachine() && picks.checkout()) {
        bar.machine = text(picks.checkoutLabel(*picks.checkout(), false));
        // With a single checkout there is nothing to choose between, so the machine is shown as
        // plain text. From two siblings on it becomes a button.
        bar.machineButton = siblings.size() >= 2;
    }
    bar.worktree = picks.worktree();
    if (island::Picks::offersStances(picks.harness()))
        bar.stance = stanceLabel(picks.harness(), picks.stance());
    bar.keyed = keyed;
    return bar;
}

// Toggling the id that is already open closes it, while any other id replaces it. One optional
// holds the open menu, so two can't be open together. Both callbacks read the state when clicked,
// not when the bar was built.
BarActions barActions(PicksPart& picks) {
    PicksPart* c = &picks;
    return {
        [c](MenuID id) { c->setOpenMenu(c->openMenu() == id ? std::nullopt : std::optional<MenuID>(id)); },
        [c] { c->setWorktree(!c->worktree()); }};
}

// Lays out the items in a fixed order: model, project, machine, worktree, stance, then the key
// hints if asked for. The optional ones are left out entirely when unset, so they leave no gap.
ui::View newSessionRow(const BarModel& bar, const BarActions& actions, bool hints) {
    std::vector<ui::View> items;
    std::vector<ui::View> agent{AgentGlyph(bar.harness),
                                ui::Text(bar.model.value_or(QStringLiteral("Default")))};
    // The effort is shown only beside a named model, never beside the Default placeholder.
    if (bar.model && bar.effort)
        agent.push_back(ui::Text(*bar.effort).foregroundStyle(ui::Color::secondary()));
    items.push_back(BarButton(MenuID::model, actions.toggleMenu, ui::Group(std::move(agent))));
    items.push_back(
        BarButton(MenuID::project, actions.toggleMenu,
                  ui::Group({ui::Image::systemName("folder.fill").foregroundStyle(ui::Color::secondary()),
                             ui::Text(bar.project)})));
    if (bar.machine) {
        ui::View machine = ui::HStack({.spacing = BarStyle::labelSpacing},
                                      {ServerFilledIcon()
                                           .frame(BarStyle::machineIcon, BarStyle::machineIcon)
                                           .foregroundStyle(ui::Color::secondary()),
                                       ui::Text(*bar.machine)})
                               .lineLimit(1)
                               .fixedSize();
        // The plain form publishes no anchor, so DropMenus shows nothing for the machine menu
        // while the bar has no machine button.
        items.push_back(bar.machineButton ? BarButton(MenuID::machine, actions.toggleMenu, machine)
                                          : machine.foregroundStyle(ui::Color::secondary()));
    }
    items.push_back(
        ui::Button(
            actions.toggleWorktree,
            ui::HStack({.spacing = BarStyle::switchSpacing}, {Switch(bar.worktree), ui::Text("Worktree")})
                .foregroundStyle(bar.worktree ? ui::Color::primary() : ui::Color::secondary()))
            .accessibility({.role = ui::AccessibleRole::checkBox, .checked = bar.worktree}));
    if (bar.stance) items.push_back(BarButton(MenuID::stance, actions.toggleMenu, ui::Text(*bar.stance)));
    if (hints) {
        // The spacer takes up the free width and pushes the hints to the far end of the bar.
        items.push_back(ui::Spacer(0));
        items.push_back(KeyHints(false, bar.keyed ? QStringLiteral("Esc") : QStringLiteral("⌘Esc")));
    }
    // Labels keep to one line; a bar narrower than its items shortens them rather than wrapping.
    return ui::HStack({.spacing = BarStyle::itemSpacing}, std::move(items)).lineLimit(1);
}

ui::View newSessionBarView(const BarModel& bar, const BarActions& actions) {
    // The candidates are tried in order, so the key hints are the first thing given up when space
    // is short. The row without them is the last resort.
    return ui::ViewThatFits(ui::Axis::horizontal,
                            {newSessionRow(bar, actions, true), newSessionRow(bar, actions, false)})
        .font(ui::Font::system(BarStyle::textSize, ui::Font::Weight::medium));
}

ui::View NewSessionBar(PicksPart& picks, bool keyed) {
    PicksPart* c = &picks;
    // The key holds just the harness and the server id. Changing the model, effort, worktree or
    // stance leaves it the same and so doesn't load the models again.
    const QString key =
        text(picks.harness()) + QLatin1Char(' ') + picks.pickedServer().toString(QUuid::WithoutBraces);
    return newSessionBarView(barModel(picks, keyed), barActions(picks))
        // The models of the picked harness on the picked server; a new harness or server loads its own.
        .task(ui::Identity(key), [c](Cancellation) -> QCoro::Task<> { co_await c->loadModels(); });
}

// Builds the rows for the plain list menus. Each action captures copies of its checkout, group or
// stance, so it stays valid after the lists read here are gone. It applies the choice first and
// then closes the menu.
std::vector<DropRow> dropRows(PicksPart& picks, MenuID menu) {
    PicksPart* c = &picks;
    std::vector<DropRow> rows;
    switch (menu) {
        // The model menu isn't a plain list: DropMenus builds it through ModelMenu and doesn't ask
        // for rows here.
        case MenuID::model:
            break;
        case MenuID::project: {
            const std::optional<Checkout>& picked = picks.checkout();
            // One row per project, though a project may have several checkouts. front() requires
            // that no group is empty.
            for (const std::vector<Checkout>& group : picks.projectGroups()) {
                const Checkout& first = group.front();
                rows.push_back({first.id(), text(first.project.name),
                                picked && PicksPart::groupKey(*picked) == PicksPart::groupKey(first),
                                [c, group] {
                                    // Picking a project goes to the checkout last used in it. If
                                    // the lookup gives none, the pick stays as it was and the menu
                                    // just closes.
                                    if (auto last = PicksPart::lastUsedCheckout(group))
                                        c->pickCheckout(*last);
                                    closeMenu(*c);
                                }});
            }
            break;
        }
        case MenuID::machine: {
            const std::optional<Checkout>& picked = picks.checkout();
            for (const Checkout& checkout : picks.siblings()) {
                rows.push_back({checkout.id(), text(picks.checkoutLabel(checkout, true)),
                                picked && picked->id() == checkout.id(), [c, checkout] {
                                    c->pickCheckout(checkout);
                                    closeMenu(*c);
                                }});
            }
            break;
        }
        case MenuID::stance: {
            // Resolved the same way as in stanceLabel, so the marked row agrees with the label on
            // the bar.
            const std::string used = island::Picks::stanceFor(picks.harness(), picks.stance());
            for (const Stance& stance : island::Picks::offeredStances(picks.harness())) {
                rows.push_back(
                    {stance.value, text(stance.label), stance.value == used, [c, value = stance.value] {
                         c->setStance(value);
                         closeMenu(*c);
                     }});
            }
            break;
        }
    }
    return rows;
}

// Draws the open drop-down over an area the size of the wrapped content. It needs both an open
// menu and a published anchor for it, and otherwise returns an empty view, which leaves no catcher
// to take clicks.
ui::View DropMenus(PicksPart& picks, const MenuAnchors::Value& anchors, const ui::GeometryProxy& area,
                   bool upward) {
    const std::optional<MenuID> open = picks.openMenu();
    if (!open) return ui::EmptyView();
    const auto anchor = anchors.find(*open);
    // A drop-down whose button is not on screen stays away, even while it is the open one.
    if (anchor == anchors.end()) return ui::EmptyView();
    const QSizeF size = area.size;
    // Subscripting the area turns the button's anchor into a rectangle in this area's coordinates.
    // The result gives the left offset, the edge the card hangs from, and the room that limits the
    // card's height.
    const DropPlacement placed = dropPlacement(size, area[anchor->second], upward);

    ui::View dropDown;
    if (*open == MenuID::model) {
        dropDown = ModelMenu(picks, placed.room, upward);
    } else {
        std::vector<ui::View> rows;
        for (DropRow& row : dropRows(picks, *open)) {
            rows.push_back(MenuRow(row.title, row.on, std::move(row.action)).id(ui::Identity(row.id)));
        }
        dropDown = MenuCard(menu::width, placed.room, ui::Group(std::move(rows)));
    }
    PicksPart* c = &picks;
    // Nearly transparent rather than fully clear, so there is still a surface for the tap gesture.
    // It comes first in the stack and so lies beneath the drop-down, whose rows get their clicks
    // before it.
    ui::View catcher = ui::View(ui::Color::black().opacity(0.001)).onTapGesture([c] { closeMenu(*c); });
    const ui::Alignment corner = upward ? ui::Alignment::bottomLeading : ui::Alignment::topLeading;
    // The edge is measured from the top, but an upward card is aligned to the bottom, so the
    // height is subtracted. In an area 600 high with the edge at 560 the offset is -40, which puts
    // the card's bottom at 560. Downward, the edge is used as it is.
    return ui::ZStack(corner, {catcher,
                               dropDown.offset(placed.x, upward ? placed.edge - size.height() : placed.edge)})
        .frame(size.width(), size.height(), corner)
        // While a drop-down is open the whole panel takes clicks: a click anywhere closes it. The catcher
        // is not drawn (the drop-down card reports itself), so without a compositor the rest of the panel
        // does not show black.
        .anchorPreference<ui::DrawnArea>([](const ui::Anchor& anchor) {
            return ui::DrawnArea::Value{{anchor.rootFrame, 0, false}};
        });
}

// The content must contain the bar, since the anchors reach this overlay from the views inside it.
// The open menu is read from picks when the overlay is built, not when this function is called.
ui::View withDropMenus(ui::View content, PicksPart& picks, bool upward) {
    PicksPart* c = &picks;
    return content.overlayPreferenceValue<MenuAnchors>(
        [c, upward](const MenuAnchors::Value& anchors, const ui::GeometryProxy& area) {
            return DropMenus(*c, anchors, area, upward);
        });
}

// Gives the effort to show for one row of the model menu. Picks are kept per model id, so each row
// shows its own.
std::optional<std::string> modelEffort(const PicksPart& picks, const Model& model) {
    const std::string current = picks.modelId();
    const auto& efforts = picks.effortPicks();
    if (model.id != current) {
        const auto pick = efforts.find(model.id);
        return island::Picks::usableEffort(
            model, pick == efforts.end() ? std::nullopt : std::optional(pick->second));
    }
    // For the current model the effort is worked out against picks.model(), the same source
    // barModel uses, so the row and the bar agree. If there is no such model, the row has no
    // effort.
    const std::optional<Model> inUse = picks.model();
    if (!inUse) return std::nullopt;
    const auto pick = efforts.find(current);
    return island::Picks::usableEffort(*inUse,
                                       pick == efforts.end() ? std::nullopt : std::optional(pick->second));
}

namespace {

// Where each model row's top stands, by model id, so the effort card can sit level with the hovered row.
struct ModelRowTops {
    using Value = std::map<std::string, ui::Anchor>;
    static Value defaultValue() { return {}; }
    // Each row publishes a map with one entry, and merging them gives the positions of all rows.
    // For a repeated id the later entry wins.
    static void reduce(Value& value, Value next) {
        for (auto& [id, anchor] : next) value.insert_or_assign(id, anchor);
    }
};

}  // namespace

// Draws the model list with a second card of efforts beside it for the hovered model. It works
// from the values passed in and reports choices through the actions. The efforts must run parallel
// to the shortlist, with one entry per model, because both are read with the same index.
ui::View ModelMenuView(ModelMenuModel menu, ModelMenuActions actions, std::optional<std::string> hovered) {
    // The component body and the overlay callback can both run after this function returns, so
    // they share ownership of one constant copy.
    const auto shared = std::make_shared<const ModelMenuModel>(std::move(menu));
    return ui::Component([shared, actions = std::move(actions),
                          initial = std::move(hovered)](ui::Context& context) {
        const ModelMenuModel& menu = *shared;
        const ui::State<std::optional<std::string>> hovered = context.state(initial);

        std::vector<ui::View> content{AgentTrackView(menu.agents, menu.harness, actions.pickHarness)
                                          .padding(ui::Edges::bottom, BarStyle::trackGap)};
        for (size_t i = 0; i < menu.shortlist.size(); ++i) {
            const Model& model = menu.shortlist[i];
            const std::string id = model.id;
            content.push_back(ModelRow(model, menu.efforts[i], id == menu.modelId)
                                  .anchorPreference<ModelRowTops>([id](const ui::Anchor& anchor) {
                                      return ModelRowTops::Value{{id, anchor}};
                                  })
                                  .onHover([hovered, id](bool inside) {
                                      // Only entering a row changes the state. Leaving it does not
                                      // clear it, so the effort card stays up while the pointer
                                      // travels from the row to the card.
                                      if (inside) hovered.set(id);
                                  })
                                  .onTapGesture([pick = actions.pickModel, id] { pick(id); })
                                  .id(ui::Identity(id)));
        }
        if (menu.shortlist.empty()) {
            content.push_back(ui::Text("No models")
                                  .foregroundStyle(ui::Color::secondary())
                                  .padding(MenuStyle::emptyPadding));
        }

        const std::optional<std::string> shownId = *hovered;
        return MenuCard(menu::modelWidth, menu.room, ui::Group(std::move(content)))
            .overlayPreferenceValue<ModelRowTops>(
                [shared, actions, shownId](const ModelRowTops::Value& tops, const ui::GeometryProxy& card) {
                    const ModelMenuModel& menu = *shared;
                    if (!shownId) return ui::EmptyView();
                    // The hovered id is looked up again on each build because it may not be in the
                    // current shortlist. In that case, or when the model has no efforts, no card
                    // is shown.
                    size_t at = 0;
                    while (at < menu.shortlist.size() && menu.shortlist[at].id != *shownId) ++at;
                    if (at == menu.shortlist.size() || menu.shortlist[at].efforts.empty())
                        return ui::EmptyView();
                    const Model& model = menu.shortlist[at];
                    const auto top = tops.find(model.id);
                    const double rowTop = top == tops.end() ? 0 : card[top->second].top();
                    // Opening upward, the effort card is limited by the real height of the model
                    // card; opening downward, by the whole room. With a card 200 high and room for
                    // 400, the limit is 200 upward and 400 downward.
                    const double limit = menu.upward ? card.size.height() : menu.room;
                    std::vector<ui::View> rows;
                    for (const std::string& effort : model.efforts) {
                        // Clicking an effort passes the model's id as well, so an effort can be
                        // chosen for a model that isn't the current one.
                        rows.push_back(
                            MenuRow(effortLabel(effort), menu.efforts[at] == effort,
                                    [pick = actions.pickEffort, id = model.id, effort] { pick(id, effort); })
                                .id(ui::Identity(effort)));
                    }
                    return MenuCard(menu::effortWidth, menu.room, ui::Group(std::move(rows)))
                        .offset(menu::effortGap, effortCardTop(limit, int(model.efforts.size()), rowTop))
                        .frame({.maxWidth = ui::infinity,
                                .maxHeight = ui::infinity,
                                .alignment = ui::Alignment::topLeading});
                })
            .onChange<std::string>(menu.harness, [hovered](const std::string&, const std::string&) {
                hovered.set(std::nullopt);
            });
    });
}

// Gathers what ModelMenuView needs from picks and ties its actions back to it. If the picked
// server has no entry in agentsOn, the agent list stays empty.
ui::View ModelMenu(PicksPart& picks, double room, bool upward) {
    PicksPart* c = &picks;
    ModelMenuModel menu;
    const auto& agents = picks.agentsOn();
    if (const auto found = agents.find(picks.pickedServer()); found != agents.end())
        menu.agents = found->second;
    menu.harness = picks.harness();
    menu.shortlist = picks.shortlist();
    // Fills the efforts in shortlist order, which keeps the two lists in step as ModelMenuView
    // requires.
    for (const Model& model : menu.shortlist) menu.efforts.push_back(modelEffort(picks, model));
    menu.modelId = picks.modelId();
    menu.room = room;
    menu.upward = upward;
    return ModelMenuView(std::move(menu),
                         {.pickHarness = [c](std::string harness) { c->setHarness(std::move(harness)); },
                          .pickModel =
                              [c](const std::string& id) {
                                  c->pickModel(id);
                                  closeMenu(*c);
                              },
                          .pickEffort =
                              [c](const std::string& id, const std::string& effort) {
                                  // Selects the model before its effort, so clicking an effort in
                                  // another model's card switches to that model too.
                                  c->pickModel(id);
                                  c->pickEffort(effort, id);
                                  closeMenu(*c);
                              }});
}

// Draws one square button per available agent, with a highlight that slides to the picked one. The
// agents keep the order they were given in.
ui::View AgentTrackView(const std::vector<AgentAvailability>& agents, const std::string& harness,
                        std::function<void(std::string)> pick) {
    std::vector<AgentAvailability> available;
    for (const AgentAvailability& agent : agents) {
        if (agent.available) available.push_back(agent);
    }
    // Counts positions among the available agents only, since only they get a cell. With agents A,
    // B and C, where B is unavailable and C is picked, the index is 1, not 2. It stays 0 if no
    // harness matches.
    int index = 0;
    for (int i = 0; i < int(available.size()); ++i) {
        if (available[size_t(i)].harness == harness) {
            index = i;
            break;
        }
    }
    std::vector<ui::View> buttons;
    for (const AgentAvailability& agent : available) {
        const bool picked = agent.harness == harness;
        buttons.push_back(ui::Button([pick, harness = agent.harness] { pick(harness); },
                                     AgentGlyph(agent.harness)
                                         .font(ui::Font::system(BarStyle::agentSize))
                                         .frame(BarStyle::agentCell, BarStyle::agentCell)
                                         .opacity(picked ? 1 : BarStyle::agentUnpicked)
                                         .contentShape(ui::Rectangle()))
                              .help(text(agent.label))
                              .id(ui::Identity(agent.harness)));
    }
    // The offset is a whole number of cells, which lines up with the buttons only because their
    // stack has no spacing and each is exactly agentCell wide. Tying the animation to the index
    // makes the highlight slide when the pick moves to another cell.
    ui::View highlight = ui::RoundedRectangle(BarStyle::highlightRadius, ui::Corners::continuous)
                             .fill(ui::Color::white(1, BarStyle::highlightFill))
                             .frame(BarStyle::agentCell, BarStyle::agentCell)
                             .offset(index * BarStyle::agentCell, 0)
                             .animation(style::flipEase(), index);
    return ui::HStack({.spacing = 0},
                      {ui::ZStack(ui::Alignment::leading,
                                  {highlight, ui::HStack({.spacing = 0}, std::move(buttons))}),
                       ui::Spacer(0)})
        .padding(BarStyle::trackPadding)
        .background(ui::RoundedRectangle(BarStyle::trackRadius, ui::Corners::continuous)
                        .fill(ui::Color::white(1, BarStyle::trackFill)));
}

// The agent track bound directly to picks, for use outside the model menu. A server with no entry
// gives a track without buttons.
ui::View AgentTrack(PicksPart& picks) {
    PicksPart* c = &picks;
    const auto& agents = picks.agentsOn();
    const auto found = agents.find(picks.pickedServer());
    return AgentTrackView(found == agents.end() ? std::vector<AgentAvailability>{} : found->second,
                          picks.harness(), [c](std::string harness) { c->setHarness(std::move(harness)); });
}

}  // namespace island::views
