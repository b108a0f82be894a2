#pragma once

// The spectrum of a steady tone through the limiter, read as an engineer reads an analyser: a
// Kaiser window deep enough that its leakage stays far below -150 dB, levels in dBFS of a sine's
// peak, the harmonics of the tone apart from everything else.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace kwt7::test
{

struct ToneSpectrum
{
    double loudestOtherDb = -400.0; // the loudest component that is not a harmonic of the tone (or DC)
    double loudestOtherHz = 0.0;
    std::vector<double> harmonicDb; // harmonics 1, 2, 3 ... below the top frequency asked for
};

namespace spectrum_detail
{
    inline double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 200 && term > 1e-20 * sum; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    inline void transform (std::vector<std::complex<double>>& a)
    {
        const size_t n = a.size();
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (a[i], a[j]);
        }
        for (size_t length = 2; length <= n; length <<= 1)
        {
            for (size_t start = 0; start < n; start += length)
                for (size_t k = 0; k < length / 2; ++k)
                {
                    const auto w = std::polar (1.0, -2.0 * std::numbers::pi * (double) k / (double) length);
                    const auto u = a[start + k];
                    const auto v = a[start + k + length / 2] * w;
                    a[start + k] = u + v;
                    a[start + k + length / 2] = u - v;
                }
        }
    }
} // namespace spectrum_detail

// The last 65536 samples of x (which must be that long), a tone of toneHz at rate. Components up
// to topHz count; a harmonic's level is the largest bin within a few bins of it.
inline ToneSpectrum toneSpectrum (const std::vector<double>& x, double rate, double toneHz, double topHz)
{
    constexpr size_t n = 65536;
    constexpr double beta = 20.0;
    constexpr int guardBins = 14; // the window's main lobe is about 6.5 bins each side

    std::vector<std::complex<double>> a (n);
    double windowSum = 0.0;
    const size_t offset = x.size() - n;
    for (size_t i = 0; i < n; ++i)
    {
        const double r = 2.0 * (double) i / (double) (n - 1) - 1.0;
        const double w = spectrum_detail::besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r)));
        windowSum += w;
        a[i] = x[offset + i] * w;
    }
    spectrum_detail::transform (a);

    const double binHz = rate / (double) n;
    const auto levelDb = [&] (size_t bin) { return 20.0 * std::log10 (2.0 * std::abs (a[bin]) / windowSum + 1e-30); };
    const auto top = (size_t) std::min ((double) (n / 2), topHz / binHz);

    ToneSpectrum result;
    std::vector<bool> nearHarmonic (top + 1, false);
    for (int h = 0; h * toneHz <= rate / 2.0 + guardBins * binHz; ++h)
    {
        const double centre = h * toneHz / binHz;
        double loudest = -400.0;
        for (int b = (int) std::floor (centre) - guardBins; b <= (int) std::ceil (centre) + guardBins; ++b)
        {
            if (b < 0 || b > (int) top)
                continue;
            nearHarmonic[(size_t) b] = true;
            if (std::fabs (b - centre) <= 3.0)
                loudest = std::max (loudest, levelDb ((size_t) b));
        }
        if (h > 0 && h * toneHz < topHz)
            result.harmonicDb.push_back (loudest);
    }

    for (size_t b = 0; b <= top; ++b)
        if (! nearHarmonic[b] && levelDb (b) > result.loudestOtherDb)
        {
            result.loudestOtherDb = levelDb (b);
            result.loudestOtherHz = (double) b * binHz;
        }
    return result;
}

} // namespace kwt7::test
