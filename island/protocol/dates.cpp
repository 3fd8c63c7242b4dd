/*
 * Turns date texts into instants and back, and words the age of a date. Two parsers share the
 * `Cursor` and end in `instant`, which checks ranges and applies the zone: a strict one for the
 * wire form, reached through the cache of `parseDate`, and a lenient one in `readDate`. Writing
 * goes from `sentAt`, which finds the machine's offset, to `internetDateTime`. The only state
 * shared between calls is that cache, guarded by its mutex.
 */
#include "island/protocol/dates.h"

#include <QByteArray>
#include <QCache>
#include <QDateTime>
#include <QMutex>
#include <cstdio>

namespace island {

namespace {

using namespace std::chrono;

// A tiny cursor over the text, so the grammar below reads like the form it accepts.
struct Cursor {
    // A view, not a copy: the text must outlive the cursor. `at` never passes the end of the text.
    std::string_view text;
    std::size_t at = 0;

    // Reads exactly `count` digits. On failure `at` stays put, so a caller may try something else
    // at the same place, but `value` may already hold part of a number.
    bool digits(int count, int& value) {
        if (at + count > text.size()) return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            char c = text[at + i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        at += count;
        return true;
    }
    // The digits of a second's fraction, at least one; digits past nanoseconds add nothing.
    bool fraction(nanoseconds& value) {
        // `scale` is what the next digit is worth in nanoseconds: ".25" gives 2 * 100,000,000 + 5
        // * 10,000,000 = 250,000,000. After nine digits it is 0, so longer fractions are read to
        // their end but cut off.
        int scale = 100'000'000, digit, count = 0;
        value = nanoseconds(0);
        while (digits(1, digit)) {
            value += nanoseconds(digit * scale);
            scale /= 10;
            ++count;
        }
        return count > 0;
    }
    // Steps over `c` only if it is next; otherwise nothing moves, so calls can be chained with ||
    // to try alternatives.
    bool literal(char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    bool done() const { return at == text.size(); }
};

// Builds the instant from checked fields; nothing for a field out of range.
std::optional<WallTime> instant(int year, int month, int day, int hour, int minute, int second,
                                nanoseconds fraction, seconds offset) {
    year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                        std::chrono::day(unsigned(day))};
    // `ok` knows the length of months and leap years, so February 30 stops here. The time fields
    // come from plain digits and cannot be negative, so upper bounds are enough; hour 24 and
    // second 60 are refused.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // The fields are local to the zone, so the offset is subtracted: 11:09:06 at +01:00 is
    // 10:09:06 UTC. The sum stays in whole seconds, which hold any four-digit year, until the
    // range check has passed.
    auto utc = sys_days(date) + hours(hour) + minutes(minute) + seconds(second) - offset;
    // The clock counts nanoseconds in 64 bits: years before 1678 or after 2261 would overflow it.
    constexpr auto earliest = floor<seconds>(WallTime::min()) + seconds(1);
    // The fraction is added after the check and is less than a second, so one second of margin
    // keeps the sum in range.
    constexpr auto latest = floor<seconds>(WallTime::max()) - seconds(1);
    if (utc < earliest || utc > latest) return std::nullopt;
    return time_point_cast<WallTime::duration>(utc + fraction);
}

// YYYY-MM-DDThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm)
std::optional<WallTime> parseInternetDateTime(std::string_view text) {
    Cursor c{text};
    int year, month, day, hour, minute, second;
    if (!(c.digits(4, year) && c.literal('-') && c.digits(2, month) && c.literal('-') && c.digits(2, day) &&
          c.literal('T') && c.digits(2, hour) && c.literal(':') && c.digits(2, minute) && c.literal(':') &&
          c.digits(2, second))) {
        return std::nullopt;
    }
    nanoseconds fraction{0};
    // No dot is fine and leaves the fraction at zero; a dot without a digit after it is an error.
    if (c.literal('.') && !c.fraction(fraction)) return std::nullopt;
    seconds offset{0};
    if (!c.literal('Z')) {
        int sign = c.literal('+') ? 1 : c.literal('-') ? -1 : 0;
        int offsetHours, offsetMinutes;
        if (sign == 0 || !c.digits(2, offsetHours) || !c.literal(':') || !c.digits(2, offsetMinutes)) {
            return std::nullopt;
        }
        if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
        // The sign covers hours and minutes together: -05:30 is -(5 h + 30 min), or -19800 s.
        offset = sign * (hours(offsetHours) + minutes(offsetMinutes));
    }
    if (!c.done()) return std::nullopt;
    return instant(year, month, day, hour, minute, second, fraction, offset);
}

// hh, then either ":mm" or "mm" as the form `extended` says.
bool timeField(Cursor& c, bool extended, int& value) {
    // May fail after stepping over the colon, so a caller that wants to go on must put the cursor
    // back itself.
    if (extended && !c.literal(':')) return false;
    return c.digits(2, value);
}

}  // namespace

std::optional<WallTime> readDate(std::string_view text) {
    Cursor c{text};
    int year, month, day;
    if (!c.digits(4, year)) return std::nullopt;
    // The character after the year settles the form of the date: with one dash the second is
    // required, without it none is allowed.
    const bool extendedDate = c.literal('-');
    if (!c.digits(2, month) || (extendedDate && !c.literal('-')) || !c.digits(2, day)) return std::nullopt;
    if (c.done()) return instant(year, month, day, 0, 0, 0, nanoseconds(0), seconds(0));
    if (!(c.literal('T') || c.literal('t') || c.literal(' '))) return std::nullopt;

    int hour, minute = 0, second = 0;
    if (!c.digits(2, hour)) return std::nullopt;
    // Looks at the colon without taking it, since `timeField` does that. The time's form is
    // settled apart from the date's, so "2026-12-15T100906" reads too.
    const bool extended = c.at < text.size() && text[c.at] == ':';
    if (!timeField(c, extended, minute)) return std::nullopt;
    // Seconds may be missing, as in "10:09Z". The failed try can have moved past a colon or left a
    // single digit in `second`, so both are put back; a stray ":5" then fails as a zone.
    const std::size_t beforeSeconds = c.at;
    if (!timeField(c, extended, second)) {
        c.at = beforeSeconds;
        second = 0;
    }
    nanoseconds fraction{0};
    if ((c.literal('.') || c.literal(',')) && !c.fraction(fraction)) return std::nullopt;
    seconds offset{0};
    // Text that ends here has no zone and keeps the offset of zero, which is UTC.
    if (!(c.literal('Z') || c.literal('z')) && !c.done()) {
        const int sign = c.literal('+') ? 1 : c.literal('-') ? -1 : 0;
        int offsetHours, offsetMinutes = 0;
        if (sign == 0 || !c.digits(2, offsetHours)) return std::nullopt;
        if (!c.done()) {
            // The result is ignored because the colon is optional: "+0100" and "+01:00" both
            // continue with the minutes, while "+01" has already ended.
            c.literal(':');
            if (!c.digits(2, offsetMinutes)) return std::nullopt;
        }
        if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
        offset = sign * (hours(offsetHours) + minutes(offsetMinutes));
    }
    if (!c.done()) return std::nullopt;
    return instant(year, month, day, hour, minute, second, fraction, offset);
}

std::string internetDateTime(WallTime time, std::chrono::seconds utcOffset) {
    // Rounds down rather than toward zero, so times before 1970 with a fraction do not move
    // forward a second. Adding the offset makes the UTC calendar fields come out as local ones.
    auto local = floor<seconds>(time) + utcOffset;
    auto day = floor<days>(local);
    year_month_day date(day);
    hh_mm_ss clock(local - day);
    char buffer[40];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", int(date.year()),
                               unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                               int(clock.minutes().count()), int(clock.seconds().count()));
    std::string text(buffer, std::size_t(length));
    if (utcOffset == seconds(0)) return text + "Z";
    // The sign is written separately, so the parts must be positive: -37800 s becomes 10 hours and
    // 630 % 60 = 30 minutes, "-10:30". Seconds within an offset are not written.
    auto magnitude = abs(utcOffset);
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", utcOffset < seconds(0) ? '-' : '+',
                  int(duration_cast<hours>(magnitude).count()),
                  int(duration_cast<minutes>(magnitude).count() % 60));
    return text + buffer;
}

