#include "GreylagConvolver.h"

#include "GreylagClones.h"

#include <algorithm>

namespace greylag
{
namespace
{
    // sum += the products of kernel partitions [first, last) with the input spectra they meet:
    // partition k with the spectrum in slot (newest - k) modulo slots, at the bins' positions
    // [fromBin, toBin) (multiples of 64). Spectra are packed with `bins` real parts, then `bins`
    // imaginary parts; bin 0 holds two real bins (0 and Nyquist), each multiplied on its own. Most of the convolution's time is spent here: a group of four
    // vectors of bins is summed in registers while the partitions stream past (named variables,
    // not an array, so that the compiler keeps them there). Every vector width gives the same
    // float arithmetic per bin.
    typedef float Lanes8 __attribute__ ((vector_size (32)));
    typedef float Lanes16 __attribute__ ((vector_size (64)));

    template <typename Lanes>
    inline __attribute__ ((always_inline)) void
        multiplyAccumulateIn (float* __restrict sumRe, float* __restrict sumIm, const float* __restrict spectra,
                              const float* __restrict kernel, int bins, int first, int last, int newest,
                              int slots, int fromBin, int toBin) noexcept
    {
        constexpr int groupBins = 4 * (int) (sizeof (Lanes) / sizeof (float));

        if (first >= last || fromBin >= toBin)
            return;

        const int stride = 2 * bins;
        const float realRe = sumRe[0], realIm = sumIm[0];

        for (int group = fromBin; group < toBin; group += groupBins)
        {
            auto* groupRe = reinterpret_cast<Lanes*> (sumRe + group);
            auto* groupIm = reinterpret_cast<Lanes*> (sumIm + group);
            Lanes re0 = groupRe[0], re1 = groupRe[1], re2 = groupRe[2], re3 = groupRe[3];
            Lanes im0 = groupIm[0], im1 = groupIm[1], im2 = groupIm[2], im3 = groupIm[3];

            for (int k = first; k < last; ++k)
            {
                const int slot = newest - k < 0 ? newest - k + slots : newest - k;
                const auto* xr = reinterpret_cast<const Lanes*> (spectra + slot * stride + group);
                const auto* xi = reinterpret_cast<const Lanes*> (spectra + slot * stride + bins + group);
                const auto* hr = reinterpret_cast<const Lanes*> (kernel + k * stride + group);
                const auto* hi = reinterpret_cast<const Lanes*> (kernel + k * stride + bins + group);
                re0 += hr[0] * xr[0] - hi[0] * xi[0];
                im0 += hi[0] * xr[0] + hr[0] * xi[0];
                re1 += hr[1] * xr[1] - hi[1] * xi[1];
                im1 += hi[1] * xr[1] + hr[1] * xi[1];
                re2 += hr[2] * xr[2] - hi[2] * xi[2];
                im2 += hi[2] * xr[2] + hr[2] * xi[2];
                re3 += hr[3] * xr[3] - hi[3] * xi[3];
                im3 += hi[3] * xr[3] + hr[3] * xi[3];
            }

            groupRe[0] = re0;
            groupRe[1] = re1;
            groupRe[2] = re2;
            groupRe[3] = re3;
            groupIm[0] = im0;
            groupIm[1] = im1;
            groupIm[2] = im2;
            groupIm[3] = im3;
        }

        if (fromBin > 0)
            return;
        float dc = realRe, nyquist = realIm;
        for (int k = first; k < last; ++k)
        {
            const int slot = newest - k < 0 ? newest - k + slots : newest - k;
            dc += kernel[k * stride] * spectra[slot * stride];
            nyquist += kernel[k * stride + bins] * spectra[slot * stride + bins];
        }
        sumRe[0] = dc;
        sumIm[0] = nyquist;
    }

