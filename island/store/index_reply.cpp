#include "island/store/index_reply.h"

#include <QThreadPool>
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "island/protocol/fields.h"
#include "island/protocol/vorn_error.h"

namespace island {

namespace {

bool flagged(const std::optional<bool>& flag) {
    return flag.value_or(false);
}

}  // namespace

void layStatus(const SessionMap<StatusEvent>& statuses, const SessionKey& key, SessionItem& item) {
    auto heard = statuses.find(key);
    if (heard != statuses.end() && heard->second.modified && !(*heard->second.modified < item.modified)) {
        item.status = heard->second.status;
        item.modified = *heard->second.modified;
    }
}

namespace {

// The server's statuses that carry their time and its deleted ids.
void takeHeard(HeldSessions& held, const SessionMap<StatusEvent>& statuses, const SessionSet& deleted) {
    // Only a status that carries its time is ever laid over a listed item; the others need no copy (a server
    // may send thousands of them, for sessions it does not list).
    for (const auto& [key, status] : statuses) {
        if (key.server == held.server && status.modified) held.statuses.emplace(key, status);
    }
    for (const auto& key : deleted) {
        if (key.server == held.server) held.deleted.insert(key);
    }
}

// Past this many entries come and gone since the last comparison (and a quarter of the index), the lookup
// is made afresh rather than the entries taken out kept for it.
constexpr std::size_t trackedMost = 4096;

}  // namespace

HeldSessions heldSessions(const SessionMap<SessionItem>& entries, const QUuid& server,
                          const SessionMap<StatusEvent>& statuses, const SessionSet& deleted) {
    HeldSessions held;
    held.server = server;
    held.entries.reserve(entries.size());
    for (const auto& entry : entries) held.entries.push_back(&entry);
    takeHeard(held, statuses, deleted);
    return held;
}

const char HeldIds::goneMark = 0;

namespace {
uint32_t idHash(std::string_view id) {
    return uint32_t(std::hash<std::string_view>{}(id));
}
}  // namespace

HeldIds::Slot* HeldIds::findHashed(std::string_view id, uint32_t hash) {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (!slot.entry) return nullptr;
        if (slot.entry != gone() && slot.hash == hash && std::string_view(slot.entry->first.id) == id)
            return &slot;
    }
}

HeldIds::Slot* HeldIds::find(std::string_view id) {
    return findHashed(id, idHash(id));
}

void HeldIds::put(const HeldEntry* entry) {
    const std::string_view id = entry->first.id;
    const uint32_t hash = idHash(id);
    if (Slot* held = findHashed(id, hash)) {
        // The last read's place for the entry it replaces is the new one's, found alike with nothing yet.
        if (Listed* listed = lastListing(*held)) *listed = Listed{entry, listed->slot};
        held->entry = entry;
        held->listedIn = 0;
        return;
    }
    if (2 * (used_ + 1) > slots_.size()) grow(count_ + 1);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].entry && slots_[at].entry != gone()) at = (at + 1) & mask;
    if (!slots_[at].entry) ++used_;
    slots_[at] = Slot{.entry = entry, .hash = hash};
    ++count_;
}

void HeldIds::remove(const SessionKey& key) {
    Slot* held = find(key.id);
    if (!held || &held->entry->first != &key) return;
    if (Listed* listed = lastListing(*held)) *listed = Listed{nullptr, 0};
    held->entry = gone();
    --count_;
}

void HeldIds::reset(const std::vector<const HeldEntry*>& entries) {
    slots_.clear();
    order_.clear();
    count_ = 0;
    used_ = 0;
    grow(entries.size());
    for (const HeldEntry* entry : entries) put(entry);
}

void HeldIds::grow(std::size_t least) {
    order_.clear();
    std::size_t size = 16;
    while (size < 2 * least + 2) size *= 2;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    count_ = 0;
    used_ = 0;
    const std::size_t mask = size - 1;
    for (const Slot& slot : old) {
        if (!slot.entry || slot.entry == gone()) continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].entry) at = (at + 1) & mask;
        slots_[at] = slot;
        ++count_;
        ++used_;
    }
}

void HeldIds::beginRead() {
    ++reads;
    next_.clear();
    next_.reserve(order_.size());
    cursor_ = 0;
}

const HeldEntry* HeldIds::nextAlike(std::uint64_t print) const {
    if (print == 0 || cursor_ >= order_.size()) return nullptr;
    const Listed& last = order_[cursor_];
    // Listed already in this read: the later listing counts, and is read in full.
    if (last.print != print || slots_[last.slot].listedIn == reads) return nullptr;
    return last.entry;
}

