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
        const float* splitWr; // e^(+i 2 pi k / 2h) at h - 1 + p, k the bin at position p
        const float* splitWi;
    };

    // One radix-2 decimation-in-frequency stage of an n-point complex transform on split arrays:
    // natural order in, and after every stage the output in bit-reversed order, which the products
    // do not mind as long as the kernel's spectra are ordered alike.
    template <int n, int half>
    inline __attribute__ ((always_inline)) void frequencyStage (float* __restrict re, float* __restrict im,
                                                                const float* __restrict wr,
                                                                const float* __restrict wi) noexcept
    {
        for (int start = 0; start < n; start += 2 * half)
        {
            float* aRe = re + start;
            float* aIm = im + start;
            float* bRe = aRe + half;
            float* bIm = aIm + half;
            for (int k = 0; k < half; ++k)
            {
                const float dRe = aRe[k] - bRe[k];
                const float dIm = aIm[k] - bIm[k];
                aRe[k] += bRe[k];
                aIm[k] += bIm[k];
                bRe[k] = dRe * wr[k] - dIm * wi[k];
                bIm[k] = dRe * wi[k] + dIm * wr[k];
            }
        }
    }

    // frequencyStage<n, half> then frequencyStage<n, half / 2> in one pass over the points, each
    // group of four loaded and stored once, with the very arithmetic of the two stages.
    template <int n, int half>
    inline __attribute__ ((always_inline)) void frequencyStagePair (float* __restrict re, float* __restrict im,
                                                                    const Tables& t) noexcept
    {
        constexpr int quarter = half / 2;
        const float* w1r = t.wr + half - 1;
        const float* w1i = t.wi + half - 1;
        const float* w2r = t.wr + quarter - 1;
        const float* w2i = t.wi + quarter - 1;
        for (int start = 0; start < n; start += 2 * half)
        {
            float* r0 = re + start;
            float* i0 = im + start;
            float* r1 = r0 + quarter;
            float* i1 = i0 + quarter;
            float* r2 = r0 + half;
            float* i2 = i0 + half;
            float* r3 = r0 + half + quarter;
            float* i3 = i0 + half + quarter;
            for (int k = 0; k < quarter; ++k)
            {
                // The first stage: (0, 2) with twiddle k and (1, 3) with twiddle k + quarter.
                const float dRe02 = r0[k] - r2[k], dIm02 = i0[k] - i2[k];
                const float dRe13 = r1[k] - r3[k], dIm13 = i1[k] - i3[k];
                const float aRe0 = r0[k] + r2[k], aIm0 = i0[k] + i2[k];
                const float aRe1 = r1[k] + r3[k], aIm1 = i1[k] + i3[k];
                const float aRe2 = dRe02 * w1r[k] - dIm02 * w1i[k];
                const float aIm2 = dRe02 * w1i[k] + dIm02 * w1r[k];
                const float aRe3 = dRe13 * w1r[k + quarter] - dIm13 * w1i[k + quarter];
                const float aIm3 = dRe13 * w1i[k + quarter] + dIm13 * w1r[k + quarter];
                // The second: (0, 1) and (2, 3), both with twiddle k.
                const float dRe01 = aRe0 - aRe1, dIm01 = aIm0 - aIm1;
                const float dRe23 = aRe2 - aRe3, dIm23 = aIm2 - aIm3;
                r0[k] = aRe0 + aRe1;
                i0[k] = aIm0 + aIm1;
                r2[k] = aRe2 + aRe3;
                i2[k] = aIm2 + aIm3;
                r1[k] = dRe01 * w2r[k] - dIm01 * w2i[k];
                i1[k] = dRe01 * w2i[k] + dIm01 * w2r[k];
                r3[k] = dRe23 * w2r[k] - dIm23 * w2i[k];
                i3[k] = dRe23 * w2i[k] + dIm23 * w2r[k];
            }
        }
    }

    // Two groups of four points in one register; loads and stores need not be aligned.
    typedef float Lanes8 __attribute__ ((vector_size (32), aligned (4)));

