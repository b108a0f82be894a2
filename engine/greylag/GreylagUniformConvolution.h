#pragma once

#include "GreylagConvolver.h"
#include "GreylagKernelDesign.h"
#include "GreylagTransform.h"

#include <array>

namespace greylag
{

// The plain uniformly partitioned convolution with the 64-sample kernel spectra: one 128-point
// complex transform pair and every partition multiplied for every block. Slow at high rates; the
// reference the engine's own convolution is checked and measured against.
class UniformConvolution final : public BlockConvolution
{
public:
    void prepare (const KernelSet& kernel) noexcept override;
    void clear() noexcept override;
    void convolve (int channel, const float* input, float* output) noexcept override;

private:
    struct Channel
    {
        std::array<float, kBlockSamples> overlapTail {};
        // All slots' real parts, then all slots' imaginary parts.
        alignas (64) std::array<float, 2 * kMaxPartitions * kTransformSize> delayLine {};
        int nextSlot = 0;

        float* slotRe (int slot) noexcept { return delayLine.data() + slot * kTransformSize; }
        float* slotIm (int slot) noexcept { return delayLine.data() + (kMaxPartitions + slot) * kTransformSize; }
    };

    KernelSet kernel;
    Transform128 transform;
    bool sweepForward = true;
    std::array<Channel, 2> channels {};
};

} // namespace greylag
