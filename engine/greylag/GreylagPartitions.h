#pragma once

#include "GreylagConstants.h"
#include "GreylagRealTransform.h"

#include <algorithm>
#include <array>

namespace greylag
{

// The engine's own partitioning of a kernel: a head of 64-sample partitions convolved every
// 64-sample block, then a tail of longer partitions whose transforms and products are spread
// evenly over the blocks they span, and for long kernels at high rates a far tail of still longer
// ones, spread alike. The latency stays one 64-sample block.
//
// The tail's partitions are B = 64 m samples long. Its input block J is complete at phase m - 1
// (the m-th 64-sample block of the cycle), where the first half of its transform runs; the second
// half and the product with tail partition 0 run in phase 0 of the next cycle. The products with
// the older blocks (tail partitions 1 and up) run in chunks in every phase of the cycle, and the
// inverse transform in phases `inversePhase` and `inversePhase` + 1 of the next cycle, the second
// of them exactly when the head has run out: the head is m + inversePhase + 1 partitions long. The
// second channel's cycle runs half a cycle behind the first, so that the two channels' transforms
// fall in different blocks.
//
// The far tail's partitions are kFarBlockSamples long, in cycles of kFarPhases blocks. Block J is
// collected straight into the slot its spectrum takes; in the next cycle the stepped transform
// runs a few steps a block, then the product with far partition 0 and the stepped inverse, whose
// last step, in phase `farDuePhase`, adds the sum's output exactly when the tail has run out and
// leaves the sum zero. Only then do the products with the older blocks (far partitions 1 and up)
// start into it again, in the phases after, a run of bins in each. The second channel runs half a cycle behind here too.
struct PartitionPlan
{
    static constexpr int kMaxPhases = 8;
    static constexpr int kMaxTailBlock = kMaxPhases * kBlockSamples;
    static constexpr int kMaxHeadPartitions = kMaxPhases + kMaxPhases / 4;
    static constexpr int kFarBlockSamples = kSteppedTransform / 2;
    static constexpr int kFarPhases = kFarBlockSamples / kBlockSamples;
    // The far tail's work items in order: the forward transform's steps, the product with far
    // partition 0, and the inverse's steps but the last.
    static constexpr int kFarItems = RealTransform::kForwardSteps + RealTransform::kInverseSteps;

    int headPartitions = 0;
    int tailBlockSamples = 0; // 0 without a tail
    int tailPartitions = 0;
    int phases = 1;
    int inversePhase = 0;
    int secondChannelPhase = 0; // the phase the second channel starts in
    // The products with tail partitions [chunkStart[c], chunkStart[c + 1]) run in phase c.
    std::array<int, kMaxPhases + 1> chunkStart {};

    int farPartitions = 0; // 0 or at least 2
    int farDuePhase = 0;
    int farSecondChannelPhase = 0;
    // Far items [farItemStart[c], farItemStart[c + 1]) run in phase c of the far cycle, and so do
    // the products with far partitions 1 and up at the bins' positions [farBinStart[c],
    // farBinStart[c + 1]).
    std::array<int, kFarPhases + 1> farItemStart {};
    std::array<int, kFarPhases + 1> farBinStart {};

    // The tail's spectra come first, then the far tail's.
    int farOffsetFloats() const noexcept { return tailPartitions * 2 * tailBlockSamples; }
    int spectraFloats() const noexcept { return farOffsetFloats() + farPartitions * 2 * kFarBlockSamples; }
};

// Tail partitions of `phases` blocks, and a far tail or not, by rate: from fromHz up to the next
// class. Longer tail partitions multiply fewer bins per sample but lengthen the head, which is
// multiplied every block; the far tail takes over most of a long kernel. Measured per rate.
struct RateClass
{
    double fromHz;
    int phases;
    bool far;
};
inline constexpr RateClass kRateClasses[] = { { 0.0, 4, false }, { 66000.0, 8, false }, { 132000.0, 4, true } };

struct PartitionCounts
{
    int head = 0, tail = 0, far = 0;
};

// How many partitions of each length a kernel of `partitions` 64-sample partitions takes.
constexpr PartitionCounts partitionCounts (int phases, bool withFar, int partitions) noexcept
{
    const int head = phases + std::max (phases / 4 - 1, 1) + 1;
    if (partitions <= head)
        return { partitions, 0, 0 };
    const int tailSamples = (partitions - head) * kBlockSamples;
    const int block = phases * kBlockSamples;
    if (withFar)
    {
        // The far tail's block gives its first output this many blocks after it is complete,
        // which leaves the phases before for its transforms.
        constexpr int leadPhases = 12;
        const int lead = PartitionPlan::kFarBlockSamples + leadPhases * kBlockSamples - head * kBlockSamples;
        const int tail = (lead + block - 1) / block;
        const int far = (tailSamples - tail * block + PartitionPlan::kFarBlockSamples - 1)
                        / PartitionPlan::kFarBlockSamples;
        if (far >= 2)
            return { head, tail, far };
    }
    return { head, (tailSamples + block - 1) / block, 0 };
}

// The most floats the spectra of a tail and far tail take, over every kernel length and rate.
constexpr int mostTailFloats() noexcept
{
    int most = 0;
    for (const auto& c : kRateClasses)
        for (int partitions = 0; partitions <= kMaxPartitions; ++partitions)
        {
            const auto counts = partitionCounts (c.phases, c.far, partitions);
            most = std::max (most, 2 * (counts.tail * c.phases * kBlockSamples
                                        + counts.far * PartitionPlan::kFarBlockSamples));
        }
    return most;
}
inline constexpr int kMaxTailFloats = mostTailFloats();

// The plan for a kernel of this many 64-sample partitions at this rate.
PartitionPlan planFor (double sampleRate, int partitions) noexcept;

// A kernel's spectra in the engine's partitioning, each partition packed as the real transform
// gives it (bins' real parts, then imaginary parts): the head's of 128-point transforms, the tail's
// of 2B-point ones.
struct PartitionedSpectra
{
    static constexpr int kHeadFloats = PartitionPlan::kMaxHeadPartitions * 2 * kBlockSamples;
    static constexpr int kTailFloats = kMaxTailFloats;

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

    enum class Level
    {
        head,
        tail,
        far
    };

    PartitionedSpectra* out;
    int pendingPartition = -1;
    Level pendingLevel = Level::head;
    alignas (64) std::array<float, std::max (kMaxRealTransform, PartitionPlan::kFarBlockSamples)> samples {};
};

} // namespace greylag
