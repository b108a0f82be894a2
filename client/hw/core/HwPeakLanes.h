#pragma once

namespace kelderwick::hw
{

// Running peaks in the lanes of a register, since compilers keep a plain maximum loop scalar:
// each lane of `largest` takes the magnitude of v's lane where that is larger. A maximum is the
// same in any order, and lanes that are not numbers are passed over. (By reference: no vector
// crosses a call boundary, whatever the caller's instruction set.)
template <typename Floats, typename Mask>
inline __attribute__ ((always_inline)) void takeLargerMagnitudes (Floats& largest, const Floats& v) noexcept
{
    const Mask magnitude = (Mask {} | 0x7fffffff);
    const auto a = (Floats) ((Mask) v & magnitude);
    const Mask larger = largest < a;
    largest = (Floats) (((Mask) a & larger) | ((Mask) largest & ~larger));
}

} // namespace kelderwick::hw
