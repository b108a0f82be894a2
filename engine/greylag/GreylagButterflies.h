#pragma once

// Before a loop whose iterations touch no element another one touches, though the compiler cannot
// tell (bin k and its partner half - k of one array): GCC may then vectorise the loop. Clang's
// equivalent only warns that it cannot, so its builds go without.
#if defined(__clang__)
#define GREYLAG_INDEPENDENT_ITERATIONS
#else
#define GREYLAG_INDEPENDENT_ITERATIONS _Pragma ("GCC ivdep")
#endif

namespace greylag
{

// value with its lowest `bits` bits in reverse order.
constexpr int reversedBits (int value, int bits) noexcept
{
    int r = 0;
    for (int bit = 0; bit < bits; ++bit)
        r |= ((value >> bit) & 1) << (bits - 1 - bit);
    return r;
}

// One radix-2 decimation-in-time stage of an n-point complex transform on split arrays; sizes are
// constants so the compiler can unroll and vectorise the short early stages across groups as well
// as the long late ones within one.
template <int n, int half>
inline __attribute__ ((always_inline)) void stage (float* __restrict re, float* __restrict im,
                                                   const float* __restrict wr, const float* __restrict wi) noexcept
{
    for (int start = 0; start < n; start += 2 * half)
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

// The first two stages for a group of four bit-reversed points, whose twiddles are 1 and +i
// (forward) or -i (inverse): sums and differences. A full complex multiplication by those
// twiddles gives the same values, so the result is that of stage<n, 1> and stage<n, 2>.
template <bool forward>
inline __attribute__ ((always_inline)) void firstTwoStagesOfFour (float* __restrict re, float* __restrict im,
                                                                  const float r[4], const float i[4]) noexcept
{
    const float r0 = r[0] + r[1], r1 = r[0] - r[1], r2 = r[2] + r[3], r3 = r[2] - r[3];
    const float i0 = i[0] + i[1], i1 = i[0] - i[1], i2 = i[2] + i[3], i3 = i[2] - i[3];
    re[0] = r0 + r2;
    im[0] = i0 + i2;
    re[2] = r0 - r2;
    im[2] = i0 - i2;
    if constexpr (forward)
    {
        re[1] = r1 - i3;
        im[1] = i1 + r3;
        re[3] = r1 + i3;
        im[3] = i1 - r3;
    }
    else
    {
        re[1] = r1 + i3;
        im[1] = i1 - r3;
        re[3] = r1 - i3;
        im[3] = i1 + r3;
    }
}

// stage<n, half> then stage<n, 2 half> in one pass over the points: each group of four is loaded
// and stored once and takes the very arithmetic of the two stages, so the bits are theirs. wr and
// wi are the tables' starts (the stage with half length h at index h - 1).
template <int n, int half>
inline __attribute__ ((always_inline)) void stagePair (float* __restrict re, float* __restrict im,
                                                       const float* __restrict wr, const float* __restrict wi) noexcept
{
    const float* w1r = wr + half - 1;
    const float* w1i = wi + half - 1;
    const float* w2r = wr + 2 * half - 1;
    const float* w2i = wi + 2 * half - 1;
    for (int start = 0; start < n; start += 4 * half)
    {
        float* r0 = re + start;
        float* i0 = im + start;
        float* r1 = r0 + half;
        float* i1 = i0 + half;
        float* r2 = r0 + 2 * half;
        float* i2 = i0 + 2 * half;
        float* r3 = r0 + 3 * half;
        float* i3 = i0 + 3 * half;
        for (int k = 0; k < half; ++k)
        {
            // The first stage: (0, 1) and (2, 3), both with twiddle k.
            const float vRe01 = r1[k] * w1r[k] - i1[k] * w1i[k];
            const float vIm01 = r1[k] * w1i[k] + i1[k] * w1r[k];
            const float vRe23 = r3[k] * w1r[k] - i3[k] * w1i[k];
            const float vIm23 = r3[k] * w1i[k] + i3[k] * w1r[k];
            const float aRe0 = r0[k] + vRe01, aIm0 = i0[k] + vIm01;
            const float aRe1 = r0[k] - vRe01, aIm1 = i0[k] - vIm01;
            const float aRe2 = r2[k] + vRe23, aIm2 = i2[k] + vIm23;
            const float aRe3 = r2[k] - vRe23, aIm3 = i2[k] - vIm23;
            // The second: (0, 2) with twiddle k and (1, 3) with twiddle k + half.
            const float vRe02 = aRe2 * w2r[k] - aIm2 * w2i[k];
            const float vIm02 = aRe2 * w2i[k] + aIm2 * w2r[k];
            const float vRe13 = aRe3 * w2r[k + half] - aIm3 * w2i[k + half];
            const float vIm13 = aRe3 * w2i[k + half] + aIm3 * w2r[k + half];
            r0[k] = aRe0 + vRe02;
            i0[k] = aIm0 + vIm02;
            r2[k] = aRe0 - vRe02;
            i2[k] = aIm0 - vIm02;
            r1[k] = aRe1 + vRe13;
            i1[k] = aIm1 + vIm13;
            r3[k] = aRe1 - vRe13;
            i3[k] = aIm1 - vIm13;
        }
    }
}

// Every stage of an n-point transform on bit-reversed input, from the one with half length
// `half`, two at a time where two are left; the twiddles of the stage with half length h start at
// index h - 1.
template <int n, int half = 1>
inline __attribute__ ((always_inline)) void stages (float* __restrict re, float* __restrict im, const float* wr,
                                                    const float* wi) noexcept
{
    if constexpr (2 * half < n)
    {
        stagePair<n, half> (re, im, wr, wi);
        stages<n, 4 * half> (re, im, wr, wi);
    }
    else if constexpr (half < n)
    {
        stage<n, half> (re, im, wr + half - 1, wi + half - 1);
    }
}

} // namespace greylag
