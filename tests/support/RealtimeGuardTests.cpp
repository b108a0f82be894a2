#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

// The real-time tests rely on the guard seeing what they forbid.
TEST (RealtimeGuard, SeesAllocationsAndLocksOfItsThread)
{
    std::mutex mutex;
    kwt7::test::RealtimeGuard guard;
    {
        auto block = std::make_unique<std::vector<int>> (100);
        const std::lock_guard<std::mutex> lock (mutex);
        block->push_back (1);
    }
    EXPECT_GE (guard.allocations(), 2);
    EXPECT_EQ (guard.locks(), 1);
}
