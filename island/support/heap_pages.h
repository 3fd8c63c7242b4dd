#pragma once

#include <cstddef>
#include <cstdint>

namespace island {

// The span of the heap's next growth that is asked for in huge pages: whole huge pages only, between the
// heap's end before the growth and the first page the allocator writes after the block that grew it.
struct HugePageSpan {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};
HugePageSpan hugePageSpan(std::uintptr_t heapEndBefore, std::uintptr_t blockEnd, std::size_t hugePage);

// Grows the main heap by `bytes` at once and asks the kernel to back the whole huge pages of that growth
// with huge pages as they are first touched, so that the start's allocations fault once per 2 MiB rather
// than once per 4 KiB. Call first thing in main, before any thread is started; it does nothing where the
// allocator does not grow the heap for the block.
void growHeapInHugePages(std::size_t bytes);

}  // namespace island
