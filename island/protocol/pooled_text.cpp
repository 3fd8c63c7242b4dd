#include "island/protocol/pooled_text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "island/protocol/reader.h"

namespace island {

namespace {

// The size of the blocks that a large message's texts share.
constexpr std::size_t fullBlock = 64 << 10;
// The pool's count on the block it writes into: more than a block can hold texts.
constexpr std::size_t poolsCount = std::size_t(1) << 48;

thread_local detail::TextPool* currentPool = nullptr;

// Full blocks let go while some thread keeps a parser for large messages, kept for the next large message.
// Fresh memory costs a page fault for every 4 KiB written into it, which for a large page costs more than
// copying its texts; and once a page's blocks are let go, the heap hands their memory back to the system.
class SpareBlocks {
  public:
    static constexpr std::size_t most = (64 << 20) / fullBlock;  // the texts of the largest page

    void* take() {
        std::lock_guard lock(mutex_);
        if (blocks_.empty()) return nullptr;
        void* block = blocks_.back();
        blocks_.pop_back();
        return block;
    }

    // False when the block is not kept: the caller frees it.
    bool put(void* block) {
        std::lock_guard lock(mutex_);
        if (keepers_ == 0 || blocks_.size() >= most) return false;
        blocks_.push_back(block);
        return true;
    }

    void keepers(int change) {
        std::vector<void*> gone;
        {
            std::lock_guard lock(mutex_);
            keepers_ += change;
            if (keepers_ == 0) std::swap(gone, blocks_);
        }
        for (void* block : gone) ::operator delete(block);
    }

  private:
    std::mutex mutex_;
    int keepers_ = 0;
    std::vector<void*> blocks_;
};

SpareBlocks& spares() {
    static auto* made = new SpareBlocks;  // never destroyed: texts may be let go while the program exits
    return *made;
}

}  // namespace

PooledText::Block* PooledText::newBlock(std::size_t capacity) {
    void* memory = capacity == fullBlock ? spares().take() : nullptr;
    if (!memory) memory = ::operator new(sizeof(Block) + capacity);
    return new (memory) Block{.refs{1}, .capacity = capacity};
}

void PooledText::freeBlock(Block* block) {
    const bool full = block->capacity == fullBlock;
    block->~Block();
    if (!full || !spares().put(block)) ::operator delete(block);
}

PooledText::PooledText(std::string_view text) {
    if (text.empty()) return;
    block_ = newBlock(text.size());
    char* bytes = block_->bytes();
    std::memcpy(bytes, text.data(), text.size());
    data_ = bytes;
    size_ = text.size();
}

PooledText PooledText::pooled(std::string_view text) {
    if (detail::TextPool* pool = detail::TextPool::current()) return pool->add(text);
    return PooledText(text);
}

PooledText PooledText::read(const Value& value) {
    return pooled(value.toStringView());
}

namespace detail {

void keepSpareBlocks(bool more) {
    spares().keepers(more ? 1 : -1);
}

TextPool::TextPool(std::size_t messageSize)
    : outer_(std::exchange(currentPool, this)),
      blockSize_(std::clamp<std::size_t>(messageSize, 64, fullBlock)) {}

TextPool::~TextPool() {
    leaveBlock();
    currentPool = outer_;
}

void TextPool::leaveBlock() {
    if (block_) PooledText::release(block_, poolsCount - handedOut_);
    block_ = nullptr;
    handedOut_ = 0;
}

TextPool* TextPool::current() {
    return currentPool;
}

PooledText TextPool::add(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > room_) {
        if (text.size() > blockSize_ / 4) return PooledText(text);
        leaveBlock();
        block_ = PooledText::newBlock(blockSize_);
        block_->refs.store(poolsCount, std::memory_order_relaxed);
        free_ = block_->bytes();
        room_ = blockSize_;
    }
    char* at = free_;
    std::memcpy(at, text.data(), text.size());
    free_ += text.size();
    room_ -= text.size();
    ++handedOut_;
    return PooledText(at, text.size(), block_);
}

}  // namespace detail

}  // namespace island