#define GREYLAG_SHUFFLE(a, b, i0, i1, i2, i3) __builtin_shufflevector (a, b, i0, i1, i2, i3, i0 + 4, i1 + 4, i2 + 4, i3 + 4)

    // The last two stages of the forward direction for groups of four points, whose twiddles
    // are 1 and +i: sums and differences, two groups at a time with the points moved between
    // lanes (the arithmetic is the scalar one lane by lane).
    template <int n>
    inline __attribute__ ((always_inline)) void lastTwoFrequencyStages (float* __restrict re,
                                                                        float* __restrict im) noexcept
    {
        if constexpr (n % 8 == 0)
        {
            for (int p = 0; p < n; p += 8)
            {
                const Lanes8 r = *reinterpret_cast<const Lanes8*> (re + p);
                const Lanes8 i = *reinterpret_cast<const Lanes8*> (im + p);
                // (0 1 2 3) -> (0 + 2, 1 + 3, 0 - 2, (1 - 3) i)
                const Lanes8 rLow = GREYLAG_SHUFFLE (r, r, 0, 1, 0, 1), rHigh = GREYLAG_SHUFFLE (r, r, 2, 3, 2, 3);
                const Lanes8 iLow = GREYLAG_SHUFFLE (i, i, 0, 1, 0, 1), iHigh = GREYLAG_SHUFFLE (i, i, 2, 3, 2, 3);
                const Lanes8 rSum = rLow + rHigh, rDifference = rLow - rHigh;
                const Lanes8 iSum = iLow + iHigh, iDifference = iLow - iHigh;
                const Lanes8 negated = -iDifference;
                const Lanes8 aRe = GREYLAG_SHUFFLE (GREYLAG_SHUFFLE (rSum, rDifference, 0, 1, 8, 9), negated, 0, 1, 2, 9);
                const Lanes8 aIm = GREYLAG_SHUFFLE (GREYLAG_SHUFFLE (iSum, iDifference, 0, 1, 8, 9), rDifference, 0, 1, 2, 9);
                // (0 1 2 3) -> (0 + 1, 0 - 1, 2 + 3, 2 - 3)
                const Lanes8 reEven = GREYLAG_SHUFFLE (aRe, aRe, 0, 0, 2, 2), reOdd = GREYLAG_SHUFFLE (aRe, aRe, 1, 1, 3, 3);
                const Lanes8 imEven = GREYLAG_SHUFFLE (aIm, aIm, 0, 0, 2, 2), imOdd = GREYLAG_SHUFFLE (aIm, aIm, 1, 1, 3, 3);
                *reinterpret_cast<Lanes8*> (re + p) = GREYLAG_SHUFFLE (reEven + reOdd, reEven - reOdd, 0, 9, 2, 11);
                *reinterpret_cast<Lanes8*> (im + p) = GREYLAG_SHUFFLE (imEven + imOdd, imEven - imOdd, 0, 9, 2, 11);
            }
        }
        else
        {
            for (int p = 0; p < n; p += 4)
            {
                const float r0 = re[p] + re[p + 2], r2 = re[p] - re[p + 2];
                const float i0 = im[p] + im[p + 2], i2 = im[p] - im[p + 2];
                const float r1 = re[p + 1] + re[p + 3], r3 = -(im[p + 1] - im[p + 3]);
                const float i1 = im[p + 1] + im[p + 3], i3 = re[p + 1] - re[p + 3];
                re[p] = r0 + r1;
                im[p] = i0 + i1;
                re[p + 1] = r0 - r1;
                im[p + 1] = i0 - i1;
                re[p + 2] = r2 + r3;
                im[p + 2] = i2 + i3;
                re[p + 3] = r2 - r3;
                im[p + 3] = i2 - i3;
            }
        }
    }

    // Every forward stage of an n-point transform from the one with half length `half` down.
    template <int n, int half = n / 2>
    inline __attribute__ ((always_inline)) void frequencyStages (float* __restrict re, float* __restrict im,
                                                                 const Tables& t) noexcept
    {
        if constexpr (half > 4)
        {
            frequencyStagePair<n, half> (re, im, t);
            frequencyStages<n, half / 4> (re, im, t);
        }
        else if constexpr (half > 2)
        {
            frequencyStage<n, half> (re, im, t.wr + half - 1, t.wi + half - 1);
            frequencyStages<n, half / 2> (re, im, t);
        }
        else
        {
            lastTwoFrequencyStages<n> (re, im);
        }
    }

    // The inverse direction's first two stages on bit-reversed points, in groups of four, whose
    // twiddles are 1 and -i; as above, two groups at a time.
    template <int n>
    inline __attribute__ ((always_inline)) void firstTwoTimeStages (float* __restrict re, float* __restrict im) noexcept
    {
        if constexpr (n % 8 == 0)
        {
            for (int p = 0; p < n; p += 8)
            {
                const Lanes8 r = *reinterpret_cast<const Lanes8*> (re + p);
                const Lanes8 i = *reinterpret_cast<const Lanes8*> (im + p);
                // (0 1 2 3) -> (0 + 1, 0 - 1, 2 + 3, 2 - 3)
                const Lanes8 rEven = GREYLAG_SHUFFLE (r, r, 0, 0, 2, 2), rOdd = GREYLAG_SHUFFLE (r, r, 1, 1, 3, 3);
                const Lanes8 iEven = GREYLAG_SHUFFLE (i, i, 0, 0, 2, 2), iOdd = GREYLAG_SHUFFLE (i, i, 1, 1, 3, 3);
                const Lanes8 bRe = GREYLAG_SHUFFLE (rEven + rOdd, rEven - rOdd, 0, 9, 2, 11);
                const Lanes8 bIm = GREYLAG_SHUFFLE (iEven + iOdd, iEven - iOdd, 0, 9, 2, 11);
                // (0 1 2 3) -> (0 + 2, 1 - 3 i, 0 - 2, 1 + 3 i)
                const Lanes8 uRe = GREYLAG_SHUFFLE (bRe, bRe, 0, 1, 0, 1), vRe = GREYLAG_SHUFFLE (bRe, bIm, 2, 11, 2, 11);
                const Lanes8 uIm = GREYLAG_SHUFFLE (bIm, bIm, 0, 1, 0, 1), vIm = GREYLAG_SHUFFLE (bIm, bRe, 2, 11, 2, 11);
                *reinterpret_cast<Lanes8*> (re + p) = GREYLAG_SHUFFLE (uRe + vRe, uRe - vRe, 0, 1, 10, 11);
                *reinterpret_cast<Lanes8*> (im + p) = GREYLAG_SHUFFLE (uIm + vIm, uIm - vIm, 0, 9, 10, 3);
            }
        }
        else
        {
            for (int p = 0; p < n; p += 4)
            {
                const float r[4] = { re[p], re[p + 1], re[p + 2], re[p + 3] };
                const float i[4] = { im[p], im[p + 1], im[p + 2], im[p + 3] };
                firstTwoStagesOfFour<false> (re + p, im + p, r, i);
            }
        }
    }

