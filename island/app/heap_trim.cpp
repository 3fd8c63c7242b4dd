/*
 * Schedules the trim when the island hides and cancels it when the island shows.
 */
#include "island/app/heap_trim.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace island::app {

HeapTrim::HeapTrim(Clock& clock, std::function<void()> trim) : clock_(clock), trim_(std::move(trim)) {}

void HeapTrim::settledHidden() {
    // Replacing the timer drops a pending one, restarting the delay.
    due_ = clock_.after(delay, trim_);
}

void HeapTrim::showing() {
    due_.cancel();
}

void HeapTrim::systemTrim() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace island::app
