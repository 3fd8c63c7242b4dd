#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "island/ui/color.h"
#include "island/ui/font.h"
#include "island/ui/text_layout.h"

namespace island::ui {

// An environment key is a type with a `Value` and a `defaultValue()`:
//   struct MotionPaused { using Value = bool; static Value defaultValue() { return false; } };
// Views read it with `environment.get<MotionPaused>()` and ancestors set it with
// `.environment<MotionPaused>(v)`.
template <class Key>
concept EnvironmentKey = requires {
    typename Key::Value;
    { Key::defaultValue() } -> std::convertible_to<typename Key::Value>;
};

// Animations stop while the island is off screen.
struct MotionPaused {
    using Value = bool;
    static Value defaultValue() { return false; }
};
// The user asked the system to reduce motion.
struct ReduceMotion {
    using Value = bool;
    static Value defaultValue() { return false; }
};

// The values a view reads from its ancestors. The common ones are fields; any other key lives in a small
// map shared between copies until one of them changes it.
class Environment {
  public:
    ColorScheme colorScheme = ColorScheme::dark;
    Font font = Font::system(13);
    Style foreground = ForegroundStyle{};
    std::optional<int> lineLimit;
    TruncationMode truncation = TruncationMode::tail;
    TextAlignment textAlignment = TextAlignment::leading;
    bool disabled = false;

    template <EnvironmentKey Key>
    typename Key::Value get() const {
        if (!values_) return Key::defaultValue();
        auto found = values_->find(tag<Key>());
        if (found == values_->end()) return Key::defaultValue();
        return *static_cast<const typename Key::Value*>(found->second.get());
    }

    template <EnvironmentKey Key>
    void set(typename Key::Value value) {
        auto copy = values_ ? std::make_shared<Map>(*values_) : std::make_shared<Map>();
        (*copy)[tag<Key>()] = std::make_shared<typename Key::Value>(std::move(value));
        values_ = std::move(copy);
    }

    friend bool operator==(const Environment&, const Environment&) = default;

    // The resolved foreground colour for text and marks.
    QColor foregroundColor() const { return representative(foreground, colorScheme, Color::primary()); }

  private:
    using Map = std::map<const void*, std::shared_ptr<const void>>;
    template <class Key>
    static const void* tag() {
        static const char unique = 0;
        return &unique;
    }
    std::shared_ptr<const Map> values_;
};

}  // namespace island::ui
