#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace kelderwick::hw
{

// The meters of one processed block.
struct MeterFrame
{
    float inPeak = 0.0f;
    float outPeak = 0.0f;
    float inMeanSquare = 0.0f; // linear power over all samples of both channels
    float outMeanSquare = 0.0f;
    float grDb = 0.0f; // 0 while bypassed
    float thresholdDb = 0.0f;
    int numSamples = 0;
    bool bypassed = false;
};

// A single-producer, single-consumer ring of samples; what does not fit is dropped.
template <int Capacity>
class SampleStream
{
public:
    SampleStream() : samples (std::make_unique<float[]> ((size_t) Capacity)) {}

    // (left + right) / 2, or left alone without a right channel.
    void pushMid (const float* left, const float* right, int n) noexcept
    {
        push (n, [&] (int i) { return right != nullptr ? (left[i] + right[i]) * 0.5f : left[i]; });
    }

    // (left - right) / 2, or silence without a right channel.
    void pushSide (const float* left, const float* right, int n) noexcept
    {
        push (n, [&] (int i) { return right != nullptr ? (left[i] - right[i]) * 0.5f : 0.0f; });
    }

    // Message thread: appends every ready sample to out.
    void drainInto (std::vector<float>& out)
    {
        const auto scope = fifo.read (fifo.getNumReady());
        out.insert (out.end(), samples.get() + scope.startIndex1, samples.get() + scope.startIndex1 + scope.blockSize1);
        out.insert (out.end(), samples.get() + scope.startIndex2, samples.get() + scope.startIndex2 + scope.blockSize2);
    }

    void reset() noexcept { fifo.reset(); }

private:
    template <typename Sample>
    void push (int n, Sample&& sample) noexcept
    {
        const auto scope = fifo.write (juce::jmax (0, juce::jmin (n, fifo.getFreeSpace())));
        for (int i = 0; i < scope.blockSize1; ++i)
            samples[(size_t) (scope.startIndex1 + i)] = sample (i);
        for (int i = 0; i < scope.blockSize2; ++i)
            samples[(size_t) (scope.startIndex2 + i)] = sample (scope.blockSize1 + i);
    }

    juce::AbstractFifo fifo { Capacity };
    std::unique_ptr<float[]> samples;
};

// The audio side of the editor's feed: one meter frame per block into a lock-free queue and,
// while a display wants them, mid and side samples into three rings.
class Taps
{
public:
    static constexpr int queueSize = 1024;
    static constexpr int ringSize = 32768;

    Taps();

    // Largest absolute sample and mean square over both channels (right may be null).
    static void measure (const float* left, const float* right, int n, float& peak, float& meanSquare) noexcept;

    // Completes the frame with the output meters and publishes it; a full queue drops it.
    void tapOutput (const float* left, const float* right, int n, MeterFrame& frame) noexcept;

    void reset() noexcept;

    // Message thread: appends every queued frame to out.
    void drainFrames (std::vector<MeterFrame>& out);

    SampleStream<ringSize> inStream, outStream, sideStream;
    std::atomic<bool> wantSamples { false };
    std::atomic<float> latestGrDb { 0.0f };

private:
    juce::AbstractFifo frameQueue { queueSize };
    std::unique_ptr<MeterFrame[]> frameStore;
};

// What the editor hands to the face and the displays on one tick.
struct UiFeed
{
    const MeterFrame* frames = nullptr; // oldest first
    int frameCount = 0;
    double sampleRate = 44100.0;
    float dt = 1.0f / 30.0f;
    const float* inMidHistory = nullptr;
    const float* outMidHistory = nullptr;
    const float* outSideHistory = nullptr;
    int historyLength = 0;
    int newSamples = 0;
};

// The message-thread half: drains the taps on every editor tick into a UiFeed, keeping the
// last 8192 samples of each stream as histories.
class UiFeedCollector
{
public:
    static constexpr int historyLength = 8192;

    explicit UiFeedCollector (Taps& taps);
    ~UiFeedCollector();

    // wantSamples: whether an open display wants samples now; stored into the taps first.
    const UiFeed& collect (bool wantSamples, double sampleRate);

private:
    static void appendToHistory (std::vector<float>& history, const std::vector<float>& fresh);

    Taps& taps;
    std::vector<MeterFrame> frames;
    std::vector<float> inList, outList, sideList;
    std::vector<float> inHistory, outHistory, sideHistory;
    double lastTickMs = 0.0;
    UiFeed feed;
};

} // namespace kelderwick::hw
