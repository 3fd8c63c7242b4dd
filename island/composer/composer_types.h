#pragma once

#include <QUuid>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/boat_alert.h"
#include "island/protocol/hashing.h"
#include "island/protocol/json.h"
#include "island/protocol/keys.h"
#include "island/protocol/pick_types.h"
#include "island/protocol/reader.h"

namespace island {

// One piece of the message being composed: typed text, dictated text (`said`), an attached file, or a
// screenshot still being taken (`pending`, no file yet). Lists of rows are keyed by `id`.
struct Row {
    QUuid id;
    std::string text;
    bool said = false;
    std::optional<std::string> file;
    bool pending = false;

    bool operator==(const Row&) const = default;
    friend std::size_t hashValue(const Row& r) {
        return hashOf(qHash(r.id), r.text, r.said, r.file, r.pending);
    }

    static Row typed(std::string text) {
        return {QUuid::createUuid(), std::move(text), false, std::nullopt, false};
    }
    static Row dictated(std::string text) {
        return {QUuid::createUuid(), std::move(text), true, std::nullopt, false};
    }
    static Row reserved() { return {QUuid::createUuid(), {}, false, std::nullopt, true}; }
};

// Where the composed message goes: an existing session, or a new one set up with the new-session picks.
struct Target {
    std::optional<SessionKey> session;  // none: a new session

    static Target newSession() { return {}; }
    static Target of(SessionKey key) { return {std::move(key)}; }
    bool isNew() const { return !session.has_value(); }

    bool operator==(const Target&) const = default;
    friend std::size_t hashValue(const Target& t) {
        return t.session ? hashOf(0, hashValue(*t.session)) : hashOf(1);
    }
};

// The state of dictation: the Composer holds it, the orbs draw it, the shell, the views and the
// annotation overlay read it.
enum class Dictation {
    idle,          // nothing in progress
    starting,      // asked the server to record, waiting for its answer
    recording,     // the server records; the voice part's level carries the microphone level
    transcribing,  // recording stopped, the server is turning it into words
};

// The size of the input area, stored as "compact" or "expanded".
enum class InputMode { compact, expanded };
std::optional<InputMode> inputMode(const std::string& raw);  // only the exact raw values
const char* rawValue(InputMode mode);

// Where the island sits, stored as "notch" or "bottom".
enum class Placement { notch, bottom };
std::optional<Placement> placement(const std::string& raw);
const char* rawValue(Placement placement);

// The open drop-down of the new-session bar.
enum class MenuID { model, project, machine, stance };

// Which text field of the island card has the keyboard focus.
enum class Field { input, search };

// One project on one machine: the pick for a new session.
struct Checkout {
    QUuid server;
    Project project;

    // The server's id in upper case, a blank, and the path as it stands.
    std::string id() const;
    bool operator==(const Checkout&) const = default;
    friend std::size_t hashValue(const Checkout& c) { return hashOf(qHash(c.server), hashValue(c.project)); }
};

// The open image viewer.
struct Viewing {
    std::vector<ImageRef> images;
    int index = 0;
    bool operator==(const Viewing&) const = default;
};

// One server that the desktop app links the island to (an element of the `island_links` reply); every key is
// required text.
struct LinkRecord {
    std::string id;
    std::string name;
    std::string url;
    std::string token;
    bool operator==(const LinkRecord&) const = default;
    static LinkRecord read(const Reader& r);
};

// The desktop app's refusal to start dictation; `start_transcription` answers null when it started.
struct Refusal {
    std::string kind;  // "needsModel", or anything else: the microphone may not be used
    bool operator==(const Refusal&) const = default;
    static Refusal read(const Reader& r);
};

// What came of a transcription (`stop_transcription`, `retry_transcription`, `cut_transcription`).
struct Outcome {
    std::string kind;           // "text", "empty", "needsModel", "noAudio", or a failure
    std::optional<JSON> value;  // the words for "text"; for failures an object with "message" and "audioPath"
    bool operator==(const Outcome&) const = default;
    static Outcome read(const Reader& r);

    // The text under `key` when `value` is an object holding text there.
    std::optional<std::string> text(const std::string& key) const;
};

// An ask card: a session and one of its pending permission or question events.
struct Ask {
    SessionKey key;
    AgentEvent event;
    bool operator==(const Ask&) const = default;
};

// The request id of a permission request or of questions; nothing for any other event.
const std::string* requestId(const AgentEvent& event);

// The last failed extension of a boat: the alert's server and why it failed.
struct BoatRefusal {
    std::string server;
    std::string why;
    bool operator==(const BoatRefusal&) const = default;
};

// Whether two alerts are the same warning: the same machine, name and stop time, the times compared as
// instants so one time written two ways ("...:00Z", "...:00.000+00:00") is one time.
bool sameAlert(const BoatAlert& a, const BoatAlert& b);

// A lost cut: the kept audio of a cut whose transcription failed, and the row its words belong before.
struct LostCut {
    std::string path;
    QUuid before;
};

// The element after `current`, wrapping; the first when `current` is none or absent.
template <typename T>
std::optional<T> cycleAfter(const std::vector<T>& list, const std::optional<T>& current) {
    if (list.empty()) return std::nullopt;
    std::size_t next = 0;
    if (current) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == *current) {
                next = (i + 1) % list.size();
                break;
            }
        }
    }
    return list[next];
}

}  // namespace island