void HeldIds::takeAlike() {
    const Listed& last = order_[cursor_];
    Slot& slot = slots_[last.slot];
    slot.listedIn = reads;
    slot.listedAt = uint32_t(next_.size());
    next_.push_back(last);
    listedTwice_ = false;
    ++cursor_;
    // The slots lie scattered: the one a few places on is fetched while these are read.
    constexpr std::size_t ahead = 8;
    if (cursor_ + ahead < order_.size()) __builtin_prefetch(&slots_[order_[cursor_ + ahead].slot], 1);
}

void HeldIds::alike(std::uint64_t print) {
    if (!listedTwice_) next_.back().print = print;
}

HeldIds::Listed* HeldIds::lastListing(const Slot& slot) {
    if (slot.listedAt >= order_.size() || order_[slot.listedAt].entry != slot.entry) return nullptr;
    return &order_[slot.listedAt];
}

void HeldIds::changed(const HeldEntry* entry) {
    if (order_.empty()) return;
    const Slot* slot = find(entry->first.id);
    if (!slot || slot->entry != entry) return;
    if (Listed* listed = lastListing(*slot)) listed->print = 0;
}

void HeldIds::forgetPrints() {
    for (Listed& listed : order_) listed.print = 0;
}

const HeldEntry* HeldIds::listed(std::string_view id) {
    std::size_t at;
    const HeldEntry* entry;
    if (cursor_ < order_.size() && order_[cursor_].entry &&
        std::string_view(order_[cursor_].entry->first.id) == id) {
        // Found without probing the table, whose slots lie scattered (its slot is still marked).
        at = order_[cursor_].slot;
        entry = order_[cursor_].entry;
        ++cursor_;
    } else {
        Slot* found = find(id);
        if (!found) return nullptr;
        at = std::size_t(found - slots_.data());
        entry = found->entry;
        // Where the last read listed it tells where to look next; a slot it did not list holds a stale
        // place, which costs at most one comparison of ids.
        cursor_ = std::size_t(found->listedAt) + 1;
    }
    Slot& slot = slots_[at];
    listedTwice_ = slot.listedIn == reads;
    // Only the later listing of an entry listed twice stays in the order (so that each entry is listed
    // once there, where its slot says), and without a fingerprint: which counts depends on both.
    if (listedTwice_) next_[slot.listedAt] = Listed{nullptr, 0};
    slot.listedIn = reads;
    slot.listedAt = uint32_t(next_.size());
    next_.push_back(Listed{entry, uint32_t(at)});
    if (cursor_ < order_.size()) __builtin_prefetch(order_[cursor_].entry);
    return entry;
}

void HeldIds::endRead() {
    order_.swap(next_);
    next_.clear();
}

void HeldIds::abandonRead() {
    order_.clear();
    next_.clear();
}

void HeldTracker::added(const HeldEntry& entry) {
    if (!ids_) return;
    added_.push_back(&entry);
    if (tooMany()) reset();
}

void HeldTracker::removed(SessionMap<SessionItem>::node_type entry) {
    if (!ids_) return;  // no lookup holds it: freed here
    removed_.push_back(std::move(entry));
    if (tooMany()) reset();
}

void HeldTracker::changed(const HeldEntry& entry) {
    if (!ids_ || changedMany_) return;
    changed_.push_back(&entry);
    // Status events may change thousands between two reads: past this many, every fingerprint goes.
    if (changed_.size() > trackedMost) {
        changed_.clear();
        changedMany_ = true;
    }
}

bool HeldTracker::tooMany() const {
    const std::size_t changed = added_.size() + removed_.size();
    return changed > trackedMost && changed > ids_->size() / 4;
}

void HeldTracker::reset() {
    ids_.reset();
    added_.clear();
    changed_.clear();
    changedMany_ = false;
    // Tens of thousands of entries take the main thread milliseconds to free.
    if (!removed_.empty()) {
        auto rest = std::make_shared<std::vector<SessionMap<SessionItem>::node_type>>(std::move(removed_));
        QThreadPool::globalInstance()->start([rest] { rest->clear(); });
    }
    removed_.clear();
}

