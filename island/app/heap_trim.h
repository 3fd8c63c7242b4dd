#pragma once

#include <functional>

#include "island/support/clock.h"

namespace island::app {

// Gives what the hidden island freed back to the system a while after it settled hidden. glibc keeps freed
// pages in its heaps, and after a large free it serves blocks of that size from the heap too rather than
// mapping them afresh. The trim walks the whole heap on the main thread (15-20 ms after a 100 MB transcript
// was let go), so a show before it is due takes it back: it would land on the show animation's frames.
class HeapTrim {
  public:
    static constexpr Duration delay = std::chrono::seconds(1);

    explicit HeapTrim(Clock& clock, std::function<void()> trim = systemTrim);

    void settledHidden();
    void showing();

  private:
    static void systemTrim();

    Clock& clock_;
    std::function<void()> trim_;
    Timer due_;
};

}  // namespace island::app
