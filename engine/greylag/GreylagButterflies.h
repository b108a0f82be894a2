#pragma once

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

// Every stage of an n-point transform on bit-reversed input; the twiddles of the stage with half
// length h start at index h - 1.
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
