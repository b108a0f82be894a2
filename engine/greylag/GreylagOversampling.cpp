#include "GreylagOversampling.h"

#include "GreylagClones.h"
#include "GreylagTanh.h"
#include "GreylagTubeCurve.h"

#include <algorithm>

namespace greylag
{

int highFactorFor (double sampleRate) noexcept
{
    if (sampleRate < 64000.0)
        return 4;
    return sampleRate < 160000.0 ? 2 : 1;
}

int highDelayFor (int factor) noexcept
{
    // Each stage delays by half its centre on the way up and again on the way down, counted at
    // its lower rate.
    if (factor == 4)
        return kStageOneCenter + kStageTwoCenter / 2;
    return factor == 2 ? kStageOneCenter : 0;
}

namespace
{
    // Twice the rate of x: the even phase is x delayed by half the centre, the odd phase the
    // side taps' interpolation. x points at the run's first new sample, with the filter's history
    // before it. Each output sums its taps in one fixed order, so every vector width gives the
    // same bits.
    template <std::size_t taps>
    inline __attribute__ ((always_inline)) void interpolate (const float* __restrict x, float* __restrict even,
                                                             float* __restrict odd, int n,
                                                             const std::array<float, taps>& side) noexcept
    {
        constexpr int half = (int) taps; // the centre is 2 taps, even
        for (int i = 0; i < n; ++i)
            even[i] = x[i - half];
        for (int i = 0; i < n; ++i)
            odd[i] = 2.0f * side[0] * (x[i - half] + x[i - half + 1]);
        for (int k = 1; k < (int) taps; ++k)
        {
            const float c = 2.0f * side[(std::size_t) k];
            for (int i = 0; i < n; ++i)
                odd[i] += c * (x[i - half - k] + x[i - half + 1 + k]);
        }
    }

    // Half the rate of the signal whose phases are even and odd (pointing at the run's first new
    // samples, history before them).
    template <std::size_t taps>
    inline __attribute__ ((always_inline)) void decimate (const float* __restrict even, const float* __restrict odd,
                                                          float* __restrict y, int n,
                                                          const std::array<float, taps>& side) noexcept
    {
        constexpr int half = (int) taps;
        for (int i = 0; i < n; ++i)
            y[i] = side[0] * (odd[i - half - 1] + odd[i - half]);
        for (int k = 1; k < (int) taps; ++k)
        {
            const float c = side[(std::size_t) k];
            for (int i = 0; i < n; ++i)
                y[i] += c * (odd[i - half - 1 - k] + odd[i - half + k]);
        }
        for (int i = 0; i < n; ++i)
            y[i] += 0.5f * even[i - half];
    }

    // One version per vector width of each stage's filters (multiversioned functions cannot be
    // templates).
    GREYLAG_VECTOR_CLONES void interpolateOne (const float* x, float* even, float* odd, int n) noexcept
    {
        interpolate (x, even, odd, n, kStageOneTaps);
    }

    GREYLAG_VECTOR_CLONES void interpolateTwo (const float* x, float* even, float* odd, int n) noexcept
    {
        interpolate (x, even, odd, n, kStageTwoTaps);
    }

    GREYLAG_VECTOR_CLONES void decimateOne (const float* even, const float* odd, float* y, int n) noexcept
    {
        decimate (even, odd, y, n, kStageOneTaps);
    }

    GREYLAG_VECTOR_CLONES void decimateTwo (const float* even, const float* odd, float* y, int n) noexcept
    {
        decimate (even, odd, y, n, kStageTwoTaps);
    }

    GREYLAG_VECTOR_CLONES void shape (float* __restrict v, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float t = tanhSingle (v[i]);
            v[i] = harmonics (t) * t;
        }
    }

    // Keeps the last `history` samples of a run of n as the next run's history.
    template <std::size_t size>
    void keepHistory (std::array<float, size>& buffer, int history, int n) noexcept
    {
        std::copy (buffer.begin() + n, buffer.begin() + n + history, buffer.begin());
    }
} // namespace

void OversampledTube::setFactor (int newFactor) noexcept
{
    factor = newFactor;
    clear();
}

void OversampledTube::clear() noexcept
{
    oneIn.fill (0.0f);
    twoIn.fill (0.0f);
    twoEven.fill (0.0f);
    twoOdd.fill (0.0f);
    oneEven.fill (0.0f);
    oneOdd.fill (0.0f);
}

void OversampledTube::process (const float* driven, float* shaped, int n) noexcept
{
    if (factor < 2)
        return;

    float* const one = oneIn.data() + oneHistory;
    std::copy (driven, driven + n, one);

    float* const even = oneEven.data() + oneHistory;
    float* const odd = oneOdd.data() + oneHistory;
    if (factor == 2)
    {
        interpolateOne (one, even, odd, n);
        shape (even, n);
        shape (odd, n);
    }
    else
    {
        // Up to 2x, interleaved for the second stage; up to 4x in phases, shaped, and down to 2x.
        std::array<float, kBlockSamples> upEven, upOdd;
        interpolateOne (one, upEven.data(), upOdd.data(), n);
        float* const two = twoIn.data() + twoHistory;
        for (int i = 0; i < n; ++i)
        {
            two[2 * i] = upEven[(std::size_t) i];
            two[2 * i + 1] = upOdd[(std::size_t) i];
        }

        float* const fourEven = twoEven.data() + twoHistory;
        float* const fourOdd = twoOdd.data() + twoHistory;
        interpolateTwo (two, fourEven, fourOdd, 2 * n);
        shape (fourEven, 2 * n);
        shape (fourOdd, 2 * n);

        std::array<float, 2 * kBlockSamples> down;
        decimateTwo (fourEven, fourOdd, down.data(), 2 * n);
        for (int i = 0; i < n; ++i)
        {
            even[i] = down[(std::size_t) (2 * i)];
            odd[i] = down[(std::size_t) (2 * i + 1)];
        }

        keepHistory (twoIn, twoHistory, 2 * n);
        keepHistory (twoEven, twoHistory, 2 * n);
        keepHistory (twoOdd, twoHistory, 2 * n);
    }

    decimateOne (even, odd, shaped, n);
    keepHistory (oneIn, oneHistory, n);
    keepHistory (oneEven, oneHistory, n);
    keepHistory (oneOdd, oneHistory, n);
}

} // namespace greylag
