#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "island/store/keyed.h"

namespace island {

// The loads that server events start (a server's bots, its bot previews, a project's pull-request marks),
// combined so that their cost follows what there is to load rather than how many events asked: at most one
// load runs per (server, kind, key), and every event that asks while it runs makes one more run after it, once.
// A server may have at most `perServer` of them running at once; a load asked for beyond that is not made
// (the events that flood it also keep the ones running busy).
class FollowUps {
  public:
    enum class Kind { bots, previews, marks, allMarks };
    // Runs one load; `force` is whether any of the events it stands for asked for a forced one.
    using Load = std::function<QCoro::Task<>(bool force)>;

    static constexpr std::size_t perServer = 64;

    // `alive` is the Store's: a load that resumes after the Store went ends there.
    explicit FollowUps(std::shared_ptr<const bool> alive);

    void start(const QUuid& server, Kind kind, std::string key, bool force, Load load);
    // Whether a load of the server runs or waits to run again.
    bool busy(const QUuid& server, Kind kind, const std::string& key) const;
    // Forgets the server's loads: those running end without running again.
    void dropServer(const QUuid& server);

  private:
    using Key = std::tuple<QUuid, Kind, std::string>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    struct Entry {
        long id = 0;
        bool again = false;
        bool force = false;
    };

    // Runs the load, and again while events asked meanwhile; `self` is touched only while `alive` holds.
    static QCoro::Task<> run(FollowUps* self, std::shared_ptr<const bool> alive, Key key, long id, bool force,
                             Load load);
    void erase(std::unordered_map<Key, Entry, KeyHash>::iterator entry);

    std::shared_ptr<const bool> alive_;
    // Looked up once per event of a flood: hashed, and counted per server as entries come and go, so neither
    // the lookup nor the bound walks what is running.
    std::unordered_map<Key, Entry, KeyHash> entries_;
    ServerMap<std::size_t> running_;
    long nextId_ = 0;
};

}  // namespace island
