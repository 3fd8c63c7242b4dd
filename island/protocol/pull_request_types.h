#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/hashing.h"
#include "island/protocol/reader.h"
#include "island/protocol/writer.h"

namespace island {

// The listing details of a pull request.
struct PrListing {
    std::string title;
    std::string author;
    std::optional<std::string> authorAvatar;
    std::string updatedAt;
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    std::int64_t commentCount = 0;
    bool isCrossRepository = false;
    bool viewerDidAuthor = false;
    bool reviewRequested = false;

    bool operator==(const PrListing&) const = default;
    friend std::size_t hashValue(const PrListing& p) {
        return hashOf(p.title, p.author, p.authorAvatar, p.updatedAt, p.additions, p.deletions,
                      p.commentCount, p.isCrossRepository, p.viewerDidAuthor, p.reviewRequested);
    }
    static PrListing read(const Reader& r);
    void write(Writer& w) const;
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
    std::optional<PrListing> listing;

    bool operator==(const PrMark&) const = default;
    friend std::size_t hashValue(const PrMark& p) {
        return hashOf(p.number, p.headRefName, p.isDraft, p.state, p.checksState, p.url, p.mergeable,
                      p.mergeStateStatus, p.reviewDecision, p.listing);
    }
    static PrMark read(const Reader& r);
    void write(Writer& w) const;
};

// A card about a task's pull request.
struct MergeCard {
    std::string taskId;
    std::string title;
    std::string projectPath;
    std::string branch;
    std::int64_t number = 0;
    std::string url;
    std::optional<std::string> machine;
    std::optional<std::string> repo;

    bool operator==(const MergeCard&) const = default;
    friend std::size_t hashValue(const MergeCard& m) {
        return hashOf(m.taskId, m.title, m.projectPath, m.branch, m.number, m.url, m.machine, m.repo);
    }
    static MergeCard read(const Reader& r);
};

// One issue of an issue card; its number is its identity.
struct IssueCardRow {
    struct Label {
        std::string name;
        std::string color;

        bool operator==(const Label&) const = default;
        friend std::size_t hashValue(const Label& l) { return hashOf(l.name, l.color); }
        static Label read(const Reader& r);
    };

    std::int64_t number = 0;
    std::string title;
    std::string url;
    bool closed = false;
    std::vector<Label> labels;

    std::int64_t id() const { return number; }

    bool operator==(const IssueCardRow&) const = default;
    friend std::size_t hashValue(const IssueCardRow& i) {
        return hashOf(i.number, i.title, i.url, i.closed, i.labels);
    }
    static IssueCardRow read(const Reader& r);
};

// A card that lists issues of a repository.
struct IssueCard {
    std::string repo;
    std::vector<IssueCardRow> issues;

    bool operator==(const IssueCard&) const = default;
    friend std::size_t hashValue(const IssueCard& i) { return hashOf(i.repo, i.issues); }
    static IssueCard read(const Reader& r);
};

}  // namespace island
