/*
 * Reads a server's settings, derives the two kinds of machine identity from SHA-256 digests, and
 * compares folder paths.
 */
#include "island/protocol/server.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace island {

Server Server::read(const Reader& r) {
    return {
        .id = r.required<QUuid>("id"),
        .name = r.required<std::string>("name"),
        .url = r.required<std::string>("url"),
        .on = r.optional<bool>("on").value_or(true),
        .via = std::nullopt,
    };
}

QUuid relayedId(const QUuid& parent, std::string_view machine) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(uuidText(parent)));
    // The view of a literal stops before its terminating zero, so one byte separates the parent's
    // text from the machine.
    hash.addData(QByteArrayView("/"));
    hash.addData(QByteArrayView(machine.data(), qsizetype(machine.size())));
    // The first 16 digest bytes are the UUID as they come; version and variant bits are left alone so the
    // id matches the servers' own derivation.
    return QUuid::fromRfc4122(hash.resultView().first(16));
}

std::string serverId(std::string_view token) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The explicit size takes in the terminating zero, which a view made from the array alone
    // would drop, changing every id.
    hash.addData(QByteArrayView(serverIdPrefix, sizeof serverIdPrefix));
    hash.addData(QByteArrayView(token.data(), qsizetype(token.size())));
    return hash.resultView().first(8).toByteArray().toHex().toStdString();
}

bool samePath(std::string_view a, std::string_view b) {
    const auto trimmed = [](std::string_view path) {
        const size_t begin = path.find_first_not_of('/');
        // Without this, a path that is empty or all slashes would make `substr` throw. Otherwise
        // "/Users/me/app/" starts at 1, ends at 12 and yields "Users/me/app".
        if (begin == std::string_view::npos) return std::string_view();
        return path.substr(begin, path.find_last_not_of('/') - begin + 1);
    };
    return trimmed(a) == trimmed(b);
}

}  // namespace island
