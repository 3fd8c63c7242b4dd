#include "island/support/heap_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace island {

HugePageSpan hugePageSpan(std::uintptr_t heapEndBefore, std::uintptr_t blockEnd, std::size_t hugePage) {
    const std::uintptr_t begin = (heapEndBefore + hugePage - 1) / hugePage * hugePage;
    const std::uintptr_t end = blockEnd / hugePage * hugePage;
    if (end <= begin) return {};
    return {begin, end};
}

void growHeapInHugePages(std::size_t bytes) {
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    // Called through pointers the compiler cannot see through: an allocation freed unread is otherwise
    // dropped, and these are made for what they leave in the allocator.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;
    // A block this large is mapped on its own the first time; freeing it raises the size below which the
    // allocator serves blocks from the heap to the block's size, as it does for any large block freed.
    void* mapped = allocate(bytes);
    if (mapped == nullptr) return;
    release(mapped);
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* grown = allocate(bytes);
    if (grown == nullptr) return;
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const auto block = reinterpret_cast<std::uintptr_t>(grown);
    // The block came from the heap's growth only if the heap's end moved past it. The allocator has written
    // the heap's free top just after the block, so the huge pages end before it.
    if (after > before && block < after && block + bytes <= after) {
        const HugePageSpan span = hugePageSpan(before, block + bytes, hugePage);
        if (span.end > span.begin)
            madvise(reinterpret_cast<void*>(span.begin), span.end - span.begin, MADV_HUGEPAGE);
    }
    // Back into the heap's free top, which stays below the size at which the allocator gives it back.
    release(grown);
}

}  // namespace island
