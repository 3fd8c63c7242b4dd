#pragma once

#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace island {

class Value;
namespace detail {
class TextPool;
}

// An immutable text that holds a count on the block of memory it lives in. A message's texts are read into
// a few shared blocks of up to 64 KiB, so a transcript page of tens of thousands of texts takes a few
// hundred allocations rather than one a text, and letting the page go frees as few. A copy is a pointer and
// a count; copies may be made and dropped on any thread. A text made from a string takes a block of its own.
//
// A text keeps its whole block alive: one event kept from a page keeps at most a block of its neighbours'
// texts, never the page. A text longer than a quarter of a block gets a block of its own.
//
// Reads like a `std::string_view` (it converts to one and compares with any text); not zero-terminated.
class PooledText {
  public:
    PooledText() = default;
    PooledText(std::string_view text);
    PooledText(const std::string& text) : PooledText(std::string_view(text)) {}
    PooledText(const char* text) : PooledText(std::string_view(text)) {}

    PooledText(const PooledText& other) noexcept
        : data_(other.data_), size_(other.size_), block_(other.block_) {
        if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    PooledText(PooledText&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          block_(std::exchange(other.block_, nullptr)) {}
    PooledText& operator=(PooledText other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(block_, other.block_);
        return *this;
    }
    ~PooledText() {
        if (block_) release(block_);
    }

    std::string_view view() const { return {data_, size_}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Whether both are the one text in memory (then they are equal without comparing).
    bool sharesWith(const PooledText& other) const { return data_ == other.data_ && size_ == other.size_; }

    friend bool operator==(const PooledText& a, const PooledText& b) {
        return a.sharesWith(b) || a.view() == b.view();
    }
    template <typename T>
    requires(!std::same_as<T, PooledText> && std::convertible_to<const T&, std::string_view>) friend bool
    operator==(const PooledText& a, const T& b) {
        return a.view() == std::string_view(b);
    }
    friend auto operator<=>(const PooledText& a, const PooledText& b) { return a.view() <=> b.view(); }
    friend std::size_t hashValue(const PooledText& text) {
        return std::hash<std::string_view>{}(text.view());
    }

    // A copy of `text` in the blocks of the message this thread is reading, or in a block of its own when it
    // reads none.
    static PooledText pooled(std::string_view text);
    static PooledText read(const Value& value);

  private:
    friend class detail::TextPool;
    // A block's bytes follow it in the same allocation.
    struct Block {
        std::atomic<std::size_t> refs;
        std::size_t capacity;
        char* bytes() { return reinterpret_cast<char*>(this + 1); }
    };
    static Block* newBlock(std::size_t capacity);
    static void release(Block* block, std::size_t counts = 1) {
        if (block->refs.fetch_sub(counts, std::memory_order_acq_rel) == counts) freeBlock(block);
    }
    static void freeBlock(Block* block);
    // Takes one count on `block` that the caller holds.
    PooledText(const char* data, std::size_t size, Block* block) : data_(data), size_(size), block_(block) {}

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    Block* block_ = nullptr;
};

namespace detail {

// While a thread keeps a parser for large messages (see reader.cpp), the blocks that a large message's texts
// let go are kept for the next one rather than given back. Called as a thread starts and stops keeping one.
void keepSpareBlocks(bool more);

// Where the texts read from one message go, for as long as the message is read on this thread. The decode
// sets one up; a decode nested inside another has its own and gives the outer one back when it ends.
class TextPool {
  public:
    explicit TextPool(std::size_t messageSize);
    ~TextPool();
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    PooledText add(std::string_view text);

    // The pool of the message this thread is reading, if any.
    static TextPool* current();

  private:
    TextPool* outer_;
    // A message's texts are never longer than the message, so a small one takes a small block.
    std::size_t blockSize_;
    // The block being written into. While it is, the pool holds a count on it so large that the texts cannot
    // take it to zero, and tallies the texts it hands out in a plain count: an atomic count for each would
    // wait for every text copied before it to be stored. Leaving the block settles the two.
    PooledText::Block* block_ = nullptr;
    std::size_t handedOut_ = 0;
    char* free_ = nullptr;
    std::size_t room_ = 0;
    void leaveBlock();
};

}  // namespace detail

}  // namespace island
