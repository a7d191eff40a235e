// Waiting in tests that need Qt's event loop to run meanwhile (timers,
// queued signals, bus messages): one definition for every test program.
#pragma once

#include <functional>

namespace velmora::testing {

// Runs events until `done` holds; false when `timeoutMs` passed first. The
// time-out only tells "never happened" from "happened": keep it generous.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);
// Runs events for `ms`, whatever happens.
void ProcessEvents(int ms);

} // namespace velmora::testing