    // Sixteen lanes where AVX-512 has registers for them; eight elsewhere, since wider generic
    // vectors are split through memory for AVX2. One body per target, chosen when the library
    // loads, like the clones (clang 14 takes all but the default one for unused).
#define GREYLAG_MULTIPLY_ACCUMULATE_ARGUMENTS                                                                      \
    float *__restrict sumRe, float *__restrict sumIm, const float *__restrict spectra,                            \
        const float *__restrict kernel, int bins, int first, int last, int newest, int slots, int fromBin, int toBin
#if GREYLAG_SINGLE_VERSION
    void multiplyAccumulate (GREYLAG_MULTIPLY_ACCUMULATE_ARGUMENTS) noexcept
    {
        multiplyAccumulateIn<Lanes8> (sumRe, sumIm, spectra, kernel, bins, first, last, newest, slots, fromBin, toBin);
    }
#else
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#endif
    __attribute__ ((target ("avx512f"))) void multiplyAccumulate (GREYLAG_MULTIPLY_ACCUMULATE_ARGUMENTS) noexcept
    {
        multiplyAccumulateIn<Lanes16> (sumRe, sumIm, spectra, kernel, bins, first, last, newest, slots, fromBin, toBin);
    }
    __attribute__ ((target ("avx2"))) void multiplyAccumulate (GREYLAG_MULTIPLY_ACCUMULATE_ARGUMENTS) noexcept
    {
        multiplyAccumulateIn<Lanes8> (sumRe, sumIm, spectra, kernel, bins, first, last, newest, slots, fromBin, toBin);
    }
    __attribute__ ((target ("default"))) void multiplyAccumulate (GREYLAG_MULTIPLY_ACCUMULATE_ARGUMENTS) noexcept
    {
        multiplyAccumulateIn<Lanes8> (sumRe, sumIm, spectra, kernel, bins, first, last, newest, slots, fromBin, toBin);
    }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#endif
#undef GREYLAG_MULTIPLY_ACCUMULATE_ARGUMENTS
} // namespace

void Convolver::clear (int startPhase, int farStartPhase) noexcept
{
    headSpectra.fill (0.0f);
    tailSpectra.fill (0.0f);
    for (auto& s : tailSums)
        s.fill (0.0f);
    farSum.fill (0.0f);
    tailOutput.fill (0.0f);
    tailInput.fill (0.0f);
    headOverlap.fill (0.0f);
    headNewest = 0;
    tailNext = 0;
    phase = startPhase;
    collecting = 0;
    tailRead = 0;
    farNext = 0;
    farPhase = farStartPhase;
}

void Convolver::process (const float* input, float* output, const PartitionedSpectra& kernel) noexcept
{
    const auto& plan = kernel.plan;
    if (plan.headPartitions == 0)
    {
        std::fill_n (output, kBlockSamples, 0.0f);
        return;
    }

    convolveHead (input, output, kernel);
    if (plan.tailPartitions > 0)
    {
        const int ringSize = plan.farPartitions > 0 ? 2 * kFarBlock : 4 * plan.tailBlockSamples;
        advanceTail (input, kernel, ringSize);
        if (plan.farPartitions > 0)
            advanceFarTail (input, kernel, ringSize);
        addTail (output, ringSize);
    }
}

// The first partitions, uniformly: every block is transformed, multiplied with each head
// partition and transformed back, its second half overlapping the next block.
void Convolver::convolveHead (const float* input, float* output, const PartitionedSpectra& kernel) noexcept
{
    constexpr int size = 2 * kBlockSamples;
    const int partitions = kernel.plan.headPartitions;

    headNewest = headNewest + 1 < partitions ? headNewest + 1 : 0;
    float* slot = headSpectra.data() + headNewest * size;
    realTransform().forwardPadded (input, slot, slot + kBlockSamples, size);

    alignas (64) float sumRe[kBlockSamples] = {};
    alignas (64) float sumIm[kBlockSamples] = {};
    multiplyAccumulate (sumRe, sumIm, headSpectra.data(), kernel.head.data(), kBlockSamples, 0, partitions,
                        headNewest, partitions, 0, kBlockSamples);

    realTransform().inverse (sumRe, sumIm, scratch.data(), size);
    for (int i = 0; i < kBlockSamples; ++i)
    {
        output[i] = headOverlap[(size_t) i] + scratch[(size_t) i];
        headOverlap[(size_t) i] = scratch[(size_t) (kBlockSamples + i)];
    }
}

// This block's share of the tail's work (see PartitionPlan).
void Convolver::advanceTail (const float* input, const PartitionedSpectra& kernel, int ringSize) noexcept
{
    const auto& plan = kernel.plan;
    const int block = plan.tailBlockSamples;
    const int size = 2 * block;
    const int partitions = plan.tailPartitions;
    const int c = phase;
    const auto& transform = realTransform();

    std::copy_n (input, kBlockSamples, tailInput.begin() + c * kBlockSamples);

    if (c == 0)
    {
        // The last cycle's block: the rest of its transform, its product with partition 0, and
        // the last cycle's sum is complete.
        float* slot = tailSpectra.data() + tailNext * size;
        transform.forwardPadded (tailInput.data(), slot, slot + block, size, TransformPart::secondHalf);
        auto& closing = tailSums[(size_t) collecting];
        multiplyAccumulate (closing.data(), closing.data() + block, tailSpectra.data(), kernel.tail.data(), block, 0,
                            1, tailNext, partitions, 0, block);
        tailNext = tailNext + 1 < partitions ? tailNext + 1 : 0;
        collecting = 1 - collecting;
    }

    auto& sum = tailSums[(size_t) collecting];
    multiplyAccumulate (sum.data(), sum.data() + block, tailSpectra.data(), kernel.tail.data(), block,
                        plan.chunkStart[(size_t) c], plan.chunkStart[(size_t) c + 1], tailNext, partitions, 0, block);

    auto& previous = tailSums[(size_t) (1 - collecting)];
    if (c == plan.inversePhase)
    {
        transform.inverse (previous.data(), previous.data() + block, scratch.data(), size, TransformPart::firstHalf);
    }
    else if (c == plan.inversePhase + 1)
    {
        // The previous cycle's output starts with this block.
        transform.inverse (previous.data(), previous.data() + block, scratch.data(), size, TransformPart::secondHalf);
        addToTailOutput (scratch.data(), size, ringSize);
        std::fill_n (previous.begin(), size, 0.0f);
    }

    if (c == plan.phases - 1)
    {
        // The block is complete; the first half of its transform now, into the slot no partition
        // reads until the next block.
        float* slot = tailSpectra.data() + tailNext * size;
        transform.forwardPadded (tailInput.data(), slot, slot + block, size, TransformPart::firstHalf);
    }

    phase = c + 1 < plan.phases ? c + 1 : 0;
}

// This block's share of the far tail's work (see PartitionPlan).
void Convolver::advanceFarTail (const float* input, const PartitionedSpectra& kernel, int ringSize) noexcept
{
    const auto& plan = kernel.plan;
    const int partitions = plan.farPartitions;
    const int c = farPhase;
    const auto& transform = realTransform();
    float* spectra = tailSpectra.data() + plan.farOffsetFloats();
    const float* far = kernel.tail.data() + plan.farOffsetFloats();
    constexpr int size = 2 * kFarBlock;

    // Evens as real parts and odds as imaginary ones, where the stepped transform takes them.
    float* filling = spectra + farNext * size + c * (kBlockSamples / 2);
    for (int i = 0; i < kBlockSamples / 2; ++i)
    {
        filling[i] = input[2 * i];
        filling[kFarBlock + i] = input[2 * i + 1];
    }

    // The last cycle's block, complete: its transform, its product with partition 0, and the
    // sum transformed back.
    const int last = farNext > 0 ? farNext - 1 : partitions - 1;
    float* lastRe = spectra + last * size;
    for (int item = plan.farItemStart[(size_t) c]; item < plan.farItemStart[(size_t) c + 1]; ++item)
    {
        if (item < RealTransform::kForwardSteps)
            transform.forwardStep (lastRe, lastRe + kFarBlock, item);
        else if (item == RealTransform::kForwardSteps)
            multiplyAccumulate (farSum.data(), farSum.data() + kFarBlock, spectra, far, kFarBlock, 0, 1, last,
                                partitions, 0, kFarBlock);
        else
            transform.inverseStep (farSum.data(), farSum.data() + kFarBlock, item - RealTransform::kForwardSteps - 1,
                                   nullptr, 0, 0);
    }

    // Its output starts with this block; the sum is left zero for this cycle's products.
    if (c == plan.farDuePhase)
        transform.inverseStep (farSum.data(), farSum.data() + kFarBlock, RealTransform::kInverseSteps - 1,
                               tailOutput.data(), ringSize, tailRead);

    // The products with partitions 1 and up, all of them for a run of bins at a time, so that the
    // sums stay in registers while the partitions stream past.
    multiplyAccumulate (farSum.data(), farSum.data() + kFarBlock, spectra, far, kFarBlock, 1, partitions, farNext,
                        partitions, plan.farBinStart[(size_t) c], plan.farBinStart[(size_t) c + 1]);

    if (c + 1 < PartitionPlan::kFarPhases)
    {
        farPhase = c + 1;
    }
    else
    {
        farPhase = 0;
        farNext = farNext + 1 < partitions ? farNext + 1 : 0;
    }
}

// Adds to the output ring from the read position on, in at most two runs.
void Convolver::addToTailOutput (const float* samples, int count, int ringSize) noexcept
{
    const int first = std::min (count, ringSize - tailRead);
    float* out = tailOutput.data();
    for (int i = 0; i < first; ++i)
        out[tailRead + i] += samples[i];
    for (int i = first; i < count; ++i)
        out[i - first] += samples[i];
}

void Convolver::addTail (float* output, int ringSize) noexcept
{
    // The ring is a whole number of blocks long, so a block never wraps.
    float* ring = tailOutput.data() + tailRead;
    for (int i = 0; i < kBlockSamples; ++i)
        output[i] += ring[i];
    std::fill_n (ring, kBlockSamples, 0.0f);
    tailRead = tailRead + kBlockSamples < ringSize ? tailRead + kBlockSamples : 0;
}

} // namespace greylag
