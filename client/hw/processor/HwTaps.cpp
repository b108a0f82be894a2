/*
 * Measures processed blocks and carries their meters and samples from the audio thread to the
 * message thread. Taps::tapOutput completes a MeterFrame with output meters, publishes it through
 * a lock-free queue into a preallocated array and, while wantSamples is set, pushes mid and side
 * samples into rings. UiFeedCollector::collect runs once per editor tick: it sets that flag,
 * drains the frames and all three rings, aligns the sample lists, rolls them into fixed-length
 * histories and returns a UiFeed that points into its own buffers.
 */
#include "HwTaps.h"

#include <client/hw/core/HwPeakLanes.h>
#include <greylag/GreylagClones.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelderwick::hw
{

Taps::Taps() : frameStore (std::make_unique<MeterFrame[]> ((size_t) queueSize)) {}

namespace
{
    typedef float Float4 __attribute__ ((vector_size (16)));
    typedef float Float8 __attribute__ ((vector_size (32)));
    typedef int Mask8 __attribute__ ((vector_size (32)));
    typedef double Double4 __attribute__ ((vector_size (32)));

    // Eight running lanes (sample i in lane i % 8), written as vectors since the compiler keeps
    // such a loop scalar; no single lane's sum is reordered.
    GREYLAG_VECTOR_CLONES void measureLanes (const float* left, const float* right, int n, float& peak,
                                             float& meanSquare) noexcept
    {
        // Zeroed first, so n <= 0 reports silence instead of leaving the caller's values.
        peak = 0.0f;
        meanSquare = 0.0f;
        if (n <= 0)
            return;

        constexpr int lanes = 8;
        Float8 largest {};
        Double4 sum[2] = {};
        for (const float* channel : { left, right })
        {
            if (channel == nullptr)
                continue;
            int i = 0;
            // In each full group of eight samples, sum[0] accumulates samples i to i+3 and sum[1]
            // samples i+4 to i+7 in double, so lane k of the running sum is sum[k / 4][k % 4].
            for (; i + lanes <= n; i += lanes)
            {
                Float8 v;
                std::memcpy (&v, channel + i, sizeof (v));
                takeLargerMagnitudes<Float8, Mask8> (largest, v);

                for (int half = 0; half < 2; ++half)
                {
                    Float4 quarter;
                    std::memcpy (&quarter, channel + i + 4 * half, sizeof (quarter));
                    const auto x = __builtin_convertvector (quarter, Double4);
                    sum[half] += x * x;
                }
            }
            // The samples after the last full group go into lane 0: with n = 10, samples 8 and 9
            // of each channel land there.
            for (; i < n; ++i)
            {
                largest[0] = std::max (largest[0], std::abs (channel[i]));
                sum[0][0] += (double) channel[i] * channel[i];
            }
        }

        double total = 0.0;
        for (int k = 0; k < lanes; ++k)
        {
            peak = std::max (peak, largest[k]);
            total += sum[k / 4][k % 4];
        }
        // The divisor counts both channels when right is present, so n = 10 divides the total by
        // 20 in stereo and by 10 in mono.
        meanSquare = (float) (total / (double) (right != nullptr ? 2 * n : n));
    }
} // namespace

void Taps::measure (const float* left, const float* right, int n, float& peak, float& meanSquare) noexcept
{
    measureLanes (left, right, n, peak, meanSquare);
}

void Taps::tapOutput (const float* left, const float* right, int n, MeterFrame& frame) noexcept
{
    measure (left, right, n, frame.outPeak, frame.outMeanSquare);
    frame.numSamples = n;

    if (wantSamples.load (std::memory_order_relaxed))
    {
        outStream.pushMid (left, right, n);
        sideStream.pushSide (left, right, n);
    }

    latestGrDb.store (frame.grDb, std::memory_order_relaxed);

    // Asks for one slot, which falls in the first block or, at the wrap, in the second; both
    // blocks are empty when the queue is full.
    const auto scope = frameQueue.write (1);
    if (scope.blockSize1 > 0)
        frameStore[(size_t) scope.startIndex1] = frame;
    else if (scope.blockSize2 > 0)
        frameStore[(size_t) scope.startIndex2] = frame;
}

void Taps::reset() noexcept
{
    frameQueue.reset();
    inStream.reset();
    outStream.reset();
    sideStream.reset();
}

void Taps::drainFrames (std::vector<MeterFrame>& out)
{
    // Takes everything ready in one read. The two blocks cover the wrap of the ring, so appending
    // the first and then the second keeps the frames oldest first.
    const auto scope = frameQueue.read (frameQueue.getNumReady());
    out.insert (out.end(), frameStore.get() + scope.startIndex1,
                frameStore.get() + scope.startIndex1 + scope.blockSize1);
    out.insert (out.end(), frameStore.get() + scope.startIndex2,
                frameStore.get() + scope.startIndex2 + scope.blockSize2);
}

UiFeedCollector::UiFeedCollector (Taps& t)
    : taps (t),
      inHistory ((size_t) historyLength, 0.0f),
      outHistory ((size_t) historyLength, 0.0f),
      sideHistory ((size_t) historyLength, 0.0f)
{
    frames.reserve ((size_t) Taps::queueSize);
}

UiFeedCollector::~UiFeedCollector()
{
    // Stops the audio thread from pushing samples once nothing will drain them.
    taps.wantSamples.store (false);
}

void UiFeedCollector::appendToHistory (std::vector<float>& history, const std::vector<float>& fresh)
{
    // Shifts out the m oldest values and appends the newest m of fresh. With 8192 slots and 100
    // fresh samples, the last 8092 move to the front; with 10000 fresh samples, only the newest
    // 8192 are kept.
    const auto m = std::min (fresh.size(), history.size());
    std::move (history.begin() + (long) m, history.end(), history.begin());
    std::copy (fresh.end() - (long) m, fresh.end(), history.end() - (long) m);
}

const UiFeed& UiFeedCollector::collect (bool wantSamples, double sampleRate)
{
    taps.wantSamples.exchange (wantSamples);

    frames.clear();
    taps.drainFrames (frames);

    inList.clear();
    outList.clear();
    sideList.clear();
    taps.inStream.drainInto (inList);
    taps.outStream.drainInto (outList);
    taps.sideStream.drainInto (sideList);

    // The three lists line up sample for sample; a block that did not fit into one ring cuts
    // all three.
    if (sideList.size() < outList.size())
        sideList.resize (outList.size(), 0.0f);
    // Side is first padded with zeros to the length of out, then all three are cut to the shorter
    // of in and out: in 500, out 512 and side 300 give 500 samples each.
    const auto count = std::min (outList.size(), inList.size());
    inList.resize (count, 0.0f);
    outList.resize (count, 0.0f);
    sideList.resize (count, 0.0f);

    appendToHistory (inHistory, inList);
    appendToHistory (outHistory, outList);
    appendToHistory (sideHistory, sideList);

    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    // The first tick has no previous time and assumes a 30 Hz tick.
    feed.dt = lastTickMs > 0.0 ? (float) ((nowMs - lastTickMs) / 1000.0) : 1.0f / 30.0f;
    lastTickMs = nowMs;

    feed.frames = frames.data();
    feed.frameCount = (int) frames.size();
    // A sample rate that is not yet known (0 or negative) falls back to 44100.
    feed.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    feed.inMidHistory = inHistory.data();
    feed.outMidHistory = outHistory.data();
    feed.outSideHistory = sideHistory.data();
    feed.historyLength = historyLength;
    feed.newSamples = (int) count;
    return feed;
}

} // namespace kelderwick::hw
