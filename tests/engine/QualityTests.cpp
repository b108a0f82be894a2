// High quality: the oversampled tube stage delays wet and dry alike by what it reports, runs the
// same in any block size, and switches in while running without a click or an allocation.

#include "EngineHarness.h"

#include "../support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace greylag;
using namespace kwt7::test;

namespace
{
std::unique_ptr<Engine> highEngine (double rate)
{
    auto engine = preparedEngine (rate);
    engine->setQuality (Quality::high);
    engine->clearState();
    return engine;
}

int firstNonZero (const Signal& s, const Signal& base)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != base[i])
            return (int) i;
    return -1;
}
} // namespace

TEST (Quality, HighDelaysWetAndDryByTheLatencyItReports)
{
    struct Case
    {
        double rate;
        int latency;
    };
    constexpr Case cases[] = { { 22050.0, 112 }, { 44100.0, 112 }, { 48000.0, 112 }, { 88200.0, 104 },
                               { 96000.0, 104 }, { 192000.0, 64 },  { 384000.0, 64 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const int length = 512;
        const Signal silence (length, 0.0);
        const Signal click = impulse (1e-3, length);
        const auto wetParams = activeParams (c.rate, 78.0 / 96.0, 0.0, 0.0, 1.0);
        const auto dryParams = activeParams (c.rate, 78.0 / 96.0, 0.0, 0.0, 0.0);

        EXPECT_EQ (highEngine (c.rate)->latencySamples(), c.latency);
        EXPECT_EQ (preparedEngine (c.rate)->latencySamples(), 64);

        const auto wetBase = run (*highEngine (c.rate), wetParams, silence, silence, length);
        const auto wet = run (*highEngine (c.rate), wetParams, click, click, length);
        const auto dry = run (*highEngine (c.rate), dryParams, click, click, length);

        // The filters' response is symmetric about its centre: the wet path's peak lands on the
        // latency (where High is Standard, the kernel starts there). The dry path is the input
        // delayed by exactly as much.
        if (c.latency > 64)
        {
            int wetPeak = 0;
            for (int i = 1; i < length; ++i)
                if (std::fabs (wet.left[(size_t) i] - wetBase.left[(size_t) i])
                    > std::fabs (wet.left[(size_t) wetPeak] - wetBase.left[(size_t) wetPeak]))
                    wetPeak = i;
            EXPECT_EQ (wetPeak, c.latency);
        }
        else
        {
            EXPECT_EQ (firstNonZero (wet.left, wetBase.left), 64);
        }
        EXPECT_EQ (firstNonZero (dry.left, silence), c.latency);
        EXPECT_NEAR (dry.left[(size_t) c.latency], 1e-3, 1e-9);
        EXPECT_NEAR (dry.right[(size_t) c.latency], 1e-3, 1e-9);
    }
}

// Whole blocks, single samples (as while settings glide) and odd runs give the same bits.
TEST (Quality, HighGivesTheSameOutputInAnyBlockSize)
{
    const double rate = 44100.0;
    const auto input = sine (5000.0, 0.9, rate, 6000);
    const auto params = activeParams (rate, 1.0, 0.3, 0.0, 0.7);
    const auto whole = run (*highEngine (rate), params, input, input, 512);
    for (int block : { 1, 37, 64 })
    {
        SCOPED_TRACE (block);
        const auto pieces = run (*highEngine (rate), params, input, input, block);
        EXPECT_EQ (pieces.left, whole.left);
        EXPECT_EQ (pieces.right, whole.right);
    }
}

// Each switch warms the other stage up and crossfades wet and dry paths together: the output never
// steps, though the two qualities are 48 samples apart in time.
TEST (Quality, SwitchingWhileRunningNeitherClicksNorAllocates)
{
    const double rate = 48000.0;
    const int every = 704; // longer than a warm-up and a fade
    const int length = 4800 + 100 * every;
    const auto input = sine (100.0, 0.5, rate, length);
    const auto params = activeParams (rate, 78.0 / 96.0, 0.2, 0.0, 0.5);

    const auto largestStep = [] (const Signal& s, size_t from)
    {
        double step = 0.0;
        for (size_t i = from + 1; i < s.size(); ++i)
            step = std::max (step, std::fabs (s[i] - s[i - 1]));
        return step;
    };
    const auto steady = run (*preparedEngine (rate), params, input, input, 64);

    auto engine = preparedEngine (rate);
    Signal left ((size_t) length), right ((size_t) length);
    int allocations = 0, locks = 0;
    {
        RealtimeGuard guard;
        for (int start = 0; start < length; start += 64)
        {
            if (start >= 4800 && (start - 4800) % every == 0)
                engine->setQuality (engine->getQuality() == Quality::high ? Quality::standard : Quality::high);
            engine->process (input.data() + start, input.data() + start, left.data() + start, right.data() + start, 64,
                             params, 1.0, 1.0, nullptr, nullptr);
        }
        allocations = guard.allocations();
        locks = guard.locks();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    for (double v : left)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_LT (largestStep (left, 4800), 1.5 * largestStep (steady.left, 4800));
}

// The committed half-bands, as the engine rounds them to float: flat through the band High keeps
// and deep enough beyond it.
TEST (Quality, HalfbandsAreFlatAndDeep)
{
    const auto check = [] (const auto& taps, double passEdge, double flatDb, double stopDb)
    {
        const auto magnitudeDb = [&] (double f)
        {
            double sum = 0.5;
            for (size_t i = 0; i < taps.size(); ++i)
                sum += 2.0 * (double) taps[i] * std::cos (2.0 * std::numbers::pi * f * (double) (2 * i + 1));
            return 20.0 * std::log10 (std::fabs (sum) + 1e-30);
        };
        for (int i = 0; i <= 1000; ++i)
        {
            EXPECT_LT (std::fabs (magnitudeDb (passEdge * i / 1000.0)), flatDb);
            EXPECT_LT (magnitudeDb (0.5 - passEdge + passEdge * i / 1000.0), stopDb);
        }
    };
    check (kStageOneTaps, 0.21, 0.001, -98.0);
    check (kStageTwoTaps, 0.145, 0.001, -98.0);
}
