#pragma once

#include "GreylagConstants.h"
#include "GreylagRealTransform.h"

#include <array>

namespace greylag
{

// The engine's own partitioning of a kernel: a head of 64-sample partitions convolved every
// 64-sample block, then a tail of longer partitions whose transforms and products are spread
// evenly over the blocks they span. The latency stays one 64-sample block.
//
// The tail's partitions are B = 64 m samples long. Its input block J is complete at phase m - 1
// (the m-th 64-sample block of the cycle), where the first half of its transform runs; the second
// half and the product with tail partition 0 run in phase 0 of the next cycle. The products with
// the older blocks (tail partitions 1 and up) run in chunks in every phase of the cycle, and the
// inverse transform in phases `inversePhase` and `inversePhase` + 1 of the next cycle, the second
// of them exactly when the head has run out: the head is m + inversePhase + 1 partitions long. The
// second channel's cycle runs half a cycle behind the first, so that the two channels' transforms
// fall in different blocks.
struct PartitionPlan
{
    static constexpr int kMaxPhases = 16;
    static constexpr int kMaxTailBlock = kMaxPhases * kBlockSamples;
    static constexpr int kMaxHeadPartitions = kMaxPhases + kMaxPhases / 4;
    // The tail's spectra take 2 B floats per partition; with the last partition rounded up, the
    // longest kernel's tail fits in this.
    static constexpr int kMaxTailFloats = 2 * (kMaxPartitions * kBlockSamples + kMaxTailBlock);

    int headPartitions = 0;
    int tailBlockSamples = 0; // 0 without a tail
    int tailPartitions = 0;
    int phases = 1;
    int inversePhase = 0;
    int secondChannelPhase = 0; // the phase the second channel starts in
    // The products with tail partitions [chunkStart[c], chunkStart[c + 1]) run in phase c.
    std::array<int, kMaxPhases + 1> chunkStart {};
};

// The plan for a kernel of this many 64-sample partitions at this rate.
PartitionPlan planFor (double sampleRate, int partitions) noexcept;

// A kernel's spectra in the engine's partitioning, each partition packed as the real transform
// gives it (bins' real parts, then imaginary parts): the head's of 128-point transforms, the tail's
// of 2B-point ones.
struct PartitionedSpectra
{
    static constexpr int kHeadFloats = PartitionPlan::kMaxHeadPartitions * 2 * kBlockSamples;
    static constexpr int kTailFloats = PartitionPlan::kMaxTailFloats;

    PartitionPlan plan;
    alignas (64) std::array<float, kHeadFloats> head {};
    alignas (64) std::array<float, kTailFloats> tail {};
};

// Takes a kernel's impulse response sample by sample, in order, and transforms each partition as
// soon as it is complete.
class PartitionedSpectraWriter
{
public:
    // Clears the spectra the plan uses; writes nothing when out is null.
    PartitionedSpectraWriter (PartitionedSpectra* out, const PartitionPlan& plan) noexcept;

    void add (int index, double value) noexcept;

    // Transforms the last partition, complete or not.
    void finish() noexcept;

private:
    void transformPending() noexcept;

    PartitionedSpectra* out;
    int pendingPartition = -1;
    bool pendingInTail = false;
    alignas (64) std::array<float, kMaxRealTransform> samples {};
};

} // namespace greylag
