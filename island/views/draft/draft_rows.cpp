/*
 * Groups and reorders the draft's rows and words the input placeholder. A drag carries the text
 * rowDragText makes, and moveRow finds the dragged row by making the same text for each row and
 * comparing.
 */
#include "island/views/draft/draft_rows.h"

#include "island/views/key_signs.h"

namespace island::views {

std::vector<std::vector<QUuid>> rowGroups(const std::vector<Row>& rows) {
    std::vector<std::vector<QUuid>> groups;
    bool files = false;
    for (const Row& row : rows) {
        if (row.pending) continue;
        // `files` turns true only after a group was pushed, so back() has a group to extend here.
        if (row.file && files) {
            groups.back().push_back(row.id);
            continue;
        }
        groups.push_back({row.id});
        files = row.file.has_value();
    }
    return groups;
}

QString rowDragText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool moveRow(std::vector<Row>& rows, const std::optional<QString>& payload, const QUuid& before) {
    if (!payload) return false;
    auto index = [&](auto matches) -> std::optional<size_t> {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (matches(rows[i])) return i;
        }
        return std::nullopt;
    };
    const auto from = index([&](const Row& row) { return rowDragText(row.id) == *payload; });
    if (!from) return false;
    const auto to = index([&](const Row& row) { return row.id == before; });
    if (!to || *from == *to) return false;
    Row moved = std::move(rows[*from]);
    rows.erase(rows.begin() + std::ptrdiff_t(*from));
    // `to` still counts from before the erase: in a, b, c, dragging a (0) onto c (2) leaves b, c
    // and inserts at 2, giving b, c, a.
    rows.insert(rows.begin() + std::ptrdiff_t(*to), std::move(moved));
    return true;
}

QString inputPlaceholder(QStringView tapSetting) {
    return tapKeySign(tapSetting) + linuxKeySigns(u" to speak, ⌘⏎ Queue, ⏎ Send");
}

}  // namespace island::views
