/*
 * Engine tests run whole signals through the harness and check its outputs: the 64-sample latency
 * of the wet and dry paths, limiting at low and high thresholds, the sidechain filter, release
 * curves for each time-constant position, identical results for any call size, silence of the wet
 * path outside the supported rates, bypass, the gain trace's capacity and real-time behaviour of
 * prepare and process. Most comparisons use a fresh engine per run, so no state carries between
 * them. The input-gain test is the exception: it reuses one engine across two runs to capture the
 * transition.
 */
#include "EngineHarness.h"

#include "../support/RealtimeGuard.h"

#include <greylag/GreylagKernels.h>

#include <gtest/gtest.h>

#include <limits>

using namespace greylag;
using namespace kwt7::test;

namespace
{
// The last two rates have no tabled kernel, so these cases also cover derived kernels.
constexpr double kAllRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 32000.0, 176400.0 };

// Index of the first sample where two outputs differ by more than a tolerance.
int firstDifference (const Signal& a, const Signal& b, double tolerance)
{
    // Returns -1 when no sample differs; only a.size() samples are compared.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs (a[i] - b[i]) > tolerance)
            return (int) i;
    return -1;
}
} // namespace

// The wet path lags by the convolution block, the dry path is aligned to it, and the kernel
// plays forwards: the response to an impulse has the kernel's shape in time order.
TEST (Engine, WetAndDryPathsLagBy64SamplesAtEveryRate)
{
    for (double rate : kAllRates)
    {
        SCOPED_TRACE (rate);
        const int length = 512;
        const Signal silence (length, 0.0);
        // The impulse is kept at 1e-3 so the comparison below can treat the tube stage as a plain
        // gain.
        const Signal click = impulse (1e-3, length);

        auto wetParams = activeParams (rate, 78.0 / 96.0, 0.0, 0.0, 1.0);
        auto dryParams = activeParams (rate, 78.0 / 96.0, 0.0, 0.0, 0.0);

        // A run on silence captures what the wet path emits with no input; subtracting it leaves
        // only the impulse's effect.
        const auto wetBase = run (*preparedEngine (rate), wetParams, silence, silence, length);
        const auto wet = run (*preparedEngine (rate), wetParams, click, click, length);
        const auto dry = run (*preparedEngine (rate), dryParams, click, click, length);

        EXPECT_EQ (firstDifference (wet.left, wetBase.left, 1e-12), 64);
        EXPECT_EQ (firstDifference (wet.right, wetBase.right, 1e-12), 64);
        // With mix 0 the output must be exactly zero before sample 64, where the impulse appears
        // unchanged.
        EXPECT_EQ (firstDifference (dry.left, Signal (length, 0.0), 0.0), 64);
        EXPECT_NEAR (dry.left[64], 1e-3, 1e-9);

        // Small signals see the tube stage as a gain: the wet response is the kernel, scaled.
        auto engine = preparedEngine (rate);
        // A separate engine at the same rate provides the kernel, whose time response is the
        // reference.
        const auto ir = impulseResponse (engine->getKernel());
        // Dividing by the first tap removes the tube stage's gain, so only the kernel's shape in
        // time order is compared.
        const double scale = (wet.left[64] - wetBase.left[64]) / ir[0];
        for (int j = 1; j < 16; ++j)
            EXPECT_NEAR ((wet.left[(size_t) (64 + j)] - wetBase.left[(size_t) (64 + j)]) / scale, ir[(size_t) j], 1e-2)
                << j;
    }
}

TEST (Engine, QuietSignalAtThresholdZeroIsNotLimitedAndLoudAtFullThresholdIs)
{
    const double rate = 48000.0;
    const int length = 48000;
    // Amplitudes are 0.1 and 0.9, paired below with thresholds 0 and 1.
    const auto quietInput = sine (1000.0, 0.1, rate, length);
    const auto loudInput = sine (1000.0, 0.9, rate, length);

    const auto quiet = run (*preparedEngine (rate), activeParams (rate, 78.0 / 96.0, 0.0), quietInput, quietInput, 256);
    const auto loud = run (*preparedEngine (rate), activeParams (rate, 78.0 / 96.0, 1.0), loudInput, loudInput, 256);

    double quietMin = 1.0, loudMax = 0.0;
    // Only the second half is measured, after the gain computer has settled on the steady tone.
    for (size_t i = (size_t) length / 2; i < (size_t) length; ++i)
    {
        quietMin = std::min (quietMin, quiet.gain[i]);
        loudMax = std::max (loudMax, loud.gain[i]);
    }
    EXPECT_GT (quietMin, 0.99);
    // A gain under -10 dB means loudMax is below about 0.316.
    EXPECT_LT (20.0 * std::log10 (loudMax), -10.0);
    // The output's settled peak must be under half the input's 0.9 peak.
    EXPECT_LT (peak (loud.left, (size_t) length / 2), 0.5 * peak (loudInput));
}

