// Designs the half-band filters of the tube stage's oversampling (Kaiser-windowed, linear phase)
// and prints engine/greylag/GreylagHalfbands.h, with each filter's passband ripple and stopband
// attenuation measured on a fine grid: build/tools/kwt7_halfband_design > engine/greylag/GreylagHalfbands.h

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace
{
struct Design
{
    const char* name;
    int center;        // taps 0 .. 2 center; the side taps sit at odd offsets from the center
    double beta;       // Kaiser window
    double passEdge;   // in cycles per sample at the filter's (higher) rate; the stop edge is 0.5 - passEdge
    const char* about;
};

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The side taps a[i] = h[center + 2 i + 1] of a half-band whose centre tap is 1/2.
std::vector<double> sideTaps (const Design& d)
{
    std::vector<double> taps;
    for (int offset = 1; offset < d.center; offset += 2)
    {
        const double r = (double) offset / d.center;
        const double window = besselI0 (d.beta * std::sqrt (1.0 - r * r)) / besselI0 (d.beta);
        taps.push_back (std::sin (std::numbers::pi * offset / 2.0) / (std::numbers::pi * offset) * window);
    }
    return taps;
}

double magnitude (const std::vector<double>& a, double f)
{
    // Zero phase about the centre: 1/2 + 2 sum a[i] cos(2 pi f (2 i + 1)).
    double sum = 0.5;
    for (size_t i = 0; i < a.size(); ++i)
        sum += 2.0 * a[i] * std::cos (2.0 * std::numbers::pi * f * (double) (2 * i + 1));
    return std::fabs (sum);
}
} // namespace

int main()
{
    // Stage one works between the host's rate and twice it: flat to 0.42 of the host's rate, and
    // nothing that would fold below that passes. Stage two, between twice and four times the
    // host's rate, only has to keep stage one's band clean, so its transition is wide.
    const Design designs[] = {
        { "kStageOne", 40, 10.0, 0.21, "host rate <-> 2x" },
        { "kStageTwo", 16, 10.0, 0.145, "2x <-> 4x" },
    };

    std::printf ("#pragma once\n\n"
                 "// Written by tools/HalfbandDesign.cpp: linear-phase half-band filters (Kaiser window) for the\n"
                 "// tube stage's oversampling. Each has a centre tap of 1/2, zeros at even offsets from it and\n"
                 "// the side taps below at offsets 1, 3, 5 ... on both sides.\n\n"
                 "#include <array>\n\nnamespace greylag\n{\n");
    for (const auto& d : designs)
    {
        const auto a = sideTaps (d);
        double ripple = 0.0, stop = -1000.0;
        for (int i = 0; i <= 4000; ++i)
        {
            ripple = std::max (ripple, std::fabs (20.0 * std::log10 (magnitude (a, d.passEdge * i / 4000.0))));
            const double f = 0.5 - d.passEdge + d.passEdge * i / 4000.0;
            stop = std::max (stop, 20.0 * std::log10 (magnitude (a, f) + 1e-30));
        }
        std::printf ("\n// %s: centre at tap %d; passband to %.3f of its rate within %.5f dB, stopband from %.3f at %.1f dB.\n",
                     d.about, d.center, d.passEdge, ripple, 0.5 - d.passEdge, stop);
        std::printf ("inline constexpr int %sCenter = %d;\n", d.name, d.center);
        std::printf ("inline constexpr std::array<float, %zu> %sTaps {\n", a.size(), d.name);
        for (size_t i = 0; i < a.size(); ++i)
            std::printf ("    %.9ef,\n", a[i]);
        std::printf ("};\n");
    }
    std::printf ("\n} // namespace greylag\n");
}
