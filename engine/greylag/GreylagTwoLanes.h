#pragma once

namespace greylag
{

// Two channels side by side in one register: lane 0 left, lane 1 right. Every operation is the
// scalar one lane by lane, so the lanes give the bits the per-channel code gives.
typedef float Float2 __attribute__ ((vector_size (8)));
typedef double Double2 __attribute__ ((vector_size (16)));
typedef int Mask2 __attribute__ ((vector_size (8)));

inline Float2 both (float v) noexcept
{
    return Float2 { v, v };
}

inline Double2 both (double v) noexcept
{
    return Double2 { v, v };
}

inline Double2 widen (Float2 v) noexcept
{
    return __builtin_convertvector (v, Double2);
}

inline Float2 narrow (Double2 v) noexcept
{
    return __builtin_convertvector (v, Float2);
}

// a where the mask is set, b elsewhere.
inline Float2 select (Mask2 mask, Float2 a, Float2 b) noexcept
{
    return (Float2) (((Mask2) a & mask) | ((Mask2) b & ~mask));
}

inline Float2 absolute (Float2 v) noexcept
{
    return (Float2) ((Mask2) v & Mask2 { 0x7fffffff, 0x7fffffff });
}

// std::max (0.0f, v) lane by lane: v where 0 < v, else +0 (a NaN gives 0 too).
inline Float2 atLeastZero (Float2 v) noexcept
{
    return (Float2) ((Mask2) v & (Float2 {} < v));
}

} // namespace greylag