#undef GREYLAG_SHUFFLE

    // In bit-reversed order the bins k and half - k lie mirrored within one octave of positions,
    // [2^j, 2^(j + 1)): `pair` is given each position p of an octave's lower half, its partner q
    // and the twiddle of p's bin. Position 0 (bins 0 and half) and 1 (bin half / 2, its own
    // partner) are left to the caller.
    // The octaves can be taken in parts: those from firstOctave up to (not with) endOctave.
    template <int half, typename Pair>
    inline __attribute__ ((always_inline)) void mirroredPairs (const Tables& t, Pair pair, int firstOctave = 2,
                                                               int endOctave = half) noexcept
    {
        const float* wr = t.splitWr + half - 1;
        const float* wi = t.splitWi + half - 1;
        for (int octave = firstOctave; octave < endOctave; octave *= 2)
        {
            const int top = 3 * octave - 1;
            GREYLAG_INDEPENDENT_ITERATIONS
            for (int p = octave; p < octave + octave / 2; ++p)
                pair (p, top - p, wr[p], wi[p]);
        }
    }

    // Z = E + i O split into the real signal's bins (see forwardOf), bin 0 with the pairs when
    // `first`, and the pairs of the octaves [firstOctave, endOctave). Bin half / 2, at position 1, is
    // its own partner and comes out of the complex transform as it is.
    template <int half>
    inline __attribute__ ((always_inline)) void splitBins (const Tables& t, float* __restrict re,
                                                           float* __restrict im, bool first, int firstOctave,
                                                           int endOctave) noexcept
    {
        if (first)
        {
            const float zr0 = re[0], zi0 = im[0];
            re[0] = zr0 + zi0;
            im[0] = zr0 - zi0;
        }
        mirroredPairs<half> (
            t,
            [re, im] (int k, int m, float wr, float wi)
            {
                const float er = 0.5f * (re[k] + re[m]);
                const float ei = 0.5f * (im[k] - im[m]);
                const float orr = 0.5f * (im[k] + im[m]);
                const float oi = 0.5f * (re[m] - re[k]);
                const float tr = wr * orr - wi * oi;
                const float ti = wr * oi + wi * orr;
                re[k] = er + tr;
                im[k] = ei + ti;
                re[m] = er - tr;
                im[m] = ti - ei;
            },
            firstOctave, endOctave);
    }

    // The reverse of splitBins, in parts alike.
    template <int half>
    inline __attribute__ ((always_inline)) void joinBins (const Tables& t, float* __restrict re, float* __restrict im,
                                                          bool first, int firstOctave, int endOctave) noexcept
    {
        if (first)
        {
            const float x0 = re[0], xHalf = im[0];
            re[0] = 0.5f * (x0 + xHalf);
            im[0] = 0.5f * (x0 - xHalf);
        }
        mirroredPairs<half> (
            t,
            [re, im] (int k, int m, float wr, float wi)
            {
                const float er = 0.5f * (re[k] + re[m]);
                const float ei = 0.5f * (im[k] - im[m]);
                const float dr = 0.5f * (re[k] - re[m]);
                const float di = 0.5f * (im[k] + im[m]);
                // O = D conj (W^k)
                const float orr = dr * wr + di * wi;
                const float oi = di * wr - dr * wi;
                re[k] = er - oi;
                im[k] = ei + orr;
                re[m] = er + oi;
                im[m] = orr - ei;
            },
            firstOctave, endOctave);
    }

    // x (2 half samples) to a packed spectrum: even samples as real parts and odd ones as imaginary
    // parts, transformed; then Z = E + i O is split into the spectra of the even and odd samples
    // and joined: X[k] = E[k] + W^k O[k], X[half - k] = conj (E[k] - W^k O[k]),
    // W = e^(+i 2 pi / 2 half). With `padded`, x holds half samples and zeros are taken for the
    // rest, so the first stage only copies and rotates. The first stage and the lower half's
    // later ones are the first half of the work.
    template <int half, bool padded>
    inline __attribute__ ((always_inline)) void forwardOf (const Tables& t, const float* __restrict x,
                                                           float* __restrict re, float* __restrict im,
                                                           TransformPart part) noexcept
    {
        constexpr int quarter = half / 2;
        if (part != TransformPart::secondHalf)
        {
            const float* wr = t.wr + quarter - 1;
            const float* wi = t.wi + quarter - 1;
            for (int k = 0; k < quarter; ++k)
            {
                const float aRe = x[2 * k], aIm = x[2 * k + 1];
                if constexpr (padded)
                {
                    re[k] = aRe;
                    im[k] = aIm;
                    re[quarter + k] = aRe * wr[k] - aIm * wi[k];
                    im[quarter + k] = aRe * wi[k] + aIm * wr[k];
                }
                else
                {
                    const float bRe = x[2 * (quarter + k)], bIm = x[2 * (quarter + k) + 1];
                    const float dRe = aRe - bRe, dIm = aIm - bIm;
                    re[k] = aRe + bRe;
                    im[k] = aIm + bIm;
                    re[quarter + k] = dRe * wr[k] - dIm * wi[k];
                    im[quarter + k] = dRe * wi[k] + dIm * wr[k];
                }
            }
            frequencyStages<quarter> (re, im, t);
        }
        if (part == TransformPart::firstHalf)
            return;
        frequencyStages<quarter> (re + quarter, im + quarter, t);
        splitBins<half> (t, re, im, true, 2, half);
    }

    // The reverse: Z[k] = E[k] + i O[k] from X[k] and conj (X[half - k]), in place and in the
    // spectrum's order, then transformed back (decimation in time takes bit-reversed points and
    // gives them in natural order), scaled and interleaved. The join and the lower half's stages
    // are the first half of the work.
    template <int half>
    inline __attribute__ ((always_inline)) void inverseOf (const Tables& t, float* __restrict re,
                                                           float* __restrict im, float* __restrict x,
                                                           TransformPart part) noexcept
    {
        constexpr int quarter = half / 2;
        if (part != TransformPart::secondHalf)
        {
            joinBins<half> (t, re, im, true, 2, half);
            firstTwoTimeStages<quarter> (re, im);
            stages<quarter, 4> (re, im, t.wr, t.wi);
        }
        if (part == TransformPart::firstHalf)
            return;
        firstTwoTimeStages<quarter> (re + quarter, im + quarter);
        stages<quarter, 4> (re + quarter, im + quarter, t.wr, t.wi);
        stage<half, quarter> (re, im, t.wr + quarter - 1, t.wi + quarter - 1);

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

    // The stepped transform (half = kSteppedTransform / 2): after the first stage or two over a
    // quarter of the points, the forward direction's blocks of `sub` points are transforms of their
    // own, and so are the inverse direction's before its last stages; each is one step. Every step
    // does the very arithmetic of the whole transform on its points, so the bits are the same.
    constexpr int kSteppedHalf = kSteppedTransform / 2;
    constexpr int kSteppedQuarter = kSteppedHalf / 2;
    constexpr int kSteppedSub = kSteppedQuarter / 4;
    constexpr int kSteppedSubs = kSteppedHalf / kSteppedSub;

    GREYLAG_VECTOR_CLONES void forwardStepOf (const Tables& t, float* re, float* im, int step) noexcept
    {
        constexpr int half = kSteppedHalf, quarter = kSteppedQuarter, sub = kSteppedSub;
        if (step == 0)
        {
            // The first stage of the padded forwardOf, its copy already made by the caller.
            const float* wr = t.wr + quarter - 1;
            const float* wi = t.wi + quarter - 1;
            for (int k = 0; k < quarter; ++k)
            {
                const float aRe = re[k], aIm = im[k];
                re[quarter + k] = aRe * wr[k] - aIm * wi[k];
                im[quarter + k] = aRe * wi[k] + aIm * wr[k];
            }
        }
        else if (step <= 2)
        {
            float* r = re + (step - 1) * quarter;
            float* i = im + (step - 1) * quarter;
            frequencyStagePair<quarter, quarter / 2> (r, i, t);
        }
        else if (step < 3 + kSteppedSubs)
        {
            const int at = (step - 3) * sub;
            frequencyStages<sub> (re + at, im + at, t);
        }
        else if (step == 3 + kSteppedSubs)
        {
            splitBins<half> (t, re, im, true, 2, half / 2);
        }
        else
        {
            splitBins<half> (t, re, im, false, half / 2, half);
        }
    }

    GREYLAG_VECTOR_CLONES void inverseStepOf (const Tables& t, float* re, float* im, int step, float* ring,
                                              int ringSize, int start) noexcept
    {
        constexpr int half = kSteppedHalf, quarter = kSteppedQuarter, sub = kSteppedSub;
        if (step == 0)
        {
            joinBins<half> (t, re, im, true, 2, half / 2);
        }
        else if (step == 1)
        {
            joinBins<half> (t, re, im, false, half / 2, half);
        }
        else if (step < 2 + kSteppedSubs)
        {
            const int at = (step - 2) * sub;
            firstTwoTimeStages<sub> (re + at, im + at);
            stages<sub, 4> (re + at, im + at, t.wr, t.wi);
        }
        else if (step < 4 + kSteppedSubs)
        {
            float* r = re + (step - 2 - kSteppedSubs) * quarter;
            float* i = im + (step - 2 - kSteppedSubs) * quarter;
            stagePair<quarter, sub> (r, i, t.wr, t.wi);
        }
        else if (step == 4 + kSteppedSubs)
        {
            stage<half, quarter> (re, im, t.wr + quarter - 1, t.wi + quarter - 1);
        }
        else
        {
            // Scaled and interleaved as inverseOf does, and added where the ring wraps too; the
            // spectrum is left zero for the next sum.
            constexpr float scale = 1.0f / (float) half;
            const int first = std::min (half, (ringSize - start) / 2);
            float* out = ring + start;
            for (int k = 0; k < first; ++k)
            {
                out[2 * k] += re[k] * scale;
                out[2 * k + 1] += im[k] * scale;
                re[k] = 0.0f;
                im[k] = 0.0f;
            }
            out = ring - 2 * first;
            for (int k = first; k < half; ++k)
            {
                out[2 * k] += re[k] * scale;
                out[2 * k + 1] += im[k] * scale;
                re[k] = 0.0f;
                im[k] = 0.0f;
            }
        }
    }
    static_assert (RealTransform::kForwardSteps == 5 + kSteppedSubs);
    static_assert (RealTransform::kInverseSteps == 6 + kSteppedSubs);
} // namespace

