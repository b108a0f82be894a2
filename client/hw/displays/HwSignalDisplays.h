#pragma once

#include "HwDisplays.h"

#include <juce_dsp/juce_dsp.h>

namespace kelderwick::hw
{

// A polyline built point by point: Path::isEmpty stays true until the first line, so it cannot
// tell whether the path has started.
struct Polyline
{
    void add (juce::Point<float> point)
    {
        if (started)
            path.lineTo (point);
        else
            path.startNewSubPath (point);
        started = true;
    }

    juce::Path path;
    bool started = false;
};

// Trace strokes with curved joints and rounded ends.
juce::PathStrokeType roundStroke (float width);

// The path as a dashed stroke, filled in the current colour.
void fillDashed (juce::Graphics& g, const juce::Path& path, float dash, float gap, float width);

// The 4096-point magnitude spectrum every spectrum display draws: the newest samples, a Hann
// window scaled to unit sum gain, and levels in dB where a sine of amplitude 0.5 reads 0 dB.
// The work buffer is a member, so an analysis allocates nothing.
class Spectrum
{
public:
    static constexpr int order = 12;
    static constexpr int size = 1 << order;
    static constexpr int bins = size / 2;

    Spectrum();

    // The newest min(count, 4096) samples, right-aligned in a silent buffer, into bins dB levels
    // (floor -140).
    void analyse (const float* samples, int count, float* levelsDb) noexcept;

private:
    juce::dsp::FFT fft { order };
    juce::dsp::WindowingFunction<float> window { (size_t) size, juce::dsp::WindowingFunction<float>::hann, true };
    std::array<float, 2 * size> buffer {};
};

// Base of the displays that draw the sine probe's capture; the display strip hands it each
// capture. Holds the live input peak for the transfer loop's dot.
class SineCaptureDisplay : public Display
{
public:
    SineCaptureDisplay (const LookAndFeel& lookAndFeel, juce::String title);

    void feed (const UiFeed& feed) override;

    // The plot's full scale: a little above the larger of the test amplitude and the output peak.
    float plotScale() const;

    SineCapture capture;
    float heldLevel = 0.0f;
};

// Two periods of the test tone: the output filled and stroked, the input dashed over it.
class WaveformDisplay final : public SineCaptureDisplay
{
public:
    explicit WaveformDisplay (const LookAndFeel& lookAndFeel);

    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override;
};

// The capture's output against its input as one closed loop, with a dot at the live input level.
class WaveshaperDisplay final : public SineCaptureDisplay
{
public:
    explicit WaveshaperDisplay (const LookAndFeel& lookAndFeel);

    // (input, output) of the capture sample nearest the held level on the rising quarter period.
    juce::Point<float> liveDot() const;

    float preferredWidth() const override { return 220.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override { return "TUBE"; }
};

// The capture's harmonics 1 to 10 as bars over an 84 dB scale.
class HarmonicBarsDisplay final : public SineCaptureDisplay
{
public:
    explicit HarmonicBarsDisplay (const LookAndFeel& lookAndFeel);

    float preferredWidth() const override { return 320.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override { return "ADDED"; }
};

// The live output spectrum, with the strongest tone between 40 Hz and 4 kHz taken as the
// fundamental and its first ten harmonics marked.
class HarmonicsDisplay final : public Display
{
public:
    explicit HarmonicsDisplay (const LookAndFeel& lookAndFeel);

    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    Spectrum spectrum;
    std::array<float, Spectrum::bins> spectrumDb;
    std::array<float, 10> harmonicLevels;
    double sampleRate = 44100.0;
    float fundamental = 0.0f; // Hz; 0 when none
};

// The output's mid against its side as a dot cloud, with a correlation bar under it.
class StereoScopeDisplay final : public Display
{
public:
    explicit StereoScopeDisplay (const LookAndFeel& lookAndFeel);

    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    float preferredWidth() const override { return 210.0f; }
    std::vector<std::pair<juce::String, juce::String>> traceKeys() const override
    {
        return { { "STEREO", "traceStereo" } };
    }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override;

    static constexpr int length = 1024;
    std::array<float, length> mid {}, side {};
    float correlation = 0.0f;
    float span = 1.0f;
    bool hasData = false;
};

} // namespace kelderwick::hw
