/*
 * Measures a unit offline on ports made fresh from its spec, never on the playing one. There are
 * three measurements: a steady-state 1 kHz sine with its harmonics and THD, the RMS transfer
 * curve, and the frequency response from an impulse. A probe's compute runs on the worker thread
 * of BasicProbeWorker. For a bypassed request it returns the ideal result without running a port,
 * except the sine probe, which copies its input. The static measure functions can be called
 * directly with a chosen quality. Each works in blocks of 256 samples, checks the cancel function
 * once a block and returns an empty result when it fires.
 */
#include "HwProbe.h"

#include "HwParameterLayout.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelderwick::hw
{
namespace
{
    constexpr int blockSize = 256;
    constexpr float absentDb = -140.0f;
    // Amplitudes at or below this count as silence; 20 × log10(1e-7) is -140 dB, the same figure
    // as absentDb.
    constexpr double silenceFloor = 1.0e-7;

    bool cancelled (const ProbeCancel& cancel)
    {
        return cancel && cancel();
    }

    // Uses the same range the host gets, so a tapered default maps through positionOf. A range
    // whose minimum is not below its maximum, NaN included, gives 0.
    float normalisedDefault (const ParamSpec& p)
    {
        if (p.kind == ParamSpec::toggle)
            return p.defaultValue >= 0.5f ? 1.0f : 0.0f;
        if (! (p.minValue < p.maxValue))
            return 0.0f;
        return rangeFor (p).convertTo0to1 (juce::jlimit (p.minValue, p.maxValue, p.defaultValue));
    }

    // One value per parameter whatever the caller sent: a port reads exactly that many. Missing or
    // non-finite entries take the parameter's default, the rest are held to 0..1.
    std::vector<float> portValues (const UnitSpec& spec, const std::vector<float>& values)
    {
        std::vector<float> out (spec.params.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            const bool given = i < values.size() && std::isfinite (values[i]);
            out[i] = given ? juce::jlimit (0.0f, 1.0f, values[i]) : normalisedDefault (spec.params[i]);
        }
        return out;
    }

    float levelDb (double meanSquare)
    {
        // The floor of 1e-30 makes silence read -300 dB rather than minus infinity.
        return (float) (10.0 * std::log10 (std::max (meanSquare, 1.0e-30)));
    }

    // 21 points from -60 to 0 dB in 3 dB steps: the levels of the transfer curve.
    constexpr int transferPoints = 21;

    float transferLevelDb (int index)
    {
        // Index 0 gives -60 dB, index 10 gives -30 and index 20 gives 0.
        return -60.0f + 3.0f * (float) index;
    }

    constexpr int responsePoints = 241;
    constexpr int responseOrder = 15;
    // 32768 samples of impulse response. At 48 kHz that is about 0.68 s, with bins about 1.46 Hz
    // apart.
    constexpr int responseLength = 1 << responseOrder;
    constexpr float impulseLevel = 0.05f;

    // 20 Hz to 20 kHz, evenly spaced in log frequency.
    double responseHz (int index)
    {
        // Index 0 gives 20 Hz, 240 gives 20 kHz and 120 gives about 632 Hz.
        return 20.0 * std::pow (1000.0, (double) index / (double) (responsePoints - 1));
    }

    // Amplitudes of harmonics 1 to 10 of a capture holding whole periods of length period.
    // Harmonics at or above half the rate would only alias lower ones, so they stay at 0.
    std::array<double, 10> harmonicAmplitudes (const std::vector<float>& capture, int period, double frequency,
                                               double sampleRate)
    {
        std::array<double, 10> amplitudes{};
        const auto n = capture.size();
        for (int h = 1; h <= (int) amplitudes.size(); ++h)
        {
            if ((double) h * frequency >= 0.5 * sampleRate)
                break;

            double re = 0.0, im = 0.0;
            for (size_t i = 0; i < n; ++i)
            {
                // Each harmonic is a single DFT bin of a capture of whole periods. Reducing h·i
                // modulo the period keeps the angle within one turn, however long the capture.
                const double angle = 2.0 * std::numbers::pi * (double) ((size_t) h * i % (size_t) period) / period;
                re += capture[i] * std::cos (angle);
                im -= capture[i] * std::sin (angle);
            }
            // Twice the bin magnitude over n is the peak amplitude, so a sine of peak 0.5 reads
            // 0.5.
            amplitudes[(size_t) h - 1] = 2.0 * std::hypot (re, im) / (double) n;
        }
        return amplitudes;
    }

    void analyse (SineCapture& capture, const std::vector<float>& samples, int period)
    {
        const auto a = harmonicAmplitudes (samples, period, capture.frequency, capture.sampleRate);
        const double fundamental = a[0];
        // The fundamental is in dB against full-scale peak. Each harmonic is in dB against the
        // fundamental, so entry 0 reads 0 dB.
        capture.fundamentalDb = (float) (20.0 * std::log10 (std::max (fundamental, silenceFloor)));
        capture.harmonicsDb.fill (absentDb);
        capture.thdPercent = 0.0f;
        // A silent output leaves every harmonic at -140 and THD at 0.
        if (fundamental <= silenceFloor)
            return;

        double distortion = 0.0;
        for (size_t h = 0; h < a.size(); ++h)
        {
            if (a[h] <= silenceFloor)
                continue;
            capture.harmonicsDb[h] = (float) (20.0 * std::log10 (a[h] / fundamental));
            if (h > 0)
                distortion += a[h] * a[h];
        }
        // Harmonics under the floor count as absent here too, so a clean sine reads exactly 0 %.
        capture.thdPercent = (float) (std::sqrt (distortion) * 100.0 / fundamental);
    }
} // namespace

//==============================================================================
SineProbe::SineProbe (const UnitSpec& unitSpec) : BasicProbeWorker (juce::String ("hw sine probe"), unitSpec) {}

SineProbe::~SineProbe()
{
    stopThread (-1);
}

SineCapture SineProbe::compute (const std::vector<float>& values, double sampleRate, bool bypassed,
                                const ProbeCancel& cancel)
{
    return measure (spec, values, sampleRate, bypassed, cancel);
}

SineCapture SineProbe::measure (const UnitSpec& spec, const std::vector<float>& values, double sampleRate,
                                bool bypassed, const ProbeCancel& cancel, Quality quality)
{
    const double rate = probeSampleRate (sampleRate);
    // A whole-sample period keeps the analysis free of leakage: 1 kHz rounded to it.
    const int period = std::max (8, (int) std::nearbyint (rate / 1000.0));
    const int length = 16 * period;

    SineCapture capture;
    capture.sampleRate = rate;
    capture.frequency = rate / period;

    std::vector<float> sine ((size_t) period);
    for (int i = 0; i < period; ++i)
        sine[(size_t) i] = (float) (capture.amplitude * std::sin (2.0 * std::numbers::pi * i / period));

    std::vector<float> samples ((size_t) length);
    if (bypassed)
    {
        // Bypassed output is the test sine itself, so its THD reads 0.
        for (int i = 0; i < length; ++i)
            samples[(size_t) i] = sine[(size_t) (i % period)];
    }
    else
    {
        const auto portIn = portValues (spec, values);
        auto port = spec.makePort();
        port->apply (portIn.data());
        port->setQuality (quality);
        port->prepare (rate, blockSize);

        // Latency is skipped so that capture starts on aligned output; a negative latency counts
        // as none.
        const juce::int64 delay = std::max (port->latencySamples(), 0);
        // At least 0.4 s, rounded up to whole periods so the captured output lines up with sine
        // phase 0. At 48 kHz that is (400 + 1) × 48 = 19248 samples.
        const juce::int64 warmUp = ((juce::int64) (0.4 * rate) / period + 1) * period;
        const juce::int64 total = length + delay + warmUp;
        std::array<float, blockSize> left{}, right{};

        for (juce::int64 start = 0; start < total; start += blockSize)
        {
            if (cancelled (cancel))
                return {};

            const int n = (int) std::min ((juce::int64) blockSize, total - start);
            for (int i = 0; i < n; ++i)
                left[(size_t) i] = right[(size_t) i] = sine[(size_t) ((start + i) % period)];

            port->apply (portIn.data());
            port->process (left.data(), right.data(), n);

            for (int i = 0; i < n; ++i)
            {
                const juce::int64 at = start + i - delay - warmUp;
                if (at >= 0 && at < length)
                    samples[(size_t) at] = 0.5f * (left[(size_t) i] + right[(size_t) i]);
            }
        }
    }

    for (int i = 0; i < 2 * period; ++i)
        capture.input.push_back (sine[(size_t) (i % period)]);
    capture.output.assign (samples.begin(), samples.begin() + 2 * period);
    analyse (capture, samples, period);
    return capture;
}

//==============================================================================
TransferProbe::TransferProbe (const UnitSpec& unitSpec)
    : BasicProbeWorker (juce::String ("hw transfer probe"), unitSpec)
{
}

TransferProbe::~TransferProbe()
{
    stopThread (-1);
}

Curve TransferProbe::compute (const std::vector<float>& values, double sampleRate, bool bypassed,
                              const ProbeCancel& cancel)
{
    if (! bypassed)
        return measure (spec, values, sampleRate, cancel);

    // With bypass the curve is the identity, 21 points from -60 to 0 dB.
    Curve unity;
    for (int i = 0; i < transferPoints; ++i)
        unity.emplace_back (transferLevelDb (i), transferLevelDb (i));
    return unity;
}

Curve TransferProbe::measure (const UnitSpec& spec, const std::vector<float>& values, double sampleRate,
                              const ProbeCancel& cancel, Quality quality)
{
    const double rate = probeSampleRate (sampleRate);
    const auto portIn = portValues (spec, values);
    auto port = spec.makePort();
    port->apply (portIn.data());
    port->setQuality (quality);
    port->prepare (rate, blockSize);

    // Each level runs long enough for the envelope to settle; only its last 0.1 s is measured.
    const int perLevel = (int) (0.35 * rate);
    // At 48 kHz a level lasts 16800 samples and measuring starts at sample 12000.
    const int measuredFrom = perLevel - (int) (0.1 * rate);
    const double step = 2.0 * std::numbers::pi * 1000.0 / rate;
    // Phase and the port's state carry from one level to the next, so each level starts from where
    // the one below it left off.
    double phase = 0.0;
    std::array<float, blockSize> left{}, right{};

    Curve curve;
    for (int index = 0; index < transferPoints; ++index)
    {
        // The peak that gives this RMS level.
        const double amplitude = std::numbers::sqrt2 * std::pow (10.0, transferLevelDb (index) / 20.0);
        double inputEnergy = 0.0, outputEnergy = 0.0;
        juce::int64 count = 0;

        for (int start = 0; start < perLevel; start += blockSize)
        {
            if (cancelled (cancel))
                return {};

            const int n = std::min (blockSize, perLevel - start);
            double blockInput = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const auto x = (float) (amplitude * std::sin (phase));
                left[(size_t) i] = right[(size_t) i] = x;
                blockInput += (double) x * x;
                phase += step;
                if (phase >= 2.0 * std::numbers::pi)
                    phase -= 2.0 * std::numbers::pi;
            }

            port->apply (portIn.data());
            port->process (left.data(), right.data(), n);

            // A block overlapping the window counts whole. At 48 kHz the block from 11776 to 12032
            // is the first one counted, slightly over 0.1 s.
            if (start + n > measuredFrom)
            {
                inputEnergy += blockInput;
                for (int i = 0; i < n; ++i)
                    outputEnergy += 0.5 * ((double) left[(size_t) i] * left[(size_t) i] +
                                           (double) right[(size_t) i] * right[(size_t) i]);
                count += n;
            }
        }

        // Both levels are RMS dB of the samples actually run, so input points sit close to but not
        // exactly on the nominal levels. A rate too low to give one block skips the point.
        if (count > 0)
            curve.emplace_back (levelDb (inputEnergy / (double) count), levelDb (outputEnergy / (double) count));
    }
    return curve;
}

