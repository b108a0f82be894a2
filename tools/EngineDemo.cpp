// A loud test signal through the limiter engine at a few settings: peak in and out and the
// deepest gain reduction of each.

#include <greylag/GreylagEngine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
// One row of the printed table. threshold and timeConstant are passed to setParam as normalised
// 0..1 values, and mix is passed as given; the 0.5 row is labelled 50 %.
struct Setting
{
    const char* name;
    double threshold;    // normalised
    double timeConstant; // normalised
    double mix;
};

// The clamp turns silence into -240 dB instead of minus infinity.
double toDb (double v)
{
    return 20.0 * std::log10 (std::max (v, 1e-12));
}
} // namespace

int main()
{
    constexpr double rate = 48000.0;
    // 96000 samples is exactly 375 blocks of 256, so the last block never runs past the end of the
    // buffers.
    constexpr int length = 2 * 48000, block = 256;

    // A 220 Hz tone at -1 dBFS with a 5 kHz overtone, swelling in and out.
    std::vector<double> input ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // A raised cosine with a 2 s period: 0 at the start, 1 at t = 1 s, and back toward 0 at
        // the end.
        const double swell = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * t / 2.0);
        // The partials weigh 0.8 + 0.2 = 1.0 at most, so 0.891 caps the peak at about -1 dBFS.
        input[(size_t) i] = 0.891 * swell *
                            (0.8 * std::sin (2.0 * std::numbers::pi * 220.0 * t) +
                             0.2 * std::sin (2.0 * std::numbers::pi * 5000.0 * t));
    }

    const Setting settings[] = {
        {"threshold 0, position 1", 0.0, 0.0, 1.0},
        {"threshold 5, position 3", 0.5, 0.4, 1.0},
        {"threshold 10, position 6", 1.0, 1.0, 1.0},
        {"threshold 10, mix 50 %", 1.0, 0.0, 0.5},
    };

    std::printf ("%-28s %10s %10s %12s\n", "setting", "peak in", "peak out", "max GR");
    for (const auto& s : settings)
    {
        // A new engine for each setting, so no limiter state carries over between rows.
        auto engine = std::make_unique<greylag::Engine>();
        engine->prepare (rate);

        greylag::Params params;
        params.active = true;
        params.setParam (greylag::paramId::inputGain, 78.0 / 96.0, rate);
        params.setParam (greylag::paramId::threshold, s.threshold, rate);
        params.setParam (greylag::paramId::output, 0.5, rate);
        params.setParam (greylag::paramId::dcThreshold, 0.5, rate);
        params.setParam (greylag::paramId::mix, s.mix, rate);
        params.setParam (greylag::paramId::timeConstant, s.timeConstant, rate);

        std::vector<double> outL ((size_t) length), outR ((size_t) length), gains ((size_t) length);
        for (int start = 0; start < length; start += block)
        {
            // The trace is pointed at this block's slice of gains before each call, so the
            // per-sample gains land at the same indices as the output.
            engine->gainTrace = {gains.data() + start, 0, block};
            // The same mono input feeds both channels; only the left output is measured.
            engine->process (input.data() + start, input.data() + start, outL.data() + start, outR.data() + start,
                             block, params, 1.0, 1.0, nullptr, nullptr);
        }

        // The gain starts at 1 (0 dB). The smallest gain seen is the deepest reduction, printed as
        // a negative dB value.
        double peakIn = 0.0, peakOut = 0.0, minGain = 1.0;
        for (int i = 0; i < length; ++i)
        {
            peakIn = std::max (peakIn, std::fabs (input[(size_t) i]));
            peakOut = std::max (peakOut, std::fabs (outL[(size_t) i]));
            minGain = std::min (minGain, gains[(size_t) i]);
        }
        std::printf ("%-28s %7.2f dB %7.2f dB %9.2f dB\n", s.name, toDb (peakIn), toDb (peakOut), toDb (minGain));
    }
    return 0;
}
