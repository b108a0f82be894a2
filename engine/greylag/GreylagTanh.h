#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace greylag
{

// tanh for single-precision input, computed in double precision so the float result is within
// one ulp of the exact value. Plain arithmetic without calls or tables, so loops over it
// vectorise, and the result does not depend on the C library's version.
inline float tanhSingle (float x) noexcept
{
    // |x| through its bits: ordered like the values, so an integer minimum clamps it; beyond
    // 9.1, tanh rounds to 1 in single precision. Infinity and NaN clamp too.
    constexpr std::uint32_t limitBits = std::bit_cast<std::uint32_t> (9.1f);
    const std::uint32_t bits = std::bit_cast<std::uint32_t> (x) & 0x7fffffffu;
    const double a = (double) std::bit_cast<float> (bits < limitBits ? bits : limitBits);

    const double u = 2.0 * a;

    // e^u = 2^k e^r with |r| <= ln(2) / 2; k is a small non-negative integer.
    constexpr double ln2Hi = 0.6931471803691238, ln2Lo = 1.9082149292705877e-10;
    const int k = (int) (u * 1.4426950408889634 + 0.5);
    const double r = (u - k * ln2Hi) - k * ln2Lo;

    // Taylor series to r^11: the truncation error is below 3e-13 on the reduced range.
    double p = 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    const double e = p * std::bit_cast<double> ((std::int64_t) (k + 1023) << 52);
    const double t = (e - 1.0) / (e + 1.0);

    // Near zero e - 1 cancels; the series is exact there to double precision. Selected by
    // arithmetic so the loop stays free of branches.
    const double small = a - a * a * a * (1.0 / 3.0);
    const double nearZero = (double) (a < 1e-4);
    const double magnitude = t + nearZero * (small - t);

    return (float) std::copysign (magnitude, (double) x);
}

} // namespace greylag
