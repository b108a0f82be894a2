#pragma once

#include <client/hw/core/HwUnitSpec.h>
#include <client/hw/processor/HwProbe.h>
#include <client/hw/processor/HwTaps.h>
#include <client/hw/theme/HwLookAndFeel.h>
#include <client/paint/PaintKeptText.h>
#include <client/paint/PaintLayerCache.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <optional>

namespace kelderwick::hw
{

// One analysis pane of the display strip: an optional title row over a glass area. It reads its
// view state and the parameters through callbacks that the display strip sets.
class Display : public juce::Component
{
public:
    Display (const LookAndFeel& lookAndFeel, juce::String title, bool titled);

    virtual void feed (const UiFeed& feed) = 0;
    // A parameter moved since the last tick, with or without audio.
    virtual void settingsMoved() {}
    virtual bool wantsSamples() const { return false; }
    virtual float preferredWidth() const { return 0.0f; } // 0: flexible
    virtual std::vector<std::pair<juce::String, juce::String>> traceKeys() const { return {}; }
    virtual void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) = 0;
    // What lies under paintGlass and changes only with settings (grids, labels, a measured
    // curve). A display that keeps it says so, and calls staticChanged() when it (or its title
    // row's caption) changes: it is then kept with the title row in an image.
    virtual void paintGlassStatic (juce::Graphics&, juce::Rectangle<float>) {}
    virtual bool keepsStaticLayer() const { return false; }
    void staticChanged() { staticLayer.invalidate(); }
    // What lies behind the display, in its own coordinates: drawn first into a kept layer, so the
    // layer is opaque and copies exactly.
    std::function<void (juce::Graphics&)> paintBackdrop;
    virtual juce::String caption() const { return {}; }
    virtual void paintTitleRow (juce::Graphics& g, juce::Rectangle<float> row);

    juce::Rectangle<float> glass() const;
    bool traceOn (const juce::String& key) const;
    void drawGridLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification justification) const;

    void paint (juce::Graphics& g) override;

    bool titled;
    std::function<juce::var (const juce::String&, const juce::var&)> getView;
    std::function<void (const juce::String&, const juce::var&)> setView;
    std::function<juce::RangedAudioParameter*(const juce::String&)> findParam;
    const LookAndFeel& lookAndFeel;
    const juce::String title;

private:
    void paintTitle (juce::Graphics& g);
    paint::LayerCache staticLayer;
};

// The display of a kind, or null for a kind this build has no display for.
std::unique_ptr<Display> makeDisplay (DisplayKind kind, const LookAndFeel& lookAndFeel, const FaceSpec& faceSpec);

// Static transfer curve from the transfer probe, with the live operating points of the last 3 s.
class TransferDisplay final : public Display
{
public:
    explicit TransferDisplay (const LookAndFeel& lookAndFeel);

    std::optional<float> measuredThreshold() const;
    juce::String measuredRatio() const;

    void feed (const UiFeed& feed) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    void paintGlassStatic (juce::Graphics& g, juce::Rectangle<float> glass) override;
    bool keepsStaticLayer() const override { return true; }
    juce::String caption() const override { return measuredRatio(); }
    // The square the curve is plotted in, and a level pair's place in it.
    juce::Rectangle<float> plotArea (juce::Rectangle<float> glass) const;
    juce::Point<float> toPoint (juce::Rectangle<float> plot, float inDb, float outDb) const;

    static constexpr int trailLength = 90;
    std::array<std::pair<float, float>, trailLength> points;
    int writeIndex = 0;
    int pointCount = 0;
    Curve curve;

private:
    juce::Path strokedGlow, strokedLine;
    Curve strokedCurve; // the curve the kept outlines were made from
    juce::Rectangle<float> strokedPlot;
    float strokedScale = 0.0f;
};

// What a row redrawn on every tick keeps between paints: its value and unit laid out.
struct ReadoutRowText
{
    paint::KeptText value, unit;
};

// Gain reduction, its held peak, and the input and output levels as numbers.
class ReadoutsDisplay final : public Display
{
public:
    struct Line
    {
        juce::String label;
        std::function<juce::String()> value;
    };

    explicit ReadoutsDisplay (const LookAndFeel& lookAndFeel);

    void feed (const UiFeed& feed) override;
    void settingsMoved() override;
    float preferredWidth() const override { return 132.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    bool keepsStaticLayer() const override { return true; }

    std::function<juce::String()> modeLine;
    juce::String shownModeLine; // as last painted, so a tick without audio still follows it
    std::vector<Line> lines;
    float grNow = 0.0f;
    float grPeak = 0.0f;
    std::pair<float, float> levels { -120.0f, -120.0f };
    double peakTime = 0.0;
    // The four values' texts as last painted, so a tick repaints only the rows that change.
    std::array<std::array<char, 16>, 4> shownTexts {};
    std::vector<ReadoutRowText> keptRows;
    juce::Rectangle<float> rowArea (int index) const;
    // The part of a row a new value changes: all of it but the label above the value.
    juce::Rectangle<int> valueArea (int index) const;

    static constexpr double peakHoldMs = 3000.0;
};

// Six seconds of gain reduction, with input and output level bands.
class GrHistoryDisplay final : public Display
{
public:
    explicit GrHistoryDisplay (const LookAndFeel& lookAndFeel);

