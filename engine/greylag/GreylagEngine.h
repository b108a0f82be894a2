#pragma once

#include "GreylagConstants.h"
#include "GreylagConvolver.h"
#include "GreylagKernelDesign.h"
#include "GreylagOversampling.h"
#include "GreylagParams.h"
#include "GreylagTransform.h"

#include <array>
#include <cstddef>

namespace greylag
{

// The state of one channel.
struct Channel
{
    std::array<float, kBlockSamples> inputBlock {};
    std::array<float, kBlockSamples> outputBlock {};
    Convolver convolver;
    std::array<double, kBlockSamples> dryDelay {};
    int blockPosition = 0;
    int dryPosition = 0;
    float dcPreviousInput = 0.0f;
    float dcPreviousOutput = 0.0f;
    float detectorState = 0.0f;
    float envelope = 0.0f;
    float envelope2 = 0.0f;
    double highPassZ1 = 0.0;
    double highPassZ2 = 0.0;
    // High quality: the oversampled tube stage, and the input delayed by as much for the dry path.
    OversampledTube oversampledTube;
    std::array<double, kBlockSamples> dryLead {};
};

// Where the engine appends the left channel's gain of every processed sample; appending stops
// when count reaches capacity.
struct GainTrace
{
    double* samples = nullptr;
    int count = 0;
    int capacity = 0;
};

// The tube limiter. Large (each channel's convolution sized for the longest kernel, and room for
// a derived kernel): allocate it once, on the heap.
class Engine
{
public:
    Engine();

    // Selects the kernel and rate gain for the rate and clears the channel state. Rates without
    // a tabled kernel between 22050 and 384000 Hz get a kernel derived here, without allocating.
    void prepare (double sampleRate) noexcept;

    // Clears what prepare clears; the dry delay lines and sidechain filter states keep theirs.
    void clearState() noexcept;

    // When the gains and blends of the settings (input gain, threshold and DC levels, output,
    // mix) change between calls, they glide to the new values over this time instead of jumping.
    // 0 (the default) lets them jump. The first call after prepare or clearState takes its
    // settings at once.
    void setGlideMs (double milliseconds) noexcept;

    void process (const double* inL, const double* inR, double* outL, double* outR, int n, const Params& params,
                  double fixedGainL, double fixedGainR, const double* sidechainL, const double* sidechainR) noexcept;

    // Standard (the default) or High. A change while running warms the other tube stage up, then
    // crossfades to it over kQualityFadeSamples; the latency changes with it. At rates where High
    // needs no oversampling it is Standard.
    void setQuality (Quality quality) noexcept;
    Quality getQuality() const noexcept { return quality; }
    // The delay from input to output of the quality asked for: 64 samples, plus the High stage's.
    int latencySamples() const noexcept;
    static constexpr int kQualityFadeSamples = 256;

    // Runs this convolution instead of the engine's own (nullptr: the engine's own). It is
    // prepared and cleared with the engine; tests and benchmarks give the uniform reference.
    void setConvolution (BlockConvolution* replacement) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    double getRateGain() const noexcept { return rateGain; }
    // The selected kernel's 64-sample partition spectra, and the engine's own partitioning of it.
    const KernelSet& getKernel() const noexcept { return kernel; }
    const PartitionedSpectra& getPartitionedKernel() const noexcept { return *partitioned; }
    float getDcCoefficient() const noexcept { return dcCoefficient; }
    const Channel& getChannel (int index) const noexcept { return channels[(std::size_t) index]; }

    GainTrace gainTrace;

private:
    // The settings that act on the signal's level, as they glide.
    struct Levels
    {
        double inputGain = 1.0, outputGain = 1.0, mix = 1.0, thresholdLevel = 1.0, dcShare = 0.0;
        bool operator== (const Levels&) const = default;
    };

    static Levels levelsOf (const Params& p) noexcept;
    void startGlide (const Levels& to) noexcept;
    void glideOneSample() noexcept;
    void updateGlideSamples() noexcept;
    void convolveBlocks() noexcept;
    void highTubeStage (const double* inL, const double* inR, int start, int n, double inputGain,
                        const double*& dryL, const double*& dryR) noexcept;
    bool highTarget() const noexcept { return quality == Quality::high && highFactor > 1; }

    double sampleRate = 48000.0;
    double rateGain;
    KernelSet kernel;
    const PartitionedSpectra* partitioned;
    float dcCoefficient = 0.99934572f;
    std::array<Channel, 2> channels {};

    double glideMs = 0.0;
    int glideSamples = 0;
    int glideLeft = 0;
    bool glideStarted = false; // false until the first call after clearing takes its settings
    Levels glideNow, glideTarget, glideStep;

    Quality quality = Quality::standard;
    int highFactor = 1;
    int highDelay = 0;
    // How far the switch between the stages has gone: 0 Standard, 1 High; the High stage warms
    // up for warmLeft samples before a fade towards it begins.
    float highShare = 0.0f;
    int warmLeft = 0;
    int dryLeadPosition = 0;
    std::array<double, kBlockSamples> dryScratchL {}, dryScratchR {};

    BlockConvolution* replacement = nullptr;
    Transform128 transform;
    KernelSpectra derivedKernel;
    PartitionedSpectra derivedPartitioned;
    KernelDesignScratch designScratch;
};

} // namespace greylag
