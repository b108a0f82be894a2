#include "GreylagRealTransform.h"

#include "GreylagButterflies.h"
#include "GreylagClones.h"

#include <algorithm>
#include <cstddef>
#include <numbers>
#include <utility>

namespace greylag
{
namespace
{
    // cos and sin of 2 pi k / n from a few IEEE operations, not the maths library, whose last bits
    // may differ between its versions for one CPU and another: the angle is folded into the first
    // eighth of a turn and summed as Taylor series.
    std::pair<double, double> cosSinOfTurn (int k, int n) noexcept
    {
        // 8 k / n = octant + fraction
        const long long scaled = 8LL * k;
        const int octant = (int) ((scaled / n) % 8);
        double x = (double) (scaled % n) / (double) n * (std::numbers::pi / 4.0);
        const bool mirrored = (octant & 1) != 0;
        if (mirrored)
            x = std::numbers::pi / 4.0 - x;

        double c = 0.0, s = 0.0, term = 1.0;
        for (int i = 0; i < 24; ++i)
        {
            if (i % 2 == 0)
                c += (i % 4 == 0 ? term : -term);
            else
                s += (i % 4 == 1 ? term : -term);
            term = term * x / (double) (i + 1);
        }
        if (mirrored)
            std::swap (c, s);

        // Rotate by octant / 2 quarter turns (the mirrored octants were folded above).
        switch (octant / 2)
        {
            case 0: return { c, s };
            case 1: return { -s, c };
            case 2: return { -c, -s };
            default: return { s, -c };
        }
    }

    constexpr int log2Of (int n) noexcept
    {
        int bits = 0;
        while ((1 << bits) < n)
            ++bits;
        return bits;
    }

    // The tables a transform reads.
    struct Tables
    {
        const float* wr;      // e^(+i 2 pi k / 2h) at h - 1 + k
        const float* wi;      // its imaginary part, negated for the inverse transform
        const float* splitWi; // the forward imaginary parts, for splitting and joining the real bins
        const unsigned short* bitReversed;
        int maxBits;
    };

    // The stages of a half-point transform but the last work on its two halves apart; the first
    // half's, and then the second half's with the last stage, are the two halves of the work. The
    // first two stages run as the points are put in bit-reversed order, all in the first half.
    template <int half>
    inline __attribute__ ((always_inline)) void laterStagesOfFirstHalf (float* __restrict re, float* __restrict im,
                                                                        const Tables& t) noexcept
    {
        stages<half / 2, 4> (re, im, t.wr, t.wi);
    }

    template <int half>
    inline __attribute__ ((always_inline)) void stagesOfSecondHalf (float* __restrict re, float* __restrict im,
                                                                    const Tables& t) noexcept
    {
        stages<half / 2, 4> (re + half / 2, im + half / 2, t.wr, t.wi);
        stage<half, half / 2> (re, im, t.wr + half / 2 - 1, t.wi + half / 2 - 1);
    }

    // re and im (half points each) := the first two stages of point p := (re, im) of point
    // reversed (p), as `point` gives it.
    template <int half, bool forward, typename Point>
    inline __attribute__ ((always_inline)) void reorderWithFirstTwoStages (float* __restrict re, float* __restrict im,
                                                                           const Tables& t, Point point) noexcept
    {
        const int bitsShift = t.maxBits - log2Of (half);
        for (int p = 0; p < half; p += 4)
        {
            float r[4], i[4];
            for (int q = 0; q < 4; ++q)
                point (t.bitReversed[p + q] >> bitsShift, r[q], i[q]);
            firstTwoStagesOfFour<forward> (re + p, im + p, r, i);
        }
    }

