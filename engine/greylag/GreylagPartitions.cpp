#include "GreylagPartitions.h"

#include <algorithm>
#include <cmath>

namespace greylag
{
namespace
{
    // 64-sample blocks per tail partition. Longer tail partitions multiply fewer bins per sample
    // but lengthen the head, which is multiplied every block; measured per rate.
    int phasesForRate (double sampleRate) noexcept
    {
        if (sampleRate < 66000.0)
            return 4;
        if (sampleRate < 264000.0)
            return 8;
        return 16;
    }

    // What each half of a real transform of 2 B points costs, in products with one tail partition
    // (B bins), measured; used only to even out the phases. The first halves reorder the samples,
    // and the inverse's also joins the real bins.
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

    const int phases = phasesForRate (sampleRate);
    const int inversePhase = std::max (phases / 4 - 1, 1);
    const int head = phases + inversePhase + 1;
    if (partitions <= head)
    {
        plan.headPartitions = partitions;
        return plan;
    }

    plan.headPartitions = head;
    plan.phases = phases;
    plan.inversePhase = inversePhase;
    plan.secondChannelPhase = phases / 2;
    plan.tailBlockSamples = phases * kBlockSamples;
    plan.tailPartitions = ((partitions - head) * kBlockSamples + plan.tailBlockSamples - 1) / plan.tailBlockSamples;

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
    std::fill_n (out->tail.begin(), plan.tailPartitions * 2 * plan.tailBlockSamples, 0.0f);
}

void PartitionedSpectraWriter::add (int index, double value) noexcept
{
    if (out == nullptr)
        return;
    const auto& plan = out->plan;
    const int headSamples = plan.headPartitions * kBlockSamples;

    int partition, position;
    bool inTail;
    if (index < headSamples)
    {
        partition = index / kBlockSamples;
        position = index % kBlockSamples;
        inTail = false;
    }
    else
    {
        if (plan.tailBlockSamples == 0)
            return;
        partition = (index - headSamples) / plan.tailBlockSamples;
        position = (index - headSamples) % plan.tailBlockSamples;
        inTail = true;
        if (partition >= plan.tailPartitions)
            return;
    }

    if (partition != pendingPartition || inTail != pendingInTail)
    {
        transformPending();
        pendingPartition = partition;
        pendingInTail = inTail;
        samples.fill (0.0f);
    }
    samples[(size_t) position] = (float) value;
}

void PartitionedSpectraWriter::transformPending() noexcept
{
    if (pendingPartition < 0)
        return;

    const int block = pendingInTail ? out->plan.tailBlockSamples : kBlockSamples;
    float* re = (pendingInTail ? out->tail.data() : out->head.data()) + pendingPartition * 2 * block;
    realTransform().forwardPadded (samples.data(), re, re + block, 2 * block);
    pendingPartition = -1;
}

void PartitionedSpectraWriter::finish() noexcept
{
    transformPending();
}

} // namespace greylag
