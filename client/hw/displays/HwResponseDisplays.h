#pragma once

#include "HwSignalDisplays.h"

namespace kelderwick::hw
{

// A (Hz, dB) curve's response at hz, linear over log frequency; held flat beyond its ends and 0
// for an empty curve.
float responseAt (const Curve& curve, float hz) noexcept;

// Maps 20 Hz to 20 kHz over three decades of a plot's width.
float frequencyX (juce::Rectangle<float> plot, float hz) noexcept;

// The output spectrum smoothed into 60 bands over 20 Hz to 20 kHz, holding peaks and falling
// 12 dB per second.
class SpectrumTrace
{
public:
    static constexpr int bandCount = 60;

    SpectrumTrace();

    void feed (const UiFeed& feed);
    float at (float hz) const noexcept;

    Spectrum spectrum;
    std::array<float, Spectrum::bins> spectrumDb;
    std::array<float, bandCount> levels;
    double sampleRate = 44100.0;
    bool analysed = false;
};

// The unit's measured response with draggable band nodes and a strip of band readouts, over
// the held input and output spectra.
class EqCurveDisplay final : public Display
{
public:
    explicit EqCurveDisplay (const LookAndFeel& lookAndFeel);

    void setBands (std::vector<FaceSpec::EqBand> bands,
                   std::function<juce::RangedAudioParameter*(const juce::String&)> finder, float rangeDb);
    float responseAt (float hz) const noexcept { return hw::responseAt (curve, hz); }

    // The gain lines: every 6 dB from the whole range down (every 3 dB up to 12 dB), so a range
    // of 15 dB has lines at -15, -9, -3, +3, +9 and +15 and none at 0.
    static std::vector<float> gainGrid (float rangeDb);

    juce::Rectangle<float> bandStrip() const;
    juce::Rectangle<float> plotArea() const;
    float bandFrequency (int band) const;
    bool bandShown (int band) const;
    juce::String bandValue (int band) const;
    juce::String bandDetail (int band) const;
    juce::Rectangle<float> nodeArea (int band) const;
    void moveBand (int band, juce::Point<float> point);

    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    std::vector<std::pair<juce::String, juce::String>> traceKeys() const override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;

    Spectrum spectrum;
    std::array<float, Spectrum::bins> pre, post, preHeld, postHeld;
    double sampleRate = 44100.0;
    bool hasSpectrum = false;
    Curve curve;
    std::vector<FaceSpec::EqBand> bands;
    float range = 18.0f;
    int dragBand = -1;

private:
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    float gainY (float db) const;
    juce::Path spectrumPath (const std::array<float, Spectrum::bins>& levels) const;
};

// The unit's whole response and one curve per response part of its face description, with
// tags at each part's most telling frequency, over the smoothed output spectrum.
class ProcessCurveDisplay final : public Display
{
public:
    struct Tag
    {
        juce::String label;
        float hz = 0.0f;
        float valueDb = 0.0f;
        int curveIndex = 0;
    };

    ProcessCurveDisplay (const LookAndFeel& lookAndFeel, const FaceSpec& faceSpec);

    void setCurve (int index, Curve curve);
    bool hasCurves() const;
    float responseAt (int index, float hz) const;
    std::vector<Tag> tags() const;
    // The face description's range; one that is not above 0 falls back to 18 dB, as for the EQ curve.
    float rangeDb() const { return faceSpec.eqRangeDb > 0.0f ? faceSpec.eqRangeDb : 18.0f; }
    juce::Rectangle<float> plotArea() const;

    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    std::vector<std::pair<juce::String, juce::String>> traceKeys() const override;
    void paintTitleRow (juce::Graphics& g, juce::Rectangle<float> row) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override;

    const FaceSpec& faceSpec;
    SpectrumTrace trace;
    std::vector<Curve> curves;
};

// The frequency grid the response displays share: ten lines from 20 Hz to 20 kHz, labelled.
void paintFrequencyGrid (juce::Graphics& g, const Display& display, juce::Rectangle<float> plot, float labelTop,
                         float labelHeight);

} // namespace kelderwick::hw
