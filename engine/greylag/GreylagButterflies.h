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

// The same for four points of which the odd ones are zero: the first stage only copies.
template <bool forward>
inline __attribute__ ((always_inline)) void firstTwoStagesOfTwo (float* __restrict re, float* __restrict im, float r0,
                                                                 float i0, float r2, float i2) noexcept
{
    re[0] = r0 + r2;
    im[0] = i0 + i2;
    re[2] = r0 - r2;
    im[2] = i0 - i2;
    if constexpr (forward)
    {
        re[1] = r0 - i2;
        im[1] = i0 + r2;
        re[3] = r0 + i2;
        im[3] = i0 - r2;
    }
    else
    {
        re[1] = r0 + i2;
        im[1] = i0 - r2;
        re[3] = r0 - i2;
        im[3] = i0 + r2;
    }
}

// Every stage of an n-point transform on bit-reversed input, from the one with half length
// `half`; the twiddles of the stage with half length h start at index h - 1.
template <int n, int half = 1>
inline __attribute__ ((always_inline)) void stages (float* __restrict re, float* __restrict im, const float* wr,
                                                    const float* wi) noexcept
{
    if constexpr (half < n)
    {
        stage<n, half> (re, im, wr + half - 1, wi + half - 1);
        stages<n, 2 * half> (re, im, wr, wi);
    }
}

} // namespace greylag