HeldSessions HeldTracker::handOut(const SessionMap<SessionItem>& entries, const QUuid& server,
                                  const SessionMap<StatusEvent>& statuses, const SessionSet& deleted) {
    if (!ids_) {
        HeldSessions held = heldSessions(entries, server, statuses, deleted);
        ids_ = held.ids;
        return held;
    }
    HeldSessions held;
    held.server = server;
    held.ids = ids_;
    held.whole = false;
    held.added = std::exchange(added_, {});
    held.removed = std::exchange(removed_, {});
    held.changed = std::exchange(changed_, {});
    held.changedMany = std::exchange(changedMany_, false);
    takeHeard(held, statuses, deleted);
    return held;
}

namespace {

// Brings the kept lookup up to date with what came and went since (on the worker).
void bringUpToDate(const HeldSessions& held) {
    HeldIds& ids = *held.ids;
    if (held.whole) {
        ids.reset(held.entries);
        return;
    }
    // First, while the entries changed are where the last read left them.
    if (held.changedMany) {
        ids.forgetPrints();
    } else {
        for (const HeldEntry* entry : held.changed) ids.changed(entry);
    }
    for (const HeldEntry* entry : held.added) ids.put(entry);
    // An entry taken out leaves the lookup unless another took its place since.
    for (const auto& gone : held.removed) ids.remove(gone.key());
}

}  // namespace

namespace {

template <HasFields T>
bool readsAs(const Reader& object, const T& held);

// Whether a JSON value reads as exactly `held` by the wire rules, without building anything. Whatever does
// not match (a wrong type included) is read in full, which fails where a read of it fails.
template <typename T>
bool readsAs(const Value& value, const T& held) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, SharedText>) {
        return value.kind() == JSON::Kind::string && value.toStringView() == std::string_view(held);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value.kind() == JSON::Kind::boolean && value.toBool() == held;
    } else if constexpr (HasFields<T>) {
        return value.kind() == JSON::Kind::object && readsAs(Reader(value), held);
    } else {
        if (value.isNull()) return false;
        try {
            return readValue<T>(value) == held;
        } catch (const DecodeError&) {
            return false;
        }
    }
}

// The same for an entry of an object, whose text or flag is at hand.
template <typename T>
bool readsAs(const ValueMember& found, const T& held) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, SharedText>) {
        return found.kind == JSON::Kind::string && found.text() == std::string_view(held);
    } else if constexpr (std::is_same_v<T, bool>) {
        return found.kind == JSON::Kind::boolean && found.flag == held;
    } else if constexpr (std::is_same_v<T, Stamp>) {
        return found.kind == JSON::Kind::string && Stamp(found.text()) == held;
    } else {
        return readsAs(found.value, held);
    }
}

// Whether one field of `held` reads as the object's entry for its key (`found`, null when the key is
// absent). A null reads as no value, and a value held as no null.
template <HasFields T, std::size_t I>
bool fieldReadsAs(const ValueMember* found, const T& held) {
    const auto& member = std::get<I>(T::fields()).of(held);
    using Member = std::remove_cvref_t<decltype(member)>;
    if constexpr (detail::WireOptional<Member>::value) {
        if (!member) return !found || found->kind == JSON::Kind::null;
        return found && readsAs(*found, *member);
    } else {
        return found && readsAs(*found, member);
    }
}

template <HasFields T, std::size_t... I>
bool fieldAtReadsAs(std::size_t at, const ValueMember* found, const T& held, std::index_sequence<I...>) {
    bool alike = true;
    (void)((at == I && (alike = fieldReadsAs<T, I>(found, held), true)) || ...);
    return alike;
}

// Room for the entries of an object read as T: an object with many more keys than T reads is read in full.
template <HasFields T>
constexpr std::size_t entryRoom = 2 * std::tuple_size_v<decltype(T::fields())> + 8;

