/*
 * Holds the pull-request and issue values that arrive as JSON, as plain aggregates with value
 * equality and hashing. Each struct pairs its wire keys with its members once, in fields(), and
 * the comparing, hashing, reading and writing helpers are all handed that type's list. A new
 * member therefore needs an entry there as well as its declaration. Marks nest a listing, and
 * issue cards nest rows that nest labels, so an operation on the outer value reaches the inner
 * ones through their own operators and read functions.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "island/protocol/fields.h"

namespace island {

// The listing details of a pull request.
struct PrListing {
    std::string title;
    std::string author;
    // Empty when the key is missing or null; the other listing members are required on the wire.
    std::optional<std::string> authorAvatar;
    // Kept as text and not parsed into a time, so two spellings of the same instant count as
    // different values.
    std::string updatedAt;
    // The counts must be whole numbers on the wire: 10 reads, 1.5 fails the listing. The zeros are
    // for values built in code and do not stand in for a missing key.
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    std::int64_t commentCount = 0;
    bool isCrossRepository = false;
    bool viewerDidAuthor = false;
    bool reviewRequested = false;

    // Needs no object, since it pairs each key with a pointer to member; a helper applies that
    // pointer to whichever listing it is given.
    static constexpr auto fields() {
        using P = PrListing;
        return std::tuple{
            field("title", &P::title),
            field("author", &P::author),
            field("authorAvatar", &P::authorAvatar),
            field("updatedAt", &P::updatedAt),
            field("additions", &P::additions),
            field("deletions", &P::deletions),
            field("commentCount", &P::commentCount),
            field("isCrossRepository", &P::isCrossRepository),
            field("viewerDidAuthor", &P::viewerDidAuthor),
            field("reviewRequested", &P::reviewRequested),
        };
    }
    friend bool operator==(const PrListing& a, const PrListing& b) { return fieldsEqual(a, b); }
    // Must cover no member that equality ignores, or equal listings could hash apart and be stored
    // twice in a hash set. Taking both from fields() keeps them in step.
    friend std::size_t hashValue(const PrListing& p) { return fieldsHash(p); }
    static PrListing read(const Reader& r) { return readFields<PrListing>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
};

// The pull-request state of one branch. Values other than the few the island draws are carried as sent.
struct PrMark {
    std::int64_t number = 0;
    std::string headRefName;
    bool isDraft = false;
    std::string state;        // "OPEN", "MERGED", ...
    std::string checksState;  // "FAILING", "RUNNING", ...
    std::optional<std::string> url;
    std::optional<std::string> mergeable;
    std::optional<std::string> mergeStateStatus;
    std::optional<std::string> reviewDecision;
    // A mark without a listing differs from one with it, even when all the other members agree.
    std::optional<PrListing> listing;

    static constexpr auto fields() {
        using P = PrMark;
        return std::tuple{
            field("number", &P::number),
            field("headRefName", &P::headRefName),
            field("isDraft", &P::isDraft),
            field("state", &P::state),
            field("checksState", &P::checksState),
            field("url", &P::url),
            field("mergeable", &P::mergeable),
            field("mergeStateStatus", &P::mergeStateStatus),
            field("reviewDecision", &P::reviewDecision),
            field("listing", &P::listing),
        };
    }
    friend bool operator==(const PrMark& a, const PrMark& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const PrMark& p) { return fieldsHash(p); }
    static PrMark read(const Reader& r) { return readFields<PrMark>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
};

// A card about a task's pull request.
struct MergeCard {
    // The order of the members matters to callers that fill a card by position, as in
    // MergeCard{"s", "T", "/p", "b", 3, "u"}: swapping two strings here would still compile and
    // mix up their values.
    std::string taskId;
    std::string title;
    std::string projectPath;
    std::string branch;
    std::int64_t number = 0;
    std::string url;
    std::optional<std::string> machine;
    std::optional<std::string> repo;

    static constexpr auto fields() {
        using M = MergeCard;
        return std::tuple{
            field("taskId", &M::taskId),   field("title", &M::title),   field("projectPath", &M::projectPath),
            field("branch", &M::branch),   field("number", &M::number), field("url", &M::url),
            field("machine", &M::machine), field("repo", &M::repo),
        };
    }
    friend bool operator==(const MergeCard& a, const MergeCard& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const MergeCard& m) { return fieldsHash(m); }
    static MergeCard read(const Reader& r) { return readFields<MergeCard>(r); }
};

// One issue of an issue card; its number is its identity.
struct IssueCardRow {
    struct Label {
        std::string name;
        // Carried as text, such as "d73a4a", with no check here that it is a colour.
        std::string color;

        static constexpr auto fields() {
            return std::tuple{field("name", &Label::name), field("color", &Label::color)};
        }
        friend bool operator==(const Label& a, const Label& b) { return fieldsEqual(a, b); }
        friend std::size_t hashValue(const Label& l) { return fieldsHash(l); }
        static Label read(const Reader& r) { return readFields<Label>(r); }
    };

    std::int64_t number = 0;
    std::string title;
    std::string url;
    bool closed = false;
    std::vector<Label> labels;

    // Stays the same while the rest of the row changes: issue 7 with a new title keeps the id 7,
    // yet == tells the two rows apart. Numbers are given out per repository, so an id alone does
    // not identify an issue across cards.
    std::int64_t id() const { return number; }

    static constexpr auto fields() {
        using I = IssueCardRow;
        return std::tuple{field("number", &I::number), field("title", &I::title), field("url", &I::url),
                          field("closed", &I::closed), field("labels", &I::labels)};
    }
    friend bool operator==(const IssueCardRow& a, const IssueCardRow& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const IssueCardRow& i) { return fieldsHash(i); }
    static IssueCardRow read(const Reader& r) { return readFields<IssueCardRow>(r); }
};

// A card that lists issues of a repository.
struct IssueCard {
    std::string repo;
    // Not lenient: one row that cannot be read fails the whole card.
    std::vector<IssueCardRow> issues;

    static constexpr auto fields() {
        return std::tuple{field("repo", &IssueCard::repo), field("issues", &IssueCard::issues)};
    }
    friend bool operator==(const IssueCard& a, const IssueCard& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const IssueCard& i) { return fieldsHash(i); }
    static IssueCard read(const Reader& r) { return readFields<IssueCard>(r); }
};

}  // namespace island