RealTransform::RealTransform() noexcept
{
    for (int half = 1; half <= kMaxHalf; half *= 2)
    {
        const int bits = log2Of (half);
        for (int k = 0; k < half; ++k)
        {
            const auto [c, s] = cosSinOfTurn (k, 2 * half);
            forwardRe[(std::size_t) (half - 1 + k)] = (float) c;
            forwardIm[(std::size_t) (half - 1 + k)] = (float) s;
            inverseIm[(std::size_t) (half - 1 + k)] = (float) -s;
            const auto [splitC, splitS] = cosSinOfTurn (reversedBits (k, bits), 2 * half);
            splitRe[(std::size_t) (half - 1 + k)] = (float) splitC;
            splitIm[(std::size_t) (half - 1 + k)] = (float) splitS;
        }
    }
}

int RealTransform::positionOfBin (int bin, int size) noexcept
{
    return reversedBits (bin, log2Of (size / 2));
}

void RealTransform::forward (const float* x, float* re, float* im, int size, TransformPart part) const noexcept
{
    const Tables t { forwardRe.data(), forwardIm.data(), splitRe.data(), splitIm.data() };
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
    const Tables t { forwardRe.data(), forwardIm.data(), splitRe.data(), splitIm.data() };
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
    const Tables t { forwardRe.data(), inverseIm.data(), splitRe.data(), splitIm.data() };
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

void RealTransform::forwardStep (float* re, float* im, int step) const noexcept
{
    const Tables t { forwardRe.data(), forwardIm.data(), splitRe.data(), splitIm.data() };
    forwardStepOf (t, re, im, step);
}

void RealTransform::inverseStep (float* re, float* im, int step, float* ring, int ringSize, int start) const noexcept
{
    const Tables t { forwardRe.data(), inverseIm.data(), splitRe.data(), splitIm.data() };
    inverseStepOf (t, re, im, step, ring, ringSize, start);
}

const RealTransform& realTransform() noexcept
{
    static const RealTransform instance;
    return instance;
}

} // namespace greylag