TEST (Engine, SidechainFilterIsOffAtZeroAndOnAboveIt)
{
    Params p;
    p.setParam (paramId::sidechainFilter, 0.0, 48000.0);
    EXPECT_FALSE (p.sidechainFilterOn);
    // Even the smallest positive value turns the filter on, so only exactly zero keeps it off.
    p.setParam (paramId::sidechainFilter, std::numeric_limits<double>::denorm_min(), 48000.0);
    EXPECT_TRUE (p.sidechainFilterOn);

    // At full travel the filter keeps a low tone out of the detector, so it is limited less.
    const double rate = 48000.0;
    const auto bass = sine (40.0, 0.9, rate, 48000);
    auto off = activeParams (rate, 78.0 / 96.0, 0.6);
    // A copy, so the two parameter sets differ only in the sidechain filter.
    auto on = off;
    on.setParam (paramId::sidechainFilter, 1.0, rate);
    const auto unfiltered = run (*preparedEngine (rate), off, bass, bass, 512);
    const auto filtered = run (*preparedEngine (rate), on, bass, bass, 512);
    // The last gain sample, after one second of the 40 Hz tone, must be at least 0.1 higher with
    // the filter on.
    EXPECT_GT (filtered.gain.back(), unfiltered.gain.back() + 0.1);
}

// After the detector has charged both envelopes, the gain computer's level recovers as
// 0.6 r^t + 0.4 r2^t with two stage and as r^t without.
TEST (Engine, ReleaseFollowsTheTimeConstantTableWithTwoStagesAtPositionsFiveAndSix)
{
    const double rate = 48000.0;
    const int charge = 48000, release = 4 * 48000;

    for (int position = 0; position < 6; ++position)
    {
        SCOPED_TRACE (position + 1);
        // position/5.0 gives 0, 0.2 … 1.0, which select positions 1 to 6.
        auto params = activeParams (rate, 78.0 / 96.0, 0.5, position / 5.0);
        // Set on the field so the detector reads the sidechain buffer while the main inputs stay
        // silent.
        params.externalSidechain = true;

        Signal sidechain ((size_t) (charge + release), 0.0);
        // One second at 0.5 charges the detector, then four seconds of zeros let it release.
        std::fill_n (sidechain.begin(), charge, 0.5);
        const Signal silence (sidechain.size(), 0.0);
        const auto out = run (*preparedEngine (rate), params, silence, silence, 480, &sidechain);

        // This inverts gain = 1/(1 + level/thresholdLevel); for example, a gain of 0.5 gives a
        // level equal to thresholdLevel.
        const auto level = [&] (int i) { return params.thresholdLevel * (1.0 / out.gain[(size_t) i] - 1.0); };
        // The last charged sample is the reference, so each curve is compared as a ratio starting
        // at 1.
        const double start = level (charge - 1);
        const auto& tc = tcTimes[(size_t) position];
        // r is a per-sample coefficient, so after t samples a single stage has decayed to r^t.
        const double r = timeCoefficient (tc.releaseMs, rate);
        // r2 is set to 0 for single-stage positions, where the expected curve does not use it.
        const double r2 = tc.twoStage ? timeCoefficient (tc.release2Ms, rate) : 0.0;

        for (double seconds : { 0.5, 1.0, 2.0, 3.5 })
        {
            // t is in samples: 0.5 s at 48 kHz is 24000.
            const double t = seconds * rate;
            const double expected = tc.twoStage ? 0.6 * std::pow (r, t) + 0.4 * std::pow (r2, t) : std::pow (r, t);
            EXPECT_NEAR (level (charge + (int) t) / start, expected, 0.01) << seconds << " s";
        }
    }
}

TEST (Engine, OneCallEqualsManySmallCalls)
{
    const double rate = 44100.0;
    const int length = 3000;
    Signal left = sine (997.0, 0.8, rate, length), right = sine (61.0, 0.7, rate, length);
    // Spikes every 37 samples put transients at positions that fall at different offsets within
    // each call size.
    for (int i = 0; i < length; i += 37)
        left[(size_t) i] += 0.2;
    const auto params = activeParams (rate, 0.9, 0.7, 0.8, 0.7);

    // The reference is one call covering the whole signal.
    const auto whole = run (*preparedEngine (rate), params, left, right, length);
    // The call sizes include 1 and sizes below, equal to and above the 64-sample convolution
    // block.
    for (int block : { 1, 7, 64, 100 })
    {
        const auto split = run (*preparedEngine (rate), params, left, right, block);
        // Vector equality demands bit-identical output, not just close output.
        EXPECT_EQ (split.left, whole.left) << block;
        EXPECT_EQ (split.right, whole.right) << block;
        EXPECT_EQ (split.gain, whole.gain) << block;
    }
}