// Whether an object reads as `held`, given its first entries (`members`, as many as there is room for) and
// how many it has (`listed`).
template <HasFields T>
bool entriesReadAs(const Value& object, const ValueMember* members, std::size_t listed, const T& held) {
    constexpr std::size_t count = std::tuple_size_v<decltype(T::fields())>;
    constexpr auto fieldsInOrder = std::make_index_sequence<count>{};
    constexpr auto keys =
        std::apply([](const auto&... fields) { return std::array<std::string_view, count>{fields.key...}; },
                   T::fields());
    if (listed > entryRoom<T>) {
        try {
            return readValue<T>(object) == held;
        } catch (const DecodeError&) {
            return false;
        }
    }
    // A server writes every object of a list with its keys in one order, so each key is looked for first as
    // the field that followed the one before it in the last object read on this thread (at first, in the
    // order of the fields). Only the first of a repeated key counts, as a read finds it.
    thread_local std::array<std::size_t, count + 1> follows = [] {
        std::array<std::size_t, count + 1> first{};
        for (std::size_t at = 0; at < count; ++at) first[at] = at + 1;
        first[count] = 0;  // the first field, after none
        return first;
    }();
    std::array<bool, count> seen{};
    std::size_t before = count;
    for (std::size_t entry = 0; entry < listed; ++entry) {
        const ValueMember& found = members[entry];
        std::size_t at = follows[before];
        if (at >= count || keys[at] != found.key()) {
            at = std::size_t(std::find(keys.begin(), keys.end(), found.key()) - keys.begin());
            if (at == count) continue;  // a key it does not read
            follows[before] = at;
        }
        if (seen[at]) continue;  // read already
        seen[at] = true;
        before = at;
        if (!fieldAtReadsAs(at, &found, held, fieldsInOrder)) return false;
    }
    for (std::size_t at = 0; at < count; ++at) {
        if (!seen[at] && !fieldAtReadsAs(at, nullptr, held, fieldsInOrder)) return false;
    }
    return true;
}

template <HasFields T>
bool readsAs(const Reader& object, const T& held) {
    std::array<ValueMember, entryRoom<T>> members;  // left unset: `members` fills what it answers
    const std::size_t listed = object.value().members(members.data(), members.size());
    return entriesReadAs(object.value(), members.data(), listed, held);
}

// Whether laying the heard status over the held item leaves it as it is.
bool laidAlready(const SessionMap<StatusEvent>& statuses, const SessionKeyView& key,
                 const SessionItem& item) {
    if (statuses.empty()) return true;
    auto heard = statuses.find(key);
    if (heard == statuses.end() || !heard->second.modified || *heard->second.modified < item.modified)
        return true;
    return item.status == heard->second.status && item.modified == *heard->second.modified;
}

// The folders of the sessions a reply brings, each text held once: a server's sessions share a few dozen
// folders, and a folder's text would otherwise be held twice by each of them (its `cwd` and `projectPath`).
class SharedFolders {
  public:
    // Makes the item's folders share the texts of the held item or of an item read before.
    void share(SessionItem& item, const SessionItem* held) {
        share(item.cwd, held);
        share(item.projectPath, held);
    }

  private:
    void share(SharedText& text, const SessionItem* held) {
        if (text.empty()) return;
        if (held && text == held->projectPath) {
            text = held->projectPath;
        } else if (held && text == held->cwd) {
            text = held->cwd;
        }
        auto [at, added] = known_.try_emplace(std::string_view(text.str()), text);
        if (!added) text = at->second;
    }

    // Keyed by the text each value holds.
    std::unordered_map<std::string_view, SharedText> known_;
};

}  // namespace

