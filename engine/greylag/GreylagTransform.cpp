#include "GreylagTransform.h"

#include "GreylagClones.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace greylag
{
namespace
{
    Transform128::Twiddles makeTwiddles (double sign) noexcept
    {
        Transform128::Twiddles t;
        for (int stage = 0; stage < Transform128::kStages; ++stage)
        {
            const int half = 1 << stage;
            const double angle = sign * 2.0 * std::numbers::pi / (double) (2 * half);
            const float stepRe = (float) std::cos (angle);
            const float stepIm = (float) std::sin (angle);

            float wRe = 1.0f, wIm = 0.0f;
            for (int k = 0; k < half; ++k)
            {
                t.re[(size_t) (half - 1 + k)] = wRe;
                t.im[(size_t) (half - 1 + k)] = wIm;
                const float nextRe = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = nextRe;
            }
        }
        return t;
    }

    // One stage; the half length is a constant so the compiler can unroll and vectorise
    // the short early stages across groups as well as the long late ones within a group.
    template <int half>
    inline __attribute__ ((always_inline)) void stage (float* __restrict re, float* __restrict im,
                                                       const float* __restrict wr, const float* __restrict wi) noexcept
    {
        for (int start = 0; start < kTransformSize; start += 2 * half)
        {
            float* aRe = re + start;
            float* aIm = im + start;
            float* bRe = aRe + half;
            float* bIm = aIm + half;

            for (int k = 0; k < half; ++k)
            {
                const float vRe = bRe[k] * wr[k] - bIm[k] * wi[k];
                const float vIm = bRe[k] * wi[k] + bIm[k] * wr[k];
                bRe[k] = aRe[k] - vRe;
                bIm[k] = aIm[k] - vIm;
                aRe[k] += vRe;
                aIm[k] += vIm;
            }
        }
    }

    GREYLAG_VECTOR_CLONES void butterflies (float* __restrict re, float* __restrict im, const float* __restrict wr,
                                            const float* __restrict wi) noexcept
    {
        stage<1> (re, im, wr, wi);
        stage<2> (re, im, wr + 1, wi + 1);
        stage<4> (re, im, wr + 3, wi + 3);
        stage<8> (re, im, wr + 7, wi + 7);
        stage<16> (re, im, wr + 15, wi + 15);
        stage<32> (re, im, wr + 31, wi + 31);
        stage<64> (re, im, wr + 63, wi + 63);
    }
} // namespace

Transform128::Transform128() noexcept : forwardTwiddles (makeTwiddles (1.0)), inverseTwiddles (makeTwiddles (-1.0))
{
    for (int i = 0; i < kTransformSize; ++i)
    {
        int r = 0;
        for (int bit = 0; bit < kStages; ++bit)
            r |= ((i >> bit) & 1) << (kStages - 1 - bit);
        bitReversed[(size_t) i] = (unsigned char) r;
    }
}

void Transform128::forward (float* re, float* im) const noexcept
{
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

    constexpr float scale = 1.0f / (float) kTransformSize;
    for (int i = 0; i < kTransformSize; ++i)
    {
        re[i] *= scale;
        im[i] *= scale;
    }
}

} // namespace greylag