    // x (2 half samples) to a packed spectrum: even samples as real parts and odd ones as imaginary
    // parts, in bit-reversed order, transformed; then Z = E + i O is split into the spectra of the
    // even and odd samples and joined: X[k] = E[k] + W^k O[k], X[half - k] = conj (E[k] - W^k O[k]),
    // W = e^(+i 2 pi / 2 half). With `padded`, x holds half samples and zeros are taken for the
    // rest: in bit-reversed order every odd point is then zero.
    template <int half, bool padded>
    inline __attribute__ ((always_inline)) void forwardOf (const Tables& t, const float* __restrict x,
                                                           float* __restrict re, float* __restrict im,
                                                           TransformPart part) noexcept
    {
        if (part != TransformPart::secondHalf)
        {
            if constexpr (padded)
            {
                const int bitsShift = t.maxBits - log2Of (half);
                for (int p = 0; p < half; p += 4)
                {
                    const int k0 = t.bitReversed[p] >> bitsShift, k2 = t.bitReversed[p + 2] >> bitsShift;
                    firstTwoStagesOfTwo<true> (re + p, im + p, x[2 * k0], x[2 * k0 + 1], x[2 * k2], x[2 * k2 + 1]);
                }
            }
            else
            {
                reorderWithFirstTwoStages<half, true> (re, im, t,
                                                       [x] (int k, float& r, float& i)
                                                       {
                                                           r = x[2 * k];
                                                           i = x[2 * k + 1];
                                                       });
            }
            laterStagesOfFirstHalf<half> (re, im, t);
        }
        if (part == TransformPart::firstHalf)
            return;
        stagesOfSecondHalf<half> (re, im, t);

        const float* wr = t.wr + half - 1;
        const float* wi = t.splitWi + half - 1;
        const float zr0 = re[0], zi0 = im[0];
        re[0] = zr0 + zi0;
        im[0] = zr0 - zi0;
        GREYLAG_INDEPENDENT_ITERATIONS
        for (int k = 1; k < half / 2; ++k)
        {
            const int m = half - k;
            const float er = 0.5f * (re[k] + re[m]);
            const float ei = 0.5f * (im[k] - im[m]);
            const float orr = 0.5f * (im[k] + im[m]);
            const float oi = 0.5f * (re[m] - re[k]);
            const float tr = wr[k] * orr - wi[k] * oi;
            const float ti = wr[k] * oi + wi[k] * orr;
            re[k] = er + tr;
            im[k] = ei + ti;
            re[m] = er - tr;
            im[m] = ti - ei;
        }
        // Bin half / 2 is its own partner and comes out of the complex transform as it is.
    }

    // The reverse: Z[k] = E[k] + i O[k] from X[k] and conj (X[half - k]), bit-reversed (this
    // function, with the first half's stages), transformed back, scaled and interleaved.
    template <int half>
    inline __attribute__ ((always_inline)) void joinAndReorder (const Tables& t, float* __restrict re,
                                                                float* __restrict im, float* __restrict work) noexcept
    {
        const float* wr = t.wr + half - 1;
        const float* wi = t.splitWi + half - 1;
        const float x0 = re[0], xHalf = im[0];
        // Joined into the free output buffer, then gathered from it in bit-reversed order: gathering
        // has no branch to mispredict.
        float* __restrict workRe = work;
        float* __restrict workIm = work + half;
        workRe[0] = 0.5f * (x0 + xHalf);
        workIm[0] = 0.5f * (x0 - xHalf);
        workRe[half / 2] = re[half / 2];
        workIm[half / 2] = im[half / 2];
        GREYLAG_INDEPENDENT_ITERATIONS
        for (int k = 1; k < half / 2; ++k)
        {
            const int m = half - k;
            const float er = 0.5f * (re[k] + re[m]);
            const float ei = 0.5f * (im[k] - im[m]);
            const float dr = 0.5f * (re[k] - re[m]);
            const float di = 0.5f * (im[k] + im[m]);
            // O = D conj (W^k)
            const float orr = dr * wr[k] + di * wi[k];
            const float oi = di * wr[k] - dr * wi[k];
            workRe[k] = er - oi;
            workIm[k] = ei + orr;
            workRe[m] = er + oi;
            workIm[m] = orr - ei;
        }

        reorderWithFirstTwoStages<half, false> (re, im, t,
                                                [workRe, workIm] (int k, float& r, float& i)
                                                {
                                                    r = workRe[k];
                                                    i = workIm[k];
                                                });
        laterStagesOfFirstHalf<half> (re, im, t);
    }

    template <int half>
    inline __attribute__ ((always_inline)) void inverseOf (const Tables& t, float* __restrict re,
                                                           float* __restrict im, float* __restrict x,
                                                           TransformPart part) noexcept
    {
        if (part != TransformPart::secondHalf)
            joinAndReorder<half> (t, re, im, x);
        if (part == TransformPart::firstHalf)
            return;
        stagesOfSecondHalf<half> (re, im, t);

        constexpr float scale = 1.0f / (float) half;
        for (int k = 0; k < half; ++k)
        {
            x[2 * k] = re[k] * scale;
            x[2 * k + 1] = im[k] * scale;
        }
    }