IndexChanges compareIndex(QByteArray frame, const HeldSessions& held) {
    bringUpToDate(held);
    HeldIds& ids = *held.ids;
    ids.beginRead();
    const uint64_t read = ids.reads;
    IndexChanges changes;
    auto& fresh = changes.fresh;
    SharedFolders folders;
    // A server's first index holds nothing to know alike.
    const bool printing = ids.size() > 0;
    // An entry that a heard status would change when laid over it is read in full (a few, where looking
    // for each listed session among the statuses would cost every one of them).
    if (printing) {
        for (const auto& [key, status] : held.statuses) {
            const HeldIds::Slot* slot = ids.find(key.id);
            if (slot && !laidAlready(held.statuses, SessionKeyView{key.server, key.id}, slot->entry->second))
                ids.changed(slot->entry);
        }
    }

    auto readItem = [&](const Value& element) {
        // An object the last read found alike with its entry at this place, unchanged since, is read no
        // further, nor is its entry.
        const std::uint64_t print = printing ? element.fingerprint() : 0;
        if (ids.nextAlike(print)) {
            ids.takeAlike();
            return;
        }
        const Reader object(element);
        // The item's entries are walked once, for its id and for the comparison (left unset: `members`
        // fills what it answers).
        std::array<ValueMember, entryRoom<SessionItem>> members;
        const std::size_t listed = element.members(members.data(), members.size());
        std::optional<std::string_view> id;
        if (listed <= members.size()) {
            for (std::size_t at = 0; at < listed; ++at) {
                if (members[at].key() != "sessionId") continue;
                if (members[at].kind == JSON::Kind::string) id = members[at].text();
                break;
            }
        } else if (auto found = object.find("sessionId"); found && found->kind() == JSON::Kind::string) {
            id = found->toStringView();
        }
        const HeldEntry* was = nullptr;
        if (id) {
            if ((was = ids.listed(*id))) {
                const SessionKeyView key{held.server, was->first.id};
                if (laidAlready(held.statuses, key, was->second) &&
                    entriesReadAs(element, members.data(), listed, was->second)) {
                    ids.alike(print);
                    if (!fresh.empty()) fresh.erase(SessionKey{held.server, was->first.id});
                    return;
                }
            }
        }
        SessionItem item = SessionItem::read(object);
        if (!usableSessionId(item.sessionId)) return;
        SessionKey key{held.server, item.sessionId};
        if (!held.deleted.empty() && held.deleted.contains(key)) return;
        if (!held.statuses.empty()) layStatus(held.statuses, key, item);
        folders.share(item, was ? &was->second : nullptr);
        if (was && item == was->second) {
            fresh.erase(key);
            return;
        }
        fresh.insert_or_assign(std::move(key), std::move(item));
    };
    auto readReply = [&](const Value& root) {
        const Reader reply(root);
        if (std::optional<Value> err = reply.find("err"); err && !err->isNull())
            throw VornError(err->toJSON().message());
        const std::optional<Value> list = reply.find("ok");
        if (!list) throwMissing("ok");
        try {
            std::size_t at = 0;
            list->forEachElement([&](const Value& element) {
                try {
                    readItem(element);
                } catch (DecodeError& error) {
                    error.insideIndex(at);
                    throw;
                }
                ++at;
            });
        } catch (DecodeError& error) {
            error.insideKey("ok");
            throw;
        }
    };
    const char* data = frame.constData();
    const std::size_t size = std::size_t(frame.size());
    try {
        detail::withParsed(
            data, size, detail::hasPadding(frame), &readReply,
            [](void* read, const Value& root) { (*static_cast<decltype(readReply)*>(read))(root); }, &frame);
    } catch (...) {
        ids.abandonRead();
        throw;
    }
    ids.endRead();

    ids.forEach([&](const HeldIds::Slot& slot) {
        const auto& [key, item] = *slot.entry;
        if (slot.listedIn != read && !flagged(item.archived)) changes.gone.push_back(key);
    });
    return changes;
}

bool applyIndexChanges(SessionMap<SessionItem>& items, IndexChanges& changes, const SessionSet& touched,
                       const SessionSet& deleted,
                       const std::function<void(const SessionKey&, SessionItem&)>& adjust,
                       HeldTracker* tracker) {
    auto& fresh = changes.fresh;
    SessionMap<SessionItem> kept;  // replied entries that give way to what events told
    for (const auto& key : touched) {
        auto entry = fresh.find(key);
        if (entry == fresh.end()) continue;
        if (items.contains(key) || deleted.contains(key)) {
            kept.insert(fresh.extract(entry));
        } else {
            adjust(key, entry->second);
        }
    }
    bool changed = false;
    for (const auto& key : changes.gone) {
        if (touched.contains(key)) continue;
        auto held = items.find(key);
        if (held == items.end() || flagged(held->second.archived)) continue;
        if (tracker) {
            tracker->removed(items.extract(held));
        } else {
            items.erase(held);
        }
        changed = true;
    }
    if (fresh.empty()) {
        fresh = std::move(kept);
        return changed;
    }
    if (items.empty()) {
        // The server's first index: its whole map changes hands.
        items.swap(fresh);
        if (tracker) tracker->reset();
        fresh = std::move(kept);
        return true;
    }
    items.reserve(items.size() + fresh.size());
    // Merging moves the new entries' nodes into the index whole: they stay where they are.
    if (tracker) {
        for (const auto& entry : fresh) {
            if (!items.contains(entry.first)) tracker->added(entry);
        }
    }
    items.merge(fresh);
    // What the merge left are sessions the index holds that the reply changed. Changed in place, untold: the
    // read found them unlike their entries, so it kept no fingerprint for them.
    for (auto& [key, item] : fresh) std::swap(items.find(key)->second, item);
    fresh.merge(kept);
    return true;
}

void freeInBackground(SessionMap<SessionItem> rest) {
    if (rest.empty()) return;
    // The pool takes only copyable work; the entries are freed by the clear, on the worker.
    auto held = std::make_shared<SessionMap<SessionItem>>(std::move(rest));
    QThreadPool::globalInstance()->start([held] { held->clear(); });
}

}  // namespace island
