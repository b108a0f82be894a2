#pragma once

#include "HwFaceLayout.h"

#include <client/hw/processor/HwTaps.h>
#include <client/hw/theme/HwLookAndFeel.h>
#include <client/paint/PaintLayerCache.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace kelderwick::hw
{

class Processor;

// What a face control asks of the editor: learn handling and hover help.
class FaceHost
{
public:
    virtual ~FaceHost() = default;
    virtual void showLearnMenu (const ControlSpec& spec) = 0;
    virtual bool isLearnMode() const = 0;
    virtual void learnClicked (const ControlSpec& spec) = 0;
    virtual juce::String armedParam() const = 0;
    virtual juce::String tooltipFor (const ControlSpec& spec) const = 0;
};

// One live control of the face: a knob, selector, lever, toggle, lamp or meter. It writes its
// parameter through an attachment inside gestures and draws from its strip, or procedurally.
class FaceControl : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    using ImageLoader = std::function<juce::Image (const juce::String&)>;

    enum class Style
    {
        face,
        key,
        segments
    };

    FaceControl (Processor& processor, FaceHost& host, const LookAndFeel& lookAndFeel, const ControlSpec& spec,
                 bool hasArt, const ImageLoader& imageLoader);
    ~FaceControl() override;

    float position() const;
    void setPosition (float newPosition, bool complete);
    int numPositions() const;
    bool isSteppedSelector() const;
    void stepSelectorTo (int index);
    float angleFor (float position) const; // radians, clockwise from 12 o'clock
    float legendDegrees (float value) const;
    float positionForDb (float db) const;
    float restValue() const;
    juce::String vuMode() const;
    bool isLit() const;
    bool isLampLit() const; // a lamp's own rule: its parameter, or the source it watches
    bool isInteractive() const;
    int segmentAt (juce::Point<float> point) const;
    void click (bool shift);
    void feed (const UiFeed& feed);
    float vuDeflectionTarget (const UiFeed& feed) const;
    bool paintFrame (juce::Graphics& g, int index) const;

    // Where the control's area starts on the art: positions inside the control are relative to it.
    juce::Point<float> areaOrigin() const { return spec.areaOnArt().getPosition(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    Processor& processor;
    FaceHost& host;
    const LookAndFeel& lookAndFeel;
    const ControlSpec spec;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::Image filmstripImage, capImage, stripImage;
    juce::Image meterWordmark;
    juce::Rectangle<float> meterWordmarkZone;
    const bool hasArt;
    bool onDisplay = false;
    Style style = Style::face;
    juce::String caption;
    juce::Colour ink { juce::Colours::white };
    float scale = 0.5f;
    float dragStartPosition = 0.0f;
    juce::Point<float> dragStartPoint;
    bool dragging = false;
    // A switch of several positions: clicked (stepped on release) unless the press turned into a
    // drag, which steps once per selectorDragPixels; the wheel steps once per notch.
    bool selectorPressed = false;
    int selectorStartIndex = 0;
    float wheelNotches = 0.0f;
    static constexpr float selectorDragPixels = 18.0f;
    // The framework's wheel delta for one notch of a stepped wheel.
    static constexpr float wheelNotchDelta = 50.0f / 256.0f;
    bool wheelGesture = false;
    float levelDb = -120.0f;
    bool hasLevel = false;
    float needlePosition = 0.0f;
    float needleVelocity = 0.0f;
    // What the last paint showed (a meter's strip frame, or its drawn needle's position; a
    // lamp's state), so a tick repaints only when the picture would change.
    int shownFrame = -1;
    float shownNeedle = -1.0f;
    int shownLamp = -1;

    // The meter's strip frame for the needle's position, or -1 where the needle is drawn.
    int vuFrame() const;
    // What the meter's frames kept at the window's pixels take (see paintVuFrame).
    size_t keptVuBytes() const;
    // The area a drawn needle covers at a position, shadow included.
    juce::Rectangle<float> needleBounds (float position) const;

    static constexpr int wheelGestureMs = 650;
    static constexpr float radiansPerDegree = 0.017453292f;

private:
    void timerCallback() override;
    bool isViewControl() const { return spec.param.startsWith ("view:"); }
    juce::Identifier viewKey() const { return spec.param.fromFirstOccurrenceOf ("view:", false, false); }
    int viewIndex() const;
    int stepIndex() const;
    int stepDenominator() const;
    void writeNormalised (float value, bool complete);
    float levelPosition (float db) const;
    bool isSwitchedIn() const;
    juce::Point<float> knobCentre (float& radius) const;
    // Where a frame of the strip lies in its image.
    juce::Rectangle<int> stripFrame (int index) const;
    // The meter's frames as the window shows them, each kept from its first paint.
    std::vector<paint::LayerCache> keptVuFrames;
    float keptVuScale = 0.0f;
    juce::Rectangle<int> keptVuBounds;

    void paintKnob (juce::Graphics&);
    void paintLever (juce::Graphics&);
    void paintVu (juce::Graphics&);
    void paintVuFrame (juce::Graphics&, int index);
    void paintLamp (juce::Graphics&);
    void paintStripKey (juce::Graphics&);
    void paintSegments (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaceControl)
};

} // namespace kelderwick::hw
