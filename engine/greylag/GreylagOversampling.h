#pragma once

#include "GreylagConstants.h"
#include "GreylagHalfbands.h"

#include <array>

namespace greylag
{

// How hard the tube stage works against aliasing. Standard runs it at the host's rate, as the
// unit always has; High runs it oversampled, so the harmonics it makes above half the host's
// rate are filtered away instead of folding back into the audible band.
enum class Quality
{
    standard,
    high
};

// The oversampling factor of the High tube stage at a rate: 4 below 64 kHz, 2 below 160 kHz, 1
// above, where the harmonics that could fold back are already far below the noise.
int highFactorFor (double sampleRate) noexcept;

// The delay the oversampling filters add, in samples at the host's rate (whole samples: the
// filters are linear phase with even centres).
int highDelayFor (int factor) noexcept;

// The tube curve of one channel, two or four times oversampled: takes the driven signal (input
// times drive, at the host's rate) and gives harmonics (t) * t at the host's rate, delayed by
// highDelayFor (factor) samples. No allocation; runs of up to kBlockSamples samples.
class OversampledTube
{
public:
    // 2 or 4 (1 is allowed and passes nothing); clears the filters.
    void setFactor (int factor) noexcept;
    void clear() noexcept;
    void process (const float* driven, float* shaped, int n) noexcept;

private:
    static constexpr int oneHistory = kStageOneCenter;
    static constexpr int twoHistory = kStageTwoCenter;

    int factor = 1;
    // Each: the history the filter reads, then the run's new samples.
    std::array<float, oneHistory + kBlockSamples> oneIn {};       // driven, host rate
    std::array<float, twoHistory + 2 * kBlockSamples> twoIn {};   // driven at 2x
    std::array<float, twoHistory + 2 * kBlockSamples> twoEven {}; // shaped at 4x, even phase
    std::array<float, twoHistory + 2 * kBlockSamples> twoOdd {};  // shaped at 4x, odd phase
    std::array<float, oneHistory + kBlockSamples> oneEven {};     // shaped at 2x, even phase
    std::array<float, oneHistory + kBlockSamples> oneOdd {};      // shaped at 2x, odd phase
};

} // namespace greylag