JSON sentAt(const Clock& clock) {
    WallTime now = clock.now();
    qint64 ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // Asks for the offset at this very instant, so the text follows daylight saving time.
    int offset = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
    return JSON(internetDateTime(now, seconds(offset)));
}

std::optional<WallTime> parseDate(std::string_view text) {
    // Evicts the least recently used dates past the limit; bad texts are not kept, so they parse each time.
    static QMutex mutex;
    static QCache<QByteArray, WallTime> parsed(10'000);

    // The key owns a copy of the characters, because the entry outlives the caller's view.
    QByteArray key(text.data(), qsizetype(text.size()));
    {
        QMutexLocker lock(&mutex);
        // The date is copied out while the lock is held; another thread's insert could evict the
        // entry and delete what `hit` points to.
        if (const WallTime* hit = parsed.object(key)) return *hit;
    }
    // Parsing runs without the lock so threads do not wait on it. Two of them may parse the same
    // text at once; the later insert replaces the entry with an equal date.
    std::optional<WallTime> date = parseInternetDateTime(text);
    if (date) {
        QMutexLocker lock(&mutex);
        // The cache takes ownership of the new object and deletes it on eviction or replacement.
        parsed.insert(key, new WallTime(*date));
    }
    return date;
}

std::string shortAge(WallTime date, WallTime now) {
    auto s = duration_cast<seconds>(now - date).count();  // truncates toward zero
    // Future dates give a negative count and end here too. The later steps divide whole numbers
    // and so round down: 3599 s is "59m" and 86399 s is "23h".
    if (s < 60) return "now";
    if (s <= 3599) return std::to_string(s / 60) + "m";
    if (s <= 86399) return std::to_string(s / 3600) + "h";
    return std::to_string(s / 86400) + "d";
}

}  // namespace island
