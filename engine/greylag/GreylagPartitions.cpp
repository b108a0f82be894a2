#include "GreylagPartitions.h"

#include <algorithm>
#include <cmath>

namespace greylag
{
namespace
{
    const RateClass& classFor (double sampleRate) noexcept
    {
        const RateClass* found = &kRateClasses[0];
        for (const auto& c : kRateClasses)
            if (sampleRate >= c.fromHz)
                found = &c;
        return *found;
    }

    // Shares `count` items out over phases [from, to) as evenly as whole items allow: the items
    // of phase c are [start[c], start[c + 1]); phases outside take none.
    template <size_t size>
    void spreadItems (std::array<int, size>& start, int first, int count, int from, int to) noexcept
    {
        const int phases = std::max (to - from, 1);
        for (int c = 0; c < (int) size; ++c)
        {
            const int done = std::clamp (c - from, 0, phases);
            start[(size_t) c] = first + (int) ((long long) count * done / phases);
        }
    }

    // What each half of a real transform of 2 B points costs, in products with one tail partition
    // (B bins), roughly; used only to even out the phases (the block-cost benchmark shows how
    // evenly). The forward's second half also splits the real bins, the inverse's first joins them.
    struct HalfTransformCosts
    {
        double forwardFirst, forwardSecond, inverseFirst, inverseSecond;
    };

