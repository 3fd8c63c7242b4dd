/*
 * Checks the heap growth in two halves: the rounding on made-up addresses, and the effect on a
 * real heap. The second half runs in a child process, which grows its heap, adds up what
 * /proc/self/smaps lists as advised and answers through its exit code. The rounding needs nothing
 * from the kernel, while the child is skipped without transparent huge pages or under
 * AddressSanitizer.
 */
#include "island/support/heap_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace island {
namespace {

constexpr std::uintptr_t mib = 1 << 20;

TEST(HugePageSpanTest, WholeHugePagesBetweenTheOldEndAndTheAllocatorsTop) {
    struct Case {
        const char* what;
        std::uintptr_t heapEndBefore;
        std::uintptr_t blockEnd;
        HugePageSpan span;
    };
    // The start rounds up and the end rounds down to 2 MiB: 4 MiB + 4096 to 10 MiB + 4096 gives 6
    // to 10 MiB. From 3 to 5 MiB both land on 4 MiB, and such an empty span comes back as zeros.
    const Case cases[] = {
        {"an end on a boundary starts there", 4 * mib, 10 * mib + 4096, {4 * mib, 10 * mib}},
        {"an end past a boundary starts at the next", 4 * mib + 4096, 10 * mib + 4096, {6 * mib, 10 * mib}},
        {"the top written on a boundary leaves that page out", 4 * mib, 10 * mib, {4 * mib, 10 * mib}},
        {"the top written just before a boundary leaves that page out",
         4 * mib,
         10 * mib - 16,
         {4 * mib, 8 * mib}},
        {"exactly one huge page", 3 * mib, 6 * mib, {4 * mib, 6 * mib}},
        {"a growth within one huge page gives none", 4 * mib + 4096, 6 * mib - 4096, {}},
        {"a growth across one boundary gives none", 3 * mib, 5 * mib, {}},
    };
    for (const Case& c : cases) {
        const HugePageSpan span = hugePageSpan(c.heapEndBefore, c.blockEnd, 2 * mib);
        EXPECT_EQ(span.begin, c.span.begin) << c.what;
        EXPECT_EQ(span.end, c.span.end) << c.what;
    }
}

// The heap's mappings advised for huge pages, in bytes; 1 when one of them is not on huge-page boundaries.
std::uintptr_t advisedHeap() {
    std::ifstream smaps("/proc/self/smaps");
    std::uintptr_t advised = 0;
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool heap = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        // A mapping's header line opens with its hex range, the lines under it with a key ending
        // in a colon. The range and the heap flag hold until the next header, so the VmFlags line
        // is judged by them.
        if (const auto dash = first.find('-'); dash != std::string::npos && first.back() != ':') {
            begin = std::stoull(first.substr(0, dash), nullptr, 16);
            end = std::stoull(first.substr(dash + 1), nullptr, 16);
            heap = line.ends_with("[heap]");
        } else if (heap && first == "VmFlags:" && line.find(" hg") != std::string::npos) {
            // 1 is no multiple of 2 MiB, so the caller's check fails on it.
            if (begin % (2 * mib) != 0 || end % (2 * mib) != 0) return 1;
            advised += end - begin;
        }
    }
    return advised;
}

TEST(GrowHeapInHugePagesTest, LeavesTheGrownHeapAdvisedForHugePages) {
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
    GTEST_SKIP() << "the sanitizer's allocator does not grow the heap";
#endif
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    // In a process of its own, whose heap has not been grown this way before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            growHeapInHugePages(8 * mib);
            // At least one whole huge page of the growth, kept after the block that grew it was freed.
            const std::uintptr_t advised = advisedHeap();
            std::_Exit(advised >= 2 * mib && advised % (2 * mib) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace island