//==============================================================================
ResponseProbe::ResponseProbe (const UnitSpec& unitSpec)
    : BasicProbeWorker (juce::String ("hw response probe"), unitSpec)
{
}

ResponseProbe::~ResponseProbe()
{
    stopThread (-1);
}

Curve ResponseProbe::compute (const std::vector<float>& values, double sampleRate, bool bypassed,
                              const ProbeCancel& cancel)
{
    // settleSeconds is read once, so a change during a measurement takes effect from the next one.
    if (! bypassed)
        return measure (spec, values, sampleRate, cancel, settleSeconds.load());

    // With bypass the response is 0 dB at each of the 241 frequencies.
    Curve flat;
    for (int j = 0; j < responsePoints; ++j)
        flat.emplace_back ((float) responseHz (j), 0.0f);
    return flat;
}

Curve ResponseProbe::measure (const UnitSpec& spec, const std::vector<float>& values, double sampleRate,
                              const ProbeCancel& cancel, double settleSeconds, Quality quality)
{
    const double rate = probeSampleRate (sampleRate);
    const auto portIn = portValues (spec, values);
    auto port = spec.makePort();
    if (port->applyBeforePrepare())
        port->apply (portIn.data());
    port->setQuality (quality);
    port->prepare (rate, blockSize);

    std::array<float, blockSize> left{}, right{};
    const auto settle =
        settleSeconds > 0.0 && std::isfinite (settleSeconds) ? (juce::int64) (settleSeconds * rate) : (juce::int64) 0;
    for (juce::int64 start = 0; start < settle; start += blockSize)
    {
        if (cancelled (cancel))
            return {};
        const int n = (int) std::min ((juce::int64) blockSize, settle - start);
        left.fill (0.0f);
        right.fill (0.0f);
        port->apply (portIn.data());
        port->process (left.data(), right.data(), n);
    }

    // Twice the length for the transform's work space.
    std::vector<float> response ((size_t) (2 * responseLength), 0.0f);
    // 128 blocks of 256 fill exactly the 32768 samples. The impulse goes into both channels, but
    // only the left output is kept.
    for (int start = 0; start < responseLength; start += blockSize)
    {
        if (cancelled (cancel))
            return {};
        left.fill (0.0f);
        right.fill (0.0f);
        if (start == 0)
            left[0] = right[0] = impulseLevel;
        port->apply (portIn.data());
        port->process (left.data(), right.data(), blockSize);
        std::copy (left.begin(), left.end(), response.begin() + start);
    }

    juce::dsp::FFT fft (responseOrder);
    // The magnitudes of bins 0 to N/2 end up at the front of the buffer.
    fft.performFrequencyOnlyForwardTransform (response.data(), true);

    const double binHz = rate / responseLength;
    Curve curve;
    curve.reserve (responsePoints);
    for (int j = 0; j < responsePoints; ++j)
    {
        const double hz = responseHz (j);
        // Clamped to bins 1 to 16383, so DC is skipped and below + 1 stays in range. At 48 kHz, 1
        // kHz falls at bin 682.67, interpolated between bins 682 and 683.
        const double bin = juce::jlimit (1.0, (double) (responseLength / 2 - 1), hz / binHz);
        const auto below = (size_t) bin;
        const double fraction = bin - (double) below;
        const double magnitude = response[below] + fraction * (response[below + 1] - response[below]);
        // Dividing by the impulse's level makes a unit that passes the signal unchanged read 0 dB.
        // The 1e-9 floor stops the curve at -180 dB.
        const double gain = magnitude / impulseLevel;
        curve.emplace_back ((float) hz, (float) (20.0 * std::log10 (std::max (gain, 1.0e-9))));
    }
    return curve;
}

} // namespace kelderwick::hw
