/*
 * Builds the 128-point complex transform on split arrays. The constructor fills a bit-reversal
 * table and two twiddle tables, one for each sign. Forward and inverse both swap the input into
 * bit-reversed order and run the shared butterfly stages on it. The inverse then scales the result
 * by 1 / kTransformSize.
 */
#include "GreylagTransform.h"

#include "GreylagButterflies.h"
#include "GreylagClones.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace greylag
{
namespace
{
    // sign is +1 for forward and -1 for inverse. Stage s stores half = 2^s twiddles at indices
    // half - 1 + k, so stage 0 sits at 0, stage 1 at 1..2 and stage 2 at 3..6.
    Transform128::Twiddles makeTwiddles (double sign) noexcept
    {
        Transform128::Twiddles t;
        for (int stage = 0; stage < Transform128::kStages; ++stage)
        {
            const int half = 1 << stage;
            const double angle = sign * 2.0 * std::numbers::pi / (double) (2 * half);
            // Only the step comes from cos and sin in double; the rest of each sequence is
            // advanced in float.
            const float stepRe = (float) std::cos (angle);
            const float stepIm = (float) std::sin (angle);

            float wRe = 1.0f, wIm = 0.0f;
            for (int k = 0; k < half; ++k)
            {
                t.re[(size_t) (half - 1 + k)] = wRe;
                t.im[(size_t) (half - 1 + k)] = wIm;
                // The old wRe is still needed to update wIm, so the new real part waits in nextRe.
                const float nextRe = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = nextRe;
            }
        }
        return t;
    }

    GREYLAG_VECTOR_CLONES void butterflies (float* __restrict re, float* __restrict im, const float* __restrict wr,
                                            const float* __restrict wi) noexcept
    {
        stages<kTransformSize> (re, im, wr, wi);
    }
} // namespace

Transform128::Transform128() noexcept : forwardTwiddles (makeTwiddles (1.0)), inverseTwiddles (makeTwiddles (-1.0))
{
    // With 7 bits, index 1 (0000001) maps to 64 (1000000).
    for (int i = 0; i < kTransformSize; ++i)
        bitReversed[(size_t) i] = (unsigned char) reversedBits (i, kStages);
}

void Transform128::forward (float* re, float* im) const noexcept
{
    // Swapping only when i < j moves each pair once; a second swap would undo it, and fixed points
    // stay put.
    for (int i = 0; i < kTransformSize; ++i)
        if (const int j = bitReversed[(size_t) i]; i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    butterflies (re, im, forwardTwiddles.re.data(), forwardTwiddles.im.data());
}

void Transform128::inverse (float* re, float* im) const noexcept
{
    for (int i = 0; i < kTransformSize; ++i)
        if (const int j = bitReversed[(size_t) i]; i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    butterflies (re, im, inverseTwiddles.re.data(), inverseTwiddles.im.data());

    // 1/128 is a power of two, so the scaling itself adds no rounding.
    constexpr float scale = 1.0f / (float) kTransformSize;
    for (int i = 0; i < kTransformSize; ++i)
    {
        re[i] *= scale;
        im[i] *= scale;
    }
}

} // namespace greylag