TEST (Engine, OutsideTheSupportedRatesTheWetPathIsSilent)
{
    // 16000 and 400000 lie outside the supported range.
    for (double rate : { 16000.0, 400000.0 })
    {
        SCOPED_TRACE (rate);
        const auto tone = sine (440.0, 0.5, rate, 4096);
        const auto wet = run (*preparedEngine (rate), activeParams (rate), tone, tone, 512);
        // The wet path must be exactly silent, not merely quiet.
        EXPECT_EQ (peak (wet.left), 0.0);

        const auto half =
            run (*preparedEngine (rate), activeParams (rate, 78.0 / 96.0, 0.0, 0.0, 0.5), tone, tone, 512);
        // With mix 0.5 only the dry half remains: 0.5 × 0.5 = 0.25, measured from sample 1024,
        // well past the 64-sample latency.
        EXPECT_NEAR (peak (half.left, 1024), 0.25, 0.01);
    }

    // Inside the range every rate is audible, tabled or not.
    const auto tone = sine (440.0, 0.5, 32000.0, 8192);
    // 32000 has no tabled kernel but lies inside the range, so its derived kernel must be audible.
    EXPECT_GT (peak (run (*preparedEngine (32000.0), activeParams (32000.0), tone, tone, 512).left, 4096), 0.2);
}

TEST (Engine, OffPassesInputUnchanged)
{
    auto params = activeParams (48000.0, 1.0, 1.0);
    // 0.49 falls below the 0.5 switch point, so the engine is off, even though full input gain and
    // threshold would otherwise limit the 0.9 tone.
    params.setParam (paramId::on, 0.49, 48000.0);
    const auto tone = sine (440.0, 0.9, 48000.0, 1000);
    const auto out = run (*preparedEngine (48000.0), params, tone, tone, 128);
    // Bypass must return the input bit for bit.
    EXPECT_EQ (out.left, tone);
    EXPECT_EQ (out.right, tone);
}

TEST (Engine, GainTraceStopsAtItsCapacity)
{
    auto engine = preparedEngine (48000.0);
    // Eleven slots against a capacity of 10 leave slot 10 as a -1 sentinel that must stay
    // untouched.
    Signal trace (11, -1.0);
    engine->gainTrace = { trace.data(), 0, 10 };
    const Signal in (100, 0.1);
    Signal out (100);
    engine->process (in.data(), in.data(), out.data(), out.data(), 100, activeParams (48000.0), 1.0, 1.0, nullptr,
                     nullptr);
    // count stops at the capacity even though 100 samples were processed.
    EXPECT_EQ (engine->gainTrace.count, 10);
    EXPECT_EQ (trace[10], -1.0);
}

TEST (Engine, ProcessAndPrepareNeitherAllocateNorLock)
{
    // The engine is created outside the guard but prepared only inside it, so prepare is checked
    // too.
    auto engine = std::make_unique<Engine>();
    // One parameter set, computed at 176400, serves every rate; only the engine is re-prepared.
    const auto params = activeParams (176400.0, 1.0, 1.0, 1.0);
    const auto tone = sine (100.0, 1.0, 176400.0, 4096);
    Signal out (tone.size()), trace (tone.size());

    RealtimeGuard guard;
    // Every length of the convolution's tail partitions, a derived kernel and none.
    for (double rate : { 176400.0, 48000.0, 384000.0, 250000.0, 8000.0 })
    {
        engine->prepare (rate);
        // The trace is as long as the tone, so the gain trace is written for every sample.
        engine->gainTrace = { trace.data(), 0, (int) trace.size() };
        // The tone also feeds both sidechain inputs, so that path runs as well.
        engine->process (tone.data(), tone.data(), out.data(), out.data(), (int) tone.size(), params, 1.0, 1.0,
                         tone.data(), tone.data());
    }
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.locks(), 0);
}

// Moving the input gain changes the drive, not the level: the long filter still holds samples
// driven at the old gain when the new one arrives, and they must not come out scaled by the
// ratio of the two gains.
TEST (Engine, InputGainJumpsDoNotBurst)
{
    constexpr double rate = 48000.0;
    constexpr struct
    {
        double from, to;
    } jumps[] = { { 78.0 / 96.0, 0.0 }, { 1.0, 0.0 }, { 0.5, 0.1 }, { 0.0, 1.0 } };

    const auto tone = sine (1000.0, 0.5, rate, (int) rate / 2);
    for (const auto& jump : jumps)
    {
        SCOPED_TRACE (::testing::Message() << "input gain " << jump.from << " to " << jump.to);
        // One engine runs first at the old gain, then at the new, so the second run starts with
        // the old drive still in the long filter.
        auto engine = preparedEngine (rate);
        const auto before = run (*engine, activeParams (rate, jump.from), tone, tone, 512);
        const auto after = run (*engine, activeParams (rate, jump.to), tone, tone, 512);

        // A second engine runs twice at the new gain, so its second run gives the steady level for
        // the new setting.
        auto settled = preparedEngine (rate);
        run (*settled, activeParams (rate, jump.to), tone, tone, 512);
        const auto steady = run (*settled, activeParams (rate, jump.to), tone, tone, 512);

        // The bound is the larger of the two settled peaks, taken over the second half of each
        // run.
        const double level = std::max (peak (before.left, tone.size() / 2), peak (steady.left, tone.size() / 2));
        // after is measured from its first sample, where the transition happens.
        EXPECT_LT (peak (after.left), 2.0 * level); // within 6 dB
    }
}
