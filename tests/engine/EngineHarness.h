/*
 * Helpers shared by the engine tests: they build a freshly prepared engine, make test signals,
 * fill a parameter set, push stereo signals through the engine in fixed-size calls and measure
 * peaks. The sample rate given to preparedEngine and to activeParams should match, since setParam
 * takes the rate to compute its coefficients. run records the engine's per-sample gain by pointing
 * engine.gainTrace at a slice of its own output for each call, and clears the trace afterwards.
 */
#pragma once

#include <greylag/GreylagEngine.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace kwt7::test
{

using Signal = std::vector<double>;

// Every call makes a new engine, so tests that compare two runs start both from the same prepared
// state.
inline std::unique_ptr<greylag::Engine> preparedEngine (double sampleRate)
{
    auto engine = std::make_unique<greylag::Engine>();
    engine->prepare (sampleRate);
    return engine;
}

// Sample i is amplitude·sin(2π·hz·i/sampleRate); for example, 1000 Hz at 48 kHz repeats every 48
// samples.
inline Signal sine (double hz, double amplitude, double sampleRate, int length)
{
    Signal s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = amplitude * std::sin (2.0 * std::numbers::pi * hz * i / sampleRate);
    return s;
}

// Only the first sample is nonzero, so length must be at least 1.
inline Signal impulse (double amplitude, int length)
{
    Signal s ((size_t) length, 0.0);
    s[0] = amplitude;
    return s;
}

// Parameters as the port sets them: the gain computer active, the engine on.
inline greylag::Params activeParams (double sampleRate, double inputGain = 78.0 / 96.0, double threshold = 0.0,
                                     double timeConstant = 0.0, double mix = 1.0)
{
    // active is set on the field directly; setParam covers the rest.
    greylag::Params p;
    p.active = true;
    p.setParam (greylag::paramId::inputGain, inputGain, sampleRate);
    p.setParam (greylag::paramId::threshold, threshold, sampleRate);
    p.setParam (greylag::paramId::output, 0.5, sampleRate);
    p.setParam (greylag::paramId::sidechainFilter, 0.0, sampleRate);
    p.setParam (greylag::paramId::dcThreshold, 0.5, sampleRate);
    p.setParam (greylag::paramId::mix, mix, sampleRate);
    p.setParam (greylag::paramId::timeConstant, timeConstant, sampleRate);
    p.setParam (greylag::paramId::on, 1.0, sampleRate);
    p.setParam (greylag::paramId::externalSidechain, 0.0, sampleRate);
    return p;
}

struct Output
{
    // gain holds one value per input sample, written by the engine through gainTrace.
    Signal left, right, gain;
};

// Runs both channels through the engine in calls of blockSize samples, recording the gain trace.
inline Output run (greylag::Engine& engine, const greylag::Params& params, const Signal& left, const Signal& right,
                   int blockSize, const Signal* sidechain = nullptr)
{
    // Output lengths follow left, so right and any sidechain must be at least as long as left.
    Output out { Signal (left.size()), Signal (right.size()), Signal (left.size()) };
    for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
    {
        // The last call takes what is left: 3000 samples in calls of 64 give 46 full calls and one
        // of 56.
        const int n = (int) std::min<size_t> ((size_t) blockSize, left.size() - start);
        // The trace restarts each call with count 0 and capacity n, pointing at this call's slice
        // of out.gain.
        engine.gainTrace = { out.gain.data() + start, 0, n };
        // The same sidechain slice feeds both sidechain inputs.
        const double* sc = sidechain != nullptr ? sidechain->data() + start : nullptr;
        engine.process (left.data() + start, right.data() + start, out.left.data() + start, out.right.data() + start, n,
                        params, 1.0, 1.0, sc, sc);
    }
    // Cleared so the engine keeps no pointer into out.gain once out is returned.
    engine.gainTrace = {};
    return out;
}

// Returns 0 when s is empty or from is past its end.
inline double peak (const Signal& s, size_t from = 0)
{
    double p = 0.0;
    for (size_t i = from; i < s.size(); ++i)
        p = std::max (p, std::fabs (s[i]));
    return p;
}

} // namespace kwt7::test
