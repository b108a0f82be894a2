#pragma once

#include "GreylagKernelDesign.h"
#include "GreylagPartitions.h"

#include <array>

namespace greylag
{

// One channel's convolution with a kernel in the engine's partitioning, one 64-sample block per
// call, its output one block late.
class Convolver
{
public:
    // Clears the state; the tail's cycle starts in this phase, and the far tail's in that one.
    void clear (int startPhase = 0, int farStartPhase = 0) noexcept;

    // Takes the next 64 input samples and gives the 64 output samples due now.
    void process (const float* input, float* output, const PartitionedSpectra& kernel) noexcept;

private:
    void convolveHead (const float* input, float* output, const PartitionedSpectra& kernel) noexcept;
    void advanceTail (const float* input, const PartitionedSpectra& kernel, int ringSize) noexcept;
    void advanceFarTail (const float* input, const PartitionedSpectra& kernel, int ringSize) noexcept;
    void addToTailOutput (const float* samples, int count, int ringSize) noexcept;
    void addTail (float* output, int ringSize) noexcept;

    static constexpr int kMaxTailBlock = PartitionPlan::kMaxTailBlock;
    static constexpr int kFarBlock = PartitionPlan::kFarBlockSamples;

    // Spectra of the latest inputs, one slot per partition: the head's of 64-sample blocks, the
    // tail's of B-sample blocks and after them the far tail's.
    alignas (64) std::array<float, PartitionedSpectra::kHeadFloats> headSpectra {};
    alignas (64) std::array<float, PartitionedSpectra::kTailFloats> tailSpectra {};
    // The sums of products of this cycle and of the previous one, which is still to be transformed back.
    alignas (64) std::array<std::array<float, 2 * kMaxTailBlock>, 2> tailSums {};
    // The far tail's sum: its inverse is done before the next one's products start.
    alignas (64) std::array<float, 2 * kFarBlock> farSum {};
    // The output of both tails ahead of time, overlapped and added; read one block at a time.
    alignas (64) std::array<float, std::max (4 * kMaxTailBlock, 2 * kFarBlock)> tailOutput {};
    // The block being collected: the transform's input, zero-padded to twice its length.
    alignas (64) std::array<float, kMaxTailBlock> tailInput {};
    alignas (64) std::array<float, 2 * kMaxTailBlock> scratch {};
    std::array<float, kBlockSamples> headOverlap {};

    int headNewest = 0;
    int tailNext = 0; // slot the block being collected will take
    int phase = 0;
    int collecting = 0; // which of tailSums this cycle adds into
    int tailRead = 0;
    int farNext = 0; // slot the far block being collected is in
    int farPhase = 0;
};

// A convolution an engine can be given in place of its own, one 64-sample block of one channel
// at a time.
class BlockConvolution
{
public:
    virtual ~BlockConvolution() = default;

    // Called by the engine's prepare with the kernel it selected, and by its clearState.
    virtual void prepare (const KernelSet& kernel) noexcept = 0;
    virtual void clear() noexcept = 0;

    // Takes the channel's next 64 input samples and gives the 64 output samples due now.
    virtual void convolve (int channel, const float* input, float* output) noexcept = 0;
};

} // namespace greylag
