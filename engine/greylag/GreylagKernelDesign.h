#pragma once

#include "GreylagConstants.h"
#include "GreylagPartitions.h"
#include "GreylagTransform.h"

#include <array>
#include <vector>

namespace greylag
{

// The spectra the convolution multiplies with: partition p's 128 bins at re/im + 128 p.
struct KernelSet
{
    const float* re = nullptr;
    const float* im = nullptr;
    int partitions = 0;
};

// Storage for one kernel of up to the longest length, split real/imaginary so the
// multiply-accumulate vectorises.
struct KernelSpectra
{
    alignas (64) std::array<float, kMaxPartitions * kTransformSize> re {};
    alignas (64) std::array<float, kMaxPartitions * kTransformSize> im {};
    int partitions = 0;

    KernelSet set() const noexcept { return { re.data(), im.data(), partitions }; }
};

// Frequencies of the top-end points of a kernel's response.
inline constexpr std::array<double, 4> kTopHz { 5000.0, 10000.0, 16000.0, 20000.0 };
inline constexpr double kMidHz = 1250.0;

// A kernel as a few numbers from which its impulse response is computed at any rate:
// a short minimum-phase top end that follows the tabled response above 1250 Hz and
// starts at exactly 1, convolved with a long low end (resonant high-pass, first-order
// high-pass and first-order low shelf) whose decaying tail shapes the bass.
struct KernelDesign
{
    double sampleRate = 48000.0;
    int partitions = 0;
    double rateGainLog = 0.0;       // natural log of the rate gain the engine applies
    std::array<double, 4> topDb {}; // response at kTopHz in dB, rate gain included
    double highPassHz = 10.0;
    double highPassQ = 0.7;
    double firstOrderHz = 1.0;
    double shelfHz = 100.0;
    double shelfDb = 0.0;
};

// Working memory of a design, kept by the engine so that deriving a kernel at prepare
// needs no allocation.
struct KernelDesignScratch
{
    static constexpr int kCepstrumSize = 2048;
    static constexpr int kMaxTopTaps = 512;

    std::array<double, kCepstrumSize> re {};
    std::array<double, kCepstrumSize> im {};
    std::array<double, kMaxTopTaps> top {};
    std::array<double, kMaxTopTaps> lowHistory {};
};

// Number of 64-sample partitions of a kernel about 93 ms long at this rate.
int partitionsForRate (double sampleRate) noexcept;

// Computes the kernel's 64-sample partition spectra with the engine's own forward transform, and
// when `partitioned` is given, its spectra in the engine's partitioning for the design's rate.
void designKernel (const KernelDesign& design, KernelSpectra& out, KernelDesignScratch& scratch,
                   const Transform128& transform, PartitionedSpectra* partitioned = nullptr) noexcept;

// The kernel's impulse response, for tools and tests.
std::vector<double> impulseResponse (const KernelDesign& design);

// The impulse response held by a kernel set, recovered with the engine's inverse transform.
std::vector<double> impulseResponse (const KernelSet& kernel);

// Magnitude in dB of an impulse response at one frequency.
double magnitudeDb (const std::vector<double>& impulse, double frequencyHz, double sampleRate);

} // namespace greylag
