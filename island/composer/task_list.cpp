/*
 * Builds the task list in one pass over the session index, then sorts it newest first. Each
 * session is tested on its flags, then its age, and last against the search, so text is converted
 * only for sessions that passed the cheaper tests.
 */
#include "island/composer/task_list.h"

#include <QString>
#include <algorithm>

#include "island/protocol/dates.h"

namespace island {

namespace {

// Lowers through QString so that letters beyond ASCII match in either case too, as "É" and "é" do.
std::string lowered(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

// Trimmed of every kind of white space, a no-break space from a paste included.
std::string trimmedQuery(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toLower().toStdString();
}

bool contains(std::string_view text, const std::string& query) {
    return lowered(text).find(query) != std::string::npos;
}

}  // namespace

// "/work/app/" and "app" both give "app". The result points into the caller's text and must not
// outlive it.
std::string_view lastComponent(std::string_view path) {
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<Listed> listTasks(const SessionItems& items, WallTime now, std::string_view search,
                              const BotName& botName) {
    const std::string query = trimmedQuery(search);
    const WallTime cutOff = now - taskListCutOff;
    std::vector<Listed> rows;
    rows.reserve(items.size());
    for (const auto& [key, item] : items) {
        if (item.hidden.value_or(false) || item.archived.value_or(false) || item.aside.value_or(false))
            continue;
        // A time that does not read is no reason to hide the session: it sorts as the oldest.
        const auto modified = item.modified.time();
        // A session changed exactly at the cut-off is left out as well.
        if (modified && *modified <= cutOff) continue;
        if (!query.empty()) {
            // An empty `botName` is tested first, as calling an empty std::function throws. Once a
            // name is found, title and folder no longer count.
            const auto bot = botName ? botName(key) : std::nullopt;
            const bool matches =
                bot ? contains(*bot, query)
                    : contains(item.title, query) || contains(lastComponent(item.projectPath), query);
            if (!matches) continue;
        }
        rows.push_back({&key, &item, modified.value_or(WallTime::min())});
    }
    orderTasks(rows);
    return rows;
}

void orderTasks(std::vector<Listed>& rows) {
    // Stable because unreadable times all share the minimum, and those rows should not trade
    // places between two readings.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Listed& a, const Listed& b) { return a.modified > b.modified; });
}

}  // namespace island
