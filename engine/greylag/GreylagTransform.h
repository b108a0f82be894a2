#pragma once

#include "GreylagConstants.h"

#include <array>

namespace greylag
{

// The engine's 128-point complex transform on split real/imaginary arrays: radix 2, decimation
// in time on bit-reversed input. Each stage's twiddles start at 1 and advance by complex
// multiplication with e^(+i 2 pi / L) (forward) or e^(-i 2 pi / L) (inverse); the sequences are
// made once, with that recurrence, so the butterflies can run vectorised. The inverse is
// scaled by 1/128.
class Transform128
{
public:
    Transform128() noexcept;

    void forward (float* re, float* im) const noexcept;
    void inverse (float* re, float* im) const noexcept;

    static constexpr int kStages = 7;

    struct Twiddles
    {
        // Stage s (half length 2^s) starts at index 2^s - 1.
        std::array<float, kTransformSize - 1> re {}, im {};
    };

private:
    std::array<unsigned char, kTransformSize> bitReversed {};
    Twiddles forwardTwiddles, inverseTwiddles;
};

} // namespace greylag