    HalfTransformCosts halfTransformCosts (int tailBlockSamples) noexcept
    {
        const double stages = std::log2 ((double) tailBlockSamples);
        return { 1.0 * stages, 0.8 * stages, 1.5 * stages, 0.8 * stages };
    }
} // namespace

PartitionPlan planFor (double sampleRate, int partitions) noexcept
{
    PartitionPlan plan;
    partitions = std::clamp (partitions, 0, kMaxPartitions);

    const auto& rateClass = classFor (sampleRate);
    const int phases = rateClass.phases;
    const auto counts = partitionCounts (phases, rateClass.far, partitions);
    plan.headPartitions = counts.head;
    if (counts.tail == 0)
        return plan;

    const int inversePhase = std::max (phases / 4 - 1, 1);
    plan.phases = phases;
    plan.inversePhase = inversePhase;
    plan.secondChannelPhase = phases / 2;
    plan.tailBlockSamples = phases * kBlockSamples;
    plan.tailPartitions = counts.tail;

    if (counts.far > 0)
    {
        constexpr int farPhases = PartitionPlan::kFarPhases;
        plan.farPartitions = counts.far;
        plan.farSecondChannelPhase = farPhases / 2;
        const int farStart = (counts.head + counts.tail * phases) * kBlockSamples;
        plan.farDuePhase = (farStart - PartitionPlan::kFarBlockSamples) / kBlockSamples;
        spreadItems (plan.farItemStart, 0, PartitionPlan::kFarItems, 0, plan.farDuePhase);
        // Runs of 64 bins, which every vector width takes whole.
        constexpr int runs = PartitionPlan::kFarBlockSamples / 64;
        spreadItems (plan.farBinStart, 0, runs, plan.farDuePhase + 1, farPhases);
        for (auto& start : plan.farBinStart)
            start *= 64;
    }

    // Share the products with partitions 1 and up so that every block does about the same work
    // once the halves of the transforms (and the product with partition 0) are counted, in this
    // channel and, half a cycle later, in the other.
    const auto costs = halfTransformCosts (plan.tailBlockSamples);
    const int spread = plan.tailPartitions - 1;
    const double perChannel = spread + 1 + costs.forwardFirst + costs.forwardSecond + costs.inverseFirst
                              + costs.inverseSecond;
    const double perPhase = 2.0 * perChannel / phases;

    std::array<double, PartitionPlan::kMaxPhases> extra {};
    for (int offset : { 0, plan.secondChannelPhase })
    {
        const auto at = [&] (int c) -> double& { return extra[(size_t) ((c + offset) % phases)]; };
        at (phases - 1) += costs.forwardFirst;
        at (0) += costs.forwardSecond + 1.0;
        at (inversePhase) += costs.inverseFirst;
        at (inversePhase + 1) += costs.inverseSecond;
    }
    std::array<double, PartitionPlan::kMaxPhases> share {};
    double shares = 0.0;
    for (int c = 0; c < phases; ++c)
    {
        // Both channels' chunks for this phase land in the same block (the plan is symmetric
        // under the half-cycle shift).
        share[(size_t) c] = std::max (perPhase - extra[(size_t) c], 0.0);
        shares += share[(size_t) c];
    }

    double sum = 0.0;
    plan.chunkStart[0] = 1;
    for (int c = 0; c < phases; ++c)
    {
        sum += share[(size_t) c];
        const int end = shares > 0.0 ? 1 + (int) std::lround (spread * sum / shares) : 1;
        plan.chunkStart[(size_t) c + 1] = std::clamp (end, plan.chunkStart[(size_t) c], plan.tailPartitions);
    }
    plan.chunkStart[(size_t) phases] = plan.tailPartitions;
    return plan;
}

PartitionedSpectraWriter::PartitionedSpectraWriter (PartitionedSpectra* spectra, const PartitionPlan& plan) noexcept
    : out (spectra)
{
    if (out == nullptr)
        return;
    out->plan = plan;
    // Partitions the response never reaches multiply to nothing.
    std::fill_n (out->head.begin(), plan.headPartitions * 2 * kBlockSamples, 0.0f);
    std::fill_n (out->tail.begin(), plan.spectraFloats(), 0.0f);
}

void PartitionedSpectraWriter::add (int index, double value) noexcept
{
    if (out == nullptr)
        return;
    const auto& plan = out->plan;
    const int headSamples = plan.headPartitions * kBlockSamples;
    const int farStart = headSamples + plan.tailPartitions * plan.tailBlockSamples;

    int partition, position;
    Level level;
    if (index < headSamples)
    {
        partition = index / kBlockSamples;
        position = index % kBlockSamples;
        level = Level::head;
    }
    else if (index < farStart)
    {
        partition = (index - headSamples) / plan.tailBlockSamples;
        position = (index - headSamples) % plan.tailBlockSamples;
        level = Level::tail;
    }
    else
    {
        partition = (index - farStart) / PartitionPlan::kFarBlockSamples;
        position = (index - farStart) % PartitionPlan::kFarBlockSamples;
        level = Level::far;
        if (partition >= plan.farPartitions)
            return;
    }

    if (partition != pendingPartition || level != pendingLevel)
    {
        transformPending();
        pendingPartition = partition;
        pendingLevel = level;
        samples.fill (0.0f);
    }
    samples[(size_t) position] = (float) value;
}

void PartitionedSpectraWriter::transformPending() noexcept
{
    if (pendingPartition < 0)
        return;

    const auto& plan = out->plan;
    const auto& transform = realTransform();
    if (pendingLevel == Level::far)
    {
        // As the convolver transforms its input: evens and odds in place, then step by step.
        constexpr int block = PartitionPlan::kFarBlockSamples;
        float* re = out->tail.data() + plan.farOffsetFloats() + pendingPartition * 2 * block;
        float* im = re + block;
        for (int k = 0; k < block / 2; ++k)
        {
            re[k] = samples[(size_t) (2 * k)];
            im[k] = samples[(size_t) (2 * k + 1)];
        }
        for (int step = 0; step < RealTransform::kForwardSteps; ++step)
            transform.forwardStep (re, im, step);
    }
    else
    {
        const bool inTail = pendingLevel == Level::tail;
        const int block = inTail ? plan.tailBlockSamples : kBlockSamples;
        float* re = (inTail ? out->tail.data() : out->head.data()) + pendingPartition * 2 * block;
        transform.forwardPadded (samples.data(), re, re + block, 2 * block);
    }
    pendingPartition = -1;
}

void PartitionedSpectraWriter::finish() noexcept
{
    transformPending();
}

} // namespace greylag