    // One version per size and vector width (the clones cannot be templates for every compiler).
#define GREYLAG_REAL_TRANSFORM_OF_SIZE(half)                                                                   \
    GREYLAG_VECTOR_CLONES void forward##half (const Tables& t, const float* x, float* re, float* im,           \
                                              TransformPart part) noexcept                                     \
    {                                                                                                          \
        forwardOf<half, false> (t, x, re, im, part);                                                           \
    }                                                                                                          \
    GREYLAG_VECTOR_CLONES void forwardPadded##half (const Tables& t, const float* x, float* re, float* im,     \
                                                    TransformPart part) noexcept                               \
    {                                                                                                          \
        forwardOf<half, true> (t, x, re, im, part);                                                            \
    }                                                                                                          \
    GREYLAG_VECTOR_CLONES void inverse##half (const Tables& t, float* re, float* im, float* x,                 \
                                              TransformPart part) noexcept                                     \
    {                                                                                                          \
        inverseOf<half> (t, re, im, x, part);                                                                  \
    }

    GREYLAG_REAL_TRANSFORM_OF_SIZE (8)
    GREYLAG_REAL_TRANSFORM_OF_SIZE (16)
    GREYLAG_REAL_TRANSFORM_OF_SIZE (32)
    GREYLAG_REAL_TRANSFORM_OF_SIZE (64)
    GREYLAG_REAL_TRANSFORM_OF_SIZE (128)
    GREYLAG_REAL_TRANSFORM_OF_SIZE (256)
    GREYLAG_REAL_TRANSFORM_OF_SIZE (512)
    GREYLAG_REAL_TRANSFORM_OF_SIZE (1024)
#undef GREYLAG_REAL_TRANSFORM_OF_SIZE
} // namespace

RealTransform::RealTransform() noexcept
{
    for (int half = 1; half <= kMaxHalf; half *= 2)
        for (int k = 0; k < half; ++k)
        {
            const auto [c, s] = cosSinOfTurn (k, 2 * half);
            forwardRe[(std::size_t) (half - 1 + k)] = (float) c;
            forwardIm[(std::size_t) (half - 1 + k)] = (float) s;
            inverseIm[(std::size_t) (half - 1 + k)] = (float) -s;
        }

    const int bits = log2Of (kMaxHalf);
    for (int i = 0; i < kMaxHalf; ++i)
        bitReversed[(std::size_t) i] = (unsigned short) reversedBits (i, bits);
}

void RealTransform::forward (const float* x, float* re, float* im, int size, TransformPart part) const noexcept
{
    const Tables t { forwardRe.data(), forwardIm.data(), forwardIm.data(), bitReversed.data(), log2Of (kMaxHalf) };
    switch (size / 2)
    {
        case 8: forward8 (t, x, re, im, part); break;
        case 16: forward16 (t, x, re, im, part); break;
        case 32: forward32 (t, x, re, im, part); break;
        case 64: forward64 (t, x, re, im, part); break;
        case 128: forward128 (t, x, re, im, part); break;
        case 256: forward256 (t, x, re, im, part); break;
        case 512: forward512 (t, x, re, im, part); break;
        case 1024: forward1024 (t, x, re, im, part); break;
        default: break;
    }
}

void RealTransform::forwardPadded (const float* x, float* re, float* im, int size, TransformPart part) const noexcept
{
    const Tables t { forwardRe.data(), forwardIm.data(), forwardIm.data(), bitReversed.data(), log2Of (kMaxHalf) };
    switch (size / 2)
    {
        case 8: forwardPadded8 (t, x, re, im, part); break;
        case 16: forwardPadded16 (t, x, re, im, part); break;
        case 32: forwardPadded32 (t, x, re, im, part); break;
        case 64: forwardPadded64 (t, x, re, im, part); break;
        case 128: forwardPadded128 (t, x, re, im, part); break;
        case 256: forwardPadded256 (t, x, re, im, part); break;
        case 512: forwardPadded512 (t, x, re, im, part); break;
        case 1024: forwardPadded1024 (t, x, re, im, part); break;
        default: break;
    }
}

void RealTransform::inverse (float* re, float* im, float* x, int size, TransformPart part) const noexcept
{
    const Tables t { forwardRe.data(), inverseIm.data(), forwardIm.data(), bitReversed.data(), log2Of (kMaxHalf) };
    switch (size / 2)
    {
        case 8: inverse8 (t, re, im, x, part); break;
        case 16: inverse16 (t, re, im, x, part); break;
        case 32: inverse32 (t, re, im, x, part); break;
        case 64: inverse64 (t, re, im, x, part); break;
        case 128: inverse128 (t, re, im, x, part); break;
        case 256: inverse256 (t, re, im, x, part); break;
        case 512: inverse512 (t, re, im, x, part); break;
        case 1024: inverse1024 (t, re, im, x, part); break;
        default: break;
    }
}

const RealTransform& realTransform() noexcept
{
    static const RealTransform instance;
    return instance;
}

} // namespace greylag