    void feed (const UiFeed& feed) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    void paintGlassStatic (juce::Graphics& g, juce::Rectangle<float> glass) override;
    bool keepsStaticLayer() const override { return true; }
    juce::String caption() const override { return "6 S"; }
    // The glass less the time and level labels' margins.
    static juce::Rectangle<float> plotArea (juce::Rectangle<float> glass);

    static constexpr int length = 180;
    std::array<float, length> gr, inDb, outDb;
    int writeIndex = 0;
    float range = 20.0f;
    float fixedRange = 0.0f;
    int steadyColumns = 0; // how many of the newest columns repeat the one before

    // Where the newest value is written, and its number as written (in a fixed buffer, so that a
    // tick can tell whether it changed without allocating).
    static juce::Rectangle<float> newestArea (juce::Rectangle<float> plot);
    std::array<char, 16> newestNumber() const;

private:
    // The least and greatest value in each ring (input, output, gain reduction), in dB.
    struct Span
    {
        float lowest = 0.0f, highest = 0.0f;
    };
    using Spans = std::array<Span, 3>;
    Spans spans() const;
    // The rows, top to bottom, that the shapes' moving edges cross for rings of these spans: each
    // band's upper and lower edge, and the trace with its stroke. Any other row of the plot lies
    // wholly inside or outside each shape in every column, so a scroll leaves it as it was.
    struct Rows
    {
        float top = 0.0f, bottom = -1.0f; // none while bottom < top
    };
    std::array<Rows, 5> edgeRows (juce::Rectangle<float> plot, const Spans& spans, int traces) const;
    int tracesOn() const; // as bits: input, output, gain reduction
    // How far down the plot the gain reduction trace is at a level, for painting and for marking.
    float traceDepth (float grDb, float plotHeight) const;

    // What the plot showed when it was last marked for repaint.
    Spans shownSpans;
    std::array<char, 16> shownNumber {};
    int shownTraces = -1; // none yet
};

// A VU-style needle with a switchable source: input, gain reduction or output.
class NeedleDisplay final : public Display
{
public:
    NeedleDisplay (const LookAndFeel& lookAndFeel, const juce::String& source);

    int mode() const;
    juce::Rectangle<float> chipBounds (int index) const;
    void feed (const UiFeed& feed) override;
    float preferredWidth() const override { return 220.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    void paintGlassStatic (juce::Graphics& g, juce::Rectangle<float> glass) override;
    bool keepsStaticLayer() const override { return true; }
    void mouseDown (const juce::MouseEvent& event) override;

    // The dial's geometry in the glass: the meter's area, the needle's pivot and length.
    struct Dial
    {
        juce::Rectangle<float> meter;
        juce::Point<float> pivot;
        float length;
    };
    Dial dial() const;
    juce::Rectangle<float> needleBounds (float position) const;

    int startMode = 1;
    float position = 0.6857f;
    float velocity = 0.0f;
    float shownPosition = 0.6857f; // where the last repaint asked for the needle
    int shownMode = -1;            // the mode the kept dial shows
};

// Eight seconds of input and output peaks, with the threshold when the unit reports one.
class EnvelopeDisplay final : public Display
{
public:
    explicit EnvelopeDisplay (const LookAndFeel& lookAndFeel);

    void feed (const UiFeed& feed) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    static constexpr int length = 240;
    std::array<float, length> inDb, outDb;
    int writeIndex = 0;
    float threshold = 0.0f;
    bool hasThreshold = false;
};

// The current values of the parameters the unit lists, as readout rows.
class ParamReadoutsDisplay final : public Display
{
public:
    ParamReadoutsDisplay (const LookAndFeel& lookAndFeel, const FaceSpec& faceSpec);

    void feed (const UiFeed&) override { repaint(); }
    void settingsMoved() override { repaint(); }
    float preferredWidth() const override { return 150.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    std::function<juce::String()> modeLine;
    const FaceSpec& faceSpec;
    std::vector<ReadoutRowText> keptRows;
};

// Shared by the readout displays: one row off the top of area, a label over a value. Taller for
// the primary value.
constexpr float readoutRowHeight (bool primary)
{
    return primary ? 54.0f : 36.0f;
}
constexpr float readoutLabelHeight = 12.0f;
void paintReadoutRow (juce::Graphics& g, const Theme& theme, juce::Rectangle<float>& area, const juce::String& label,
                      const juce::String& value, const juce::String& unit, bool primary, ReadoutRowText& text);
void paintModeLine (juce::Graphics& g, const Theme& theme, juce::Rectangle<float> bounds, const juce::String& text);

} // namespace kelderwick::hw
