#pragma once

namespace kwt7::test
{

// Counts heap allocations and mutex locks made by the current thread while it is alive, so a
// test can show that a piece of audio-thread code does neither.
class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    int allocations() const noexcept;
    int locks() const noexcept;
};

} // namespace kwt7::test
