#pragma once

#include "FaceArtCanvas.h"

#include <client/hw/face/HwFaceLayout.h>
#include <client/hw/theme/HwTheme.h>

namespace kelderwick::faceart
{

// The unit's face art, drawn to the geometry of its face layout: the background with its
// printed legends, the animation strips of the controls and the maker's brand images. Every
// frame is drawn on its own, so a check can redraw a few frames instead of whole strips.
class FaceArt
{
public:
    explicit FaceArt (const hw::FaceLayout& layout);

    juce::Image background() const;
    juce::Image knobFrame (int index) const;
    juce::Image zeroKnobFrame (int index) const;
    juce::Image meterFrame (int index) const;
    juce::Image switchFrame (int index) const;
    juce::Image powerFrame (int index) const;
    juce::Image pilotFrame (int index) const;
    juce::Image wordmark (juce::Colour ink) const;
    juce::Image mark() const;
    // The standalone app's desktop icon: the mark printed on a square of the face's paint.
    juce::Image appIcon (int size) const;

    // The pointer angle, in degrees, that knob frame i shows. The frames are spaced evenly
    // between the printed legends, and the frame that each legend's value selects points exactly
    // at that legend.
    float knobFrameDegrees (int index) const;
    // The meter-zero knob's frames turn in even steps; its legends sit on frames.
    float zeroKnobFrameDegrees (int index) const;

    // The meter-zero knob, smaller than the big knobs, inside the circle of its legends.
    static constexpr float zeroKnobShare = 0.62f;

    const hw::FaceLayout& layout() const noexcept { return faceLayout; }
    const hw::ControlSpec& control (const juce::String& id) const;
    juce::Font font (float height, bool bold) const { return theme.font (height, bold); }

private:
    void prepareMeter();

    hw::FaceLayout faceLayout;
    hw::Theme theme;
    std::vector<float> knobAngles;
    Canvas knobShadow, zeroKnobShadow, meterFace, meterCover, meterGlass;
};

// One output file: its path in the source tree, its frames and how to draw frame i.
struct ArtFile
{
    juce::String path;
    int frames = 1;
    bool opaque = false;
    std::function<juce::Image (int)> frame;
};

// The desktop's usual icon sizes, each drawn at its own size so small ones stay crisp.
inline constexpr int appIconSizes[] = { 16, 24, 32, 48, 64, 128, 256, 512 };

// The ten images, in the order of the unit's and the brand's resource lists, then the app's icons.
std::vector<ArtFile> artFiles (const FaceArt& art);

// All frames of a file, one below the other.
juce::Image stackFrames (const ArtFile& file);

// The image as written: RGB when opaque, else RGBA, best compression.
juce::MemoryBlock encodePng (const juce::Image& image, bool opaque);

// The shipped layout, read from the unit's embedded face layout file.
hw::FaceLayout shippedLayout();

// Frame i of a strip of frames stacked top to bottom.
juce::Image frameOf (const juce::Image& strip, int count, int index);

} // namespace kelderwick::faceart
