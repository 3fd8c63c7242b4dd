#pragma once

#include <chrono>
#include <functional>

namespace island {

// Runs the event loop until `condition` holds, for tests that wait on real socket or HTTP traffic. The cap
// only bounds a broken test; it is not a measure of time under test (that is a ManualClock's job). Answers
// whether the condition came true.
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds cap = std::chrono::seconds(20));

}  // namespace island
