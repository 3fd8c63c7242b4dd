#pragma once

namespace island {

// Runs what the program started until nothing is left to run: posted work, ready events, and tasks on the
// global pool's worker threads together with what they post back. Only timers wait; a test's clock runs them
// when it moves. For tests and benchmarks alike (it needs no test framework).
void settle();

}  // namespace island
