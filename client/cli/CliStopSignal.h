#pragma once

namespace kelderwick::cli
{

// Ctrl-C (SIGINT) and SIGTERM while kwt7 renders. The handler only notes the signal; renders look
// at it between blocks and stop as on any failure, their temporary files removed, and kwt7 then
// exits with 128 + the signal's number, as a shell reports a program a signal ended.

// From here on, the two signals are noted instead of ending the process; one that was ignored
// when kwt7 started (a background job of a shell without job control) stays ignored.
void catchStopSignals();

// The signal that asked kwt7 to stop, or 0. Safe to read from any thread.
int stopSignal() noexcept;

// What a render that was stopped returns, and what kwt7 prints after one.
inline constexpr const char* stoppedRenderSentence = "You stopped the render; its output was not written.";

} // namespace kelderwick::cli
