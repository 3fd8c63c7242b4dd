#include "island/shell/capture_key.h"

#include <QStringList>
#include <limits>
#include <vector>

namespace island {

std::optional<HotKeySpec> captureKeyFrom(const std::optional<QString>& setting) {
    if (setting == QLatin1String("none")) return std::nullopt;
    if (!setting) return defaultCaptureKey;
    // Pieces that are no integer at all are skipped; integers that cannot be a key code or mask still
    // count, so that "18 -1" is two integers of which one is unusable, never the key 18 with a mask of 0.
    std::vector<qlonglong> numbers;
    bool outOfRange = false;
    for (const auto& piece : setting->split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        qlonglong value = piece.toLongLong(&ok, 10);
        if (!ok) {
            // Digits too long for 64 bits are still an integer, just not one a key can have.
            QStringView digits(piece);
            if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
                digits = digits.mid(1);
            bool allDigits = !digits.isEmpty();
            for (QChar c : digits) allDigits = allDigits && c.isDigit() && c.unicode() < 128;
            if (!allDigits) continue;
            outOfRange = true;
            numbers.push_back(-1);
            continue;
        }
        if (value < 0 || value > qlonglong(std::numeric_limits<std::uint32_t>::max())) outOfRange = true;
        numbers.push_back(value);
    }
    if (numbers.size() != 2 || outOfRange) return defaultCaptureKey;
    return HotKeySpec{std::uint32_t(numbers[0]), std::uint32_t(numbers[1])};
}

}  // namespace island
