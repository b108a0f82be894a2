/*
 * Uniformly partitioned overlap-add convolution. Each call transforms one input block, zero-padded
 * to kTransformSize, into the channel's next delay slot. It then sums the product of every kernel
 * partition k with the spectrum of the block k blocks old. The sum is transformed back and the
 * previous block's tail is added to it. Per-channel state is the ring of slot spectra, the next
 * slot index and the overlap tail. prepare sets the kernel and clears everything; convolve then
 * runs once per block and channel.
 */
#include "GreylagUniformConvolution.h"

#include "GreylagClones.h"

#include <algorithm>

namespace greylag
{
namespace
{
    // One vector holds 16 floats (64 bytes); kVectors counts the vectors per spectrum.
    typedef float Lanes __attribute__ ((vector_size (64)));
    constexpr int kLanes = 16;
    constexpr int kVectors = kTransformSize / kLanes;

    // The sums stay in local vectors and are written out once at the end, so accRe and accIm are
    // overwritten, not added to.
    GREYLAG_VECTOR_CLONES void accumulateProducts (float* accRe, float* accIm, const float* delayRe,
                                                   const float* delayIm, const float* kernelRe, const float* kernelIm,
                                                   int partitions, int newestSlot, bool forward) noexcept
    {
        Lanes sumRe[kVectors] = {}, sumIm[kVectors] = {};

        for (int step = 0; step < partitions; ++step)
        {
            // Both sweeps add the same terms, visiting partitions 0 to P-1 or P-1 down to 0.
            const int k = forward ? step : partitions - 1 - step;
            // Ring index of the block k blocks older than the newest: with 4 partitions, newest
            // slot 1 and k = 3, 1 - 3 = -2 wraps to 2.
            const int slot = newestSlot - k < 0 ? newestSlot - k + partitions : newestSlot - k;

            const auto* xr = reinterpret_cast<const Lanes*> (delayRe + slot * kTransformSize);
            const auto* xi = reinterpret_cast<const Lanes*> (delayIm + slot * kTransformSize);
            const auto* hr = reinterpret_cast<const Lanes*> (kernelRe + k * kTransformSize);
            const auto* hi = reinterpret_cast<const Lanes*> (kernelIm + k * kTransformSize);

            for (int v = 0; v < kVectors; ++v)
            {
                // Complex product (hr + i hi)(xr + i xi) added to the running sum.
                sumRe[v] += hr[v] * xr[v] - hi[v] * xi[v];
                sumIm[v] += hi[v] * xr[v] + hr[v] * xi[v];
            }
        }

        for (int v = 0; v < kVectors; ++v)
        {
            reinterpret_cast<Lanes*> (accRe)[v] = sumRe[v];
            reinterpret_cast<Lanes*> (accIm)[v] = sumIm[v];
        }
    }
} // namespace

void UniformConvolution::prepare (const KernelSet& newKernel) noexcept
{
    // Clearing after the swap keeps delay spectra and tails built for the old kernel out of the
    // new one.
    kernel = newKernel;
    clear();
}

void UniformConvolution::clear() noexcept
{
    for (auto& c : channels)
    {
        c.overlapTail.fill (0.0f);
        c.delayLine.fill (0.0f);
        c.nextSlot = 0;
    }
    // One sweep direction is shared by both channels and flips on every convolve call.
    sweepForward = true;
}

void UniformConvolution::convolve (int channel, const float* input, float* output) noexcept
{
    auto& c = channels[(size_t) channel];
    const int partitions = kernel.partitions;
    const int slot = c.nextSlot;

    float* xr = c.slotRe (slot);
    float* xi = c.slotIm (slot);
    std::copy_n (input, kBlockSamples, xr);
    // The second half is zeros so that a block convolved with a 64-sample partition fits in 128
    // points without wrapping.
    std::fill (xr + kBlockSamples, xr + kTransformSize, 0.0f);
    // The input is real, so the imaginary part starts at zero.
    std::fill (xi, xi + kTransformSize, 0.0f);
    transform.forward (xr, xi);

    alignas (64) float accRe[kTransformSize] = {};
    alignas (64) float accIm[kTransformSize] = {};
    // With no partitions the accumulators stay zero and the output is only the old tail.
    if (partitions > 0)
        accumulateProducts (accRe, accIm, c.slotRe (0), c.slotIm (0), kernel.re, kernel.im, partitions, slot,
                            sweepForward);
    // Alternate the sweep so the next one starts where this one left the cache warm.
    sweepForward = ! sweepForward;
    // The ring advances one slot: with 3 partitions, slot 2 is followed by slot 0.
    c.nextSlot = partitions > 0 ? (slot + 1) % partitions : 0;

    // Only the real part of the inverse is used as the signal.
    transform.inverse (accRe, accIm);
    for (int j = 0; j < kBlockSamples; ++j)
    {
        // Overlap-add: the first half completes the previous block's tail, and the second half is
        // kept as the tail for the next block.
        output[j] = c.overlapTail[(size_t) j] + accRe[j];
        c.overlapTail[(size_t) j] = accRe[kBlockSamples + j];
    }
}

} // namespace greylag
