/*
 * Turns decoded JSON objects into pull-request marks, listings and cards, and writes listings and
 * marks back out under the same keys. Each read draws on one Reader and returns a whole value or
 * throws: a required key that is missing or of the wrong kind ends the read, while an optional one
 * may be absent or null. Nested values follow the same rules, so a fault inside a listing, row or
 * label fails the value around it.
 */
#include "island/protocol/pull_request_types.h"

namespace island {

PrListing PrListing::read(const Reader& r) {
    // Designated initializers must follow the order in which the members are declared, and they
    // are evaluated in that order: with both title and author missing, the error is about title.
    return {
        .title = r.required<std::string>("title"),
        .author = r.required<std::string>("author"),
        .authorAvatar = r.optional<std::string>("authorAvatar"),
        .updatedAt = r.required<std::string>("updatedAt"),
        .additions = r.required<std::int64_t>("additions"),
        .deletions = r.required<std::int64_t>("deletions"),
        .commentCount = r.required<std::int64_t>("commentCount"),
        .isCrossRepository = r.required<bool>("isCrossRepository"),
        .viewerDidAuthor = r.required<bool>("viewerDidAuthor"),
        .reviewRequested = r.required<bool>("reviewRequested"),
    };
}

// An absent authorAvatar leaves no key behind, but a count of 0 or a false flag is still written,
// since reading the listing back requires those keys.
void PrListing::write(Writer& w) const {
    w.field("title", title);
    w.field("author", author);
    w.field("authorAvatar", authorAvatar);
    w.field("updatedAt", updatedAt);
    w.field("additions", additions);
    w.field("deletions", deletions);
    w.field("commentCount", commentCount);
    w.field("isCrossRepository", isCrossRepository);
    w.field("viewerDidAuthor", viewerDidAuthor);
    w.field("reviewRequested", reviewRequested);
}

PrMark PrMark::read(const Reader& r) {
    // The two states stay plain text, so "CLOSED" reads as well as "OPEN". A mark may lack its
    // listing, but one that is present and has no title fails the mark.
    return {
        .number = r.required<std::int64_t>("number"),
        .headRefName = r.required<std::string>("headRefName"),
        .isDraft = r.required<bool>("isDraft"),
        .state = r.required<std::string>("state"),
        .checksState = r.required<std::string>("checksState"),
        .url = r.optional<std::string>("url"),
        .mergeable = r.optional<std::string>("mergeable"),
        .mergeStateStatus = r.optional<std::string>("mergeStateStatus"),
        .reviewDecision = r.optional<std::string>("reviewDecision"),
        .listing = r.optional<PrListing>("listing"),
    };
}

// Each key must match the one in read: a required key renamed only here would make a written mark
// unreadable.
void PrMark::write(Writer& w) const {
    w.field("number", number);
    w.field("headRefName", headRefName);
    w.field("isDraft", isDraft);
    w.field("state", state);
    w.field("checksState", checksState);
    w.field("url", url);
    w.field("mergeable", mergeable);
    w.field("mergeStateStatus", mergeStateStatus);
    w.field("reviewDecision", reviewDecision);
    w.field("listing", listing);
}

MergeCard MergeCard::read(const Reader& r) {
    return {
        .taskId = r.required<std::string>("taskId"),
        .title = r.required<std::string>("title"),
        .projectPath = r.required<std::string>("projectPath"),
        .branch = r.required<std::string>("branch"),
        .number = r.required<std::int64_t>("number"),
        .url = r.required<std::string>("url"),
        .machine = r.optional<std::string>("machine"),
        .repo = r.optional<std::string>("repo"),
    };
}

IssueCardRow::Label IssueCardRow::Label::read(const Reader& r) {
    return {
        .name = r.required<std::string>("name"),
        .color = r.required<std::string>("color"),
    };
}

IssueCardRow IssueCardRow::read(const Reader& r) {
    // An empty labels list gives a row without labels; a missing labels key fails the row.
    return {
        .number = r.required<std::int64_t>("number"),
        .title = r.required<std::string>("title"),
        .url = r.required<std::string>("url"),
        .closed = r.required<bool>("closed"),
        .labels = r.required<std::vector<Label>>("labels"),
    };
}

IssueCard IssueCard::read(const Reader& r) {
    return {
        .repo = r.required<std::string>("repo"),
        .issues = r.required<std::vector<IssueCardRow>>("issues"),
    };
}

}  // namespace island
