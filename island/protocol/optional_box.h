#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "island/protocol/hashing.h"

namespace island {

// An optional value kept out of line: one pointer when absent, for fields of a large, numerous value that
// are seldom set (a session index may hold 50,000 items). It reads like `std::optional<T>`: test it, `*`,
// `->`, `value_or`, compare it with another box, with a T or with `std::nullopt`; it converts to and from
// `std::optional<T>`. Copies copy the value; equality and hash go by the value, as an optional's do.
template <typename T>
class OptionalBox {
  public:
    using OptionalOf = T;

    OptionalBox() = default;
    OptionalBox(std::nullopt_t) {}
    OptionalBox(const std::optional<T>& value) {
        if (value) box_ = std::make_unique<T>(*value);
    }
    OptionalBox(std::optional<T>&& value) {
        if (value) box_ = std::make_unique<T>(std::move(*value));
    }
    template <typename U>
    requires(std::constructible_from<T, U&&> && !std::same_as<std::remove_cvref_t<U>, OptionalBox> &&
             !std::same_as<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::same_as<std::remove_cvref_t<U>, std::nullopt_t>) OptionalBox(U&& value)
        : box_(std::make_unique<T>(std::forward<U>(value))) {}

    OptionalBox(const OptionalBox& other) : box_(other.box_ ? std::make_unique<T>(*other.box_) : nullptr) {}
    OptionalBox(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(const OptionalBox& other) {
        if (this != &other) box_ = other.box_ ? std::make_unique<T>(*other.box_) : nullptr;
        return *this;
    }
    OptionalBox& operator=(OptionalBox&&) noexcept = default;

    bool has_value() const { return box_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *box_; }
    T& operator*() { return *box_; }
    const T* operator->() const { return box_.get(); }
    T* operator->() { return box_.get(); }
    const T& value() const {
        if (!box_) throw std::bad_optional_access();
        return *box_;
    }
    template <typename U>
    T value_or(U&& fallback) const {
        return box_ ? *box_ : T(std::forward<U>(fallback));
    }
    void reset() { box_.reset(); }
    template <typename... A>
    T& emplace(A&&... args) {
        box_ = std::make_unique<T>(std::forward<A>(args)...);
        return *box_;
    }

    operator std::optional<T>() const { return box_ ? std::optional<T>(*box_) : std::nullopt; }

    friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
        if (!a.box_ || !b.box_) return !a.box_ && !b.box_;
        return *a.box_ == *b.box_;
    }
    friend bool operator==(const OptionalBox& a, std::nullopt_t) { return !a.box_; }
    template <typename U>
    requires(!std::same_as<std::remove_cvref_t<U>, OptionalBox> &&
             !std::same_as<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> &&
             std::equality_comparable_with<T, U>) friend bool
    operator==(const OptionalBox& a, const U& b) {
        return a.box_ && *a.box_ == b;
    }

    // The hash of the same `std::optional`: a presence mark, then the value.
    friend std::size_t hashValue(const OptionalBox& box) {
        return box.box_ ? hashCombine(1, detail::hashOne(*box.box_)) : 0;
    }

  private:
    std::unique_ptr<T> box_;
};

}  // namespace island
