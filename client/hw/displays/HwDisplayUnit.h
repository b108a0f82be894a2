#pragma once

#include "HwDisplays.h"
#include "HwResponseDisplays.h"

#include <client/hw/face/HwFaceplate.h>
#include <client/paint/PaintLayerCache.h>

namespace kelderwick::hw
{

// The unit's parameters that no face control drives, in parameter order.
juce::StringArray paramsOffPanel (const Processor& processor, const FaceLayout& layout);

// Expands "{paramId}" to the parameter's value text and "{paramId|a|b|...}" to the label its
// normalised value selects.
juce::String expandModeLine (const Processor& processor, const juce::String& line);

// The display strip under the face: a screen with the unit's analysis displays, a header with
// trace toggles, and the advanced controls for the parameters the face does not show. It keeps
// the probes' curves current with the parameters, without ever waiting on them.
class DisplayUnit : public juce::Component
{
public:
    struct TraceKey
    {
        juce::String label;
        juce::String key;
        juce::Rectangle<float> bounds;
    };

    DisplayUnit (Processor& processor, FaceHost& host, const LookAndFeel& lookAndFeel, const FaceLayout& layout,
                 const std::vector<DisplayKind>& kinds);
    ~DisplayUnit() override;

    float preferredHeight() const;
    juce::Rectangle<float> screenArea() const;
    juce::Rectangle<float> stripArea() const;
    void feed (const UiFeed& feed);
    bool wantsSamples() const;
    void toggleTrace (const juce::String& key);
    void updateCurve (double sampleRate);
    void updateCurves (const std::vector<float>& values, const juce::String& key, double sampleRate, bool bypassed);
    void takeCurve (Curve curve);
    bool hasCurve() const;
    bool waitForCurve (int timeoutMs);
    void setFinish (juce::Colour colour);
    void setBoxed (bool shouldBeBoxed);

    // The probes' request key: every normalised value, the bypass state and the sample rate.
    juce::String requestKey (std::vector<float>& values, bool& bypassed, double sampleRate) const;

    void resized() override;
    void moved() override { backgroundChanged(); }
    // The backdrop changed (the window's height, and so its gradient).
    void backdropChanged() { backgroundChanged(); }
    // The panel and glass must be drawn again, and the displays' layers that hold them.
    void backgroundChanged();
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

    Processor& processor;
    FaceHost& host;
    const LookAndFeel& lookAndFeel;
    std::vector<std::unique_ptr<Display>> displays;
    std::vector<std::unique_ptr<FaceControl>> advanced;
    juce::String caption;
    juce::Colour finish;
    // What lies behind the strip's rounded corners, when the strip is opaque.
    std::function<void (juce::Graphics&)> paintBackdrop;
    juce::StringArray groups;
    std::vector<float> dividers;
    std::vector<TraceKey> traceKeys;
    std::unique_ptr<BasicProbeWorker<Curve>> curveProbe; // a transfer or a response probe
    TransferDisplay* transfer = nullptr;
    std::unique_ptr<SineProbe> sineProbe;
    std::vector<SineCaptureDisplay*> sineDisplays;
    SineCapture capture;
    juce::String lastSineKey;
    EqCurveDisplay* eqCurve = nullptr;
    bool boxed = false;
    juce::String lastCurveKey;
    ProcessCurveDisplay* processCurve = nullptr;
    std::vector<std::unique_ptr<ResponseProbe>> responseProbes;
    juce::String lastResponseKey;

private:
    juce::Colour captionColour() const;
    void paintBackground (juce::Graphics&); // the panel, the glass and every label that never changes
    juce::String thdText() const;
    void takeCapture();
    bool responsesPending() const;

    // Reused between ticks so that a steady tick allocates nothing.
    std::vector<float> requestValues, tickValues, partValues;
    std::vector<float> settingValues; // as of the last tick, to tell the displays when settings move
    double requestRate = 0.0;
    bool requestBypassed = false;
    juce::String currentKey;
    paint::LayerCache background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayUnit)
};

} // namespace kelderwick::hw
