#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "island/protocol/hashing.h"
#include "island/protocol/reader.h"
#include "island/protocol/writer.h"

namespace island {

// An immutable text that copies share: a copy is one pointer and a count, so a text that many values hold
// alike (the project folder of thousands of sessions) is held once. Reads like a `const std::string&`
// (it converts to one, and compares with any text); an empty text holds nothing. Copies may be made and
// dropped on any thread.
class SharedText {
  public:
    SharedText() = default;
    SharedText(std::string text) {
        if (!text.empty()) block_ = new Block{{1}, std::move(text)};
    }
    SharedText(std::string_view text) : SharedText(std::string(text)) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    SharedText(const SharedText& other) noexcept : block_(other.block_) {
        if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    SharedText& operator=(SharedText other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~SharedText() {
        if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    }

    const std::string& str() const { return block_ ? block_->text : none(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return !block_; }
    std::size_t size() const { return str().size(); }
    const char* data() const { return str().data(); }
    const char* c_str() const { return str().c_str(); }
    // Whether both hold the one text (then they are equal without comparing).
    bool sharesWith(const SharedText& other) const { return block_ == other.block_; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.block_ == b.block_ || a.str() == b.str();
    }
    template <typename T>
    requires(!std::same_as<T, SharedText> && std::convertible_to<const T&, std::string_view>) friend bool
    operator==(const SharedText& a, const T& b) {
        return std::string_view(a.str()) == std::string_view(b);
    }
    friend auto operator<=>(const SharedText& a, const SharedText& b) { return a.str() <=> b.str(); }
    friend std::size_t hashValue(const SharedText& text) { return hashOf(text.str()); }

    static SharedText read(const Value& value) { return SharedText(value.toStringView()); }

  private:
    struct Block {
        std::atomic<long> refs;
        const std::string text;
    };
    static const std::string& none() {
        static const std::string none;
        return none;
    }
    Block* block_ = nullptr;
};

template <>
struct ValueWriter<SharedText> {
    static void write(std::string& out, const SharedText& value) { text::writeString(out, value.str()); }
};

}  // namespace island
