/*
 * Draws the unit's face art to the geometry of a face layout, each part at twice its size and then
 * downsampled. The constructor does the shared work once: it fixes a pointer angle for every
 * big-knob frame, bakes the shadows of both knob kinds and prepares the meter. After that, each
 * frame call only copies a baked shadow or a blank frame canvas, draws its part over it and
 * downsamples with its own noise seed. artFiles binds each output path to a frame function,
 * stackFrames piles the frames into one strip, and encodePng writes that strip; shippedLayout and
 * frameOf give checks the shipped layout and single frames of a strip.
 */
#include "FaceArt.h"

#include "FaceArtParts.h"

#include <KeldHwBrand.h>
#include <units/tamberlo/TamberloUnit.h>

#include <cmath>
#include <cstring>
#include <map>

namespace kelderwick::faceart
{

namespace
{
    // Every part is drawn at twice its size and halved, for clean edges.
    constexpr int supersample = 2;

    // Frame pixels per art pixel on each axis; for example, a 200 wide frame drawn 100 wide on the
    // art gives 2.
    juce::Point<float> frameScale (const hw::FaceLayout::Strip& strip)
    {
        return { strip.frameSize.x / strip.drawSize.x, strip.frameSize.y / strip.drawSize.y };
    }

    // The shadow a knob of this radius (in art pixels) casts from the strip's rotation centre. The
    // light does not turn with the knob: one shadow serves all frames.
    Canvas knobShadowIn (const hw::FaceLayout::Strip& strip, float radius)
    {
        // Converts the radius from art pixels to supersampled frame pixels.
        const float r = radius * frameScale (strip).x * supersample;
        // The disc covers the whole frame at the strip's rotation centre. The shadow softness is 7
        // % of the disc's radius.
        return partShadows (discMask (juce::roundToInt (strip.frameSize.x) * supersample,
                                      juce::roundToInt (strip.frameSize.y) * supersample,
                                      strip.centreInFrame * (float) supersample, r),
                            r * 0.07f);
    }

    // A point on the art in the pixels of a strip's frame, at the supersampled size.
    juce::Point<float> inFrame (const hw::FaceLayout::Strip& strip, juce::Point<float> artPoint)
    {
        const auto k = frameScale (strip);
        // Relative to the strip's place on the art, then scaled. With position (100, 50), k = 2
        // and the point (110, 60), the result is (20, 20) * 2 * 2 = (80, 80).
        return { (artPoint.x - strip.position.x) * k.x * supersample,
                 (artPoint.y - strip.position.y) * k.y * supersample };
    }

    Canvas frameCanvas (const hw::FaceLayout::Strip& strip)
    {
        return Canvas (juce::roundToInt (strip.frameSize.x) * supersample,
                       juce::roundToInt (strip.frameSize.y) * supersample);
    }

    // Uses each pixel's alpha as its coverage. The mask and the canvas have the same size and
    // pixel order.
    Mask coverageOf (const Canvas& canvas)
    {
        Mask mask (canvas.width, canvas.height);
        for (size_t i = 0; i < mask.v.size(); ++i)
            mask.v[i] = canvas.px[i].a;
        return mask;
    }

    // The part over its own shadows: a wide soft one and a tight one where it meets the plate.
    juce::Image withShadow (const Canvas& part, float size, uint32_t seed)
    {
        // The shadows come from the part's own alpha, softened by 7 % of its size. The part is
        // then drawn over them, so they only show around it.
        auto canvas = partShadows (coverageOf (part), size * 0.07f);
        canvas.drawOver (part, 0, 0);
        return toImage (downsample (canvas), seed);
    }
} // namespace

FaceArt::FaceArt (const hw::FaceLayout& layout) : faceLayout (layout)
{
    // The fonts are loaded first, because font() and every drawn legend depend on the theme's
    // typefaces.
    theme.loadTypefaces (KeldHwBrand::DMSansRegular_ttf, (size_t) KeldHwBrand::DMSansRegular_ttfSize,
                         KeldHwBrand::DMSansBold_ttf, (size_t) KeldHwBrand::DMSansBold_ttfSize);

    // Knob frames: anchored at the frames that the legends' values select, even in between.
    const auto& knob = control ("input_gain");
    // Every knob that shares this strip image turns through these frames, so they all get the same
    // angle table.
    const auto& strip = knob.strip;
    const int count = strip.count;
    // Maps an angle linearly onto a frame, rounded. With 101 frames over -150..150 degrees, 0
    // degrees gives frame 50.
    const auto frameOfAngle = [&] (float degrees)
    {
        return juce::roundToInt ((float) (count - 1) * (degrees - strip.angleFirst) /
                                 (strip.angleLast - strip.angleFirst));
    };
    // Kept sorted by frame, with both ends anchored. emplace keeps the first angle claimed for a
    // frame, so the end angles stay exact.
    std::map<int, float> anchors { { 0, strip.angleFirst }, { count - 1, strip.angleLast } };
    // The legend angles of all knobs on this strip become anchors.
    for (const auto& c : faceLayout.controls)
        if (c.kind == hw::ControlSpec::Kind::knob && c.strip.image == strip.image)
            for (const auto& [value, degrees] : c.scale)
                anchors.emplace (frameOfAngle (degrees), degrees);
    // One angle per frame.
    knobAngles.resize ((size_t) count);
    // Each pair of neighbouring anchors is interpolated linearly. With anchors {0: -150, 40: -20,
    // 100: 150}, frame 20 gets -85. Shared end frames are written twice with the same angle.
    for (auto hi = std::next (anchors.begin()); hi != anchors.end(); ++hi)
    {
        const auto lo = std::prev (hi);
        for (int i = lo->first; i <= hi->first; ++i)
            knobAngles[(size_t) i] =
                juce::jmap ((float) i, (float) lo->first, (float) hi->first, lo->second, hi->second);
    }

    // Baked once here. Each frame call copies this shadow instead of redrawing it.
    knobShadow = knobShadowIn (strip, knob.radius);
    const auto& zero = control ("zero");
    // Shrunk by zeroKnobShare, the same factor zeroKnobFrame uses to draw the knob.
    zeroKnobShadow = knobShadowIn (zero.strip, zero.radius * zeroKnobShare);

    // Fills the meter canvases before any meter frame is drawn.
    prepareMeter();
}

const hw::ControlSpec& FaceArt::control (const juce::String& id) const
{
    // The id must be one of the layout's controls.
    const auto* spec = faceLayout.find (id);
    jassert (spec != nullptr);
    return *spec;
}

float FaceArt::knobFrameDegrees (int index) const
{
    // Out-of-range indices clamp to the first or last frame's angle.
    return knobAngles[(size_t) juce::jlimit (0, (int) knobAngles.size() - 1, index)];
}

juce::Image FaceArt::knobFrame (int index) const
{
    const auto& knob = control ("input_gain");
    // A copy of the baked shadow, with the knob drawn over it.
    auto canvas = knobShadow;
    drawKnob (canvas, knob.strip.centreInFrame * (float) supersample,
              knob.radius * frameScale (knob.strip).x * supersample * 0.985f, knobFrameDegrees (index));
    // Each frame kind has its own seed base (100, 200, 300, 400, 500), and the index is added so
    // each frame gets its own noise.
    return toImage (downsample (canvas), 100u + (uint32_t) index);
}

float FaceArt::zeroKnobFrameDegrees (int index) const
{
    const auto& strip = control ("zero").strip;
    // Even steps between the end angles. With 11 frames over -135..135 degrees, frame 5 gives 0
    // degrees.
    return juce::jmap ((float) juce::jlimit (0, strip.count - 1, index), 0.0f, (float) (strip.count - 1),
                       strip.angleFirst, strip.angleLast);
}

// The same bakelite knob as the big two, under the same light.
juce::Image FaceArt::zeroKnobFrame (int index) const
{
    const auto& zero = control ("zero");
    auto canvas = zeroKnobShadow;
    drawKnob (canvas, zero.strip.centreInFrame * (float) supersample,
              zero.radius * zeroKnobShare * frameScale (zero.strip).x * supersample, zeroKnobFrameDegrees (index));
    return toImage (downsample (canvas), 500u + (uint32_t) index);
}

juce::Image FaceArt::switchFrame (int index) const
{
    const auto& spec = control ("time_constant");
    auto part = frameCanvas (spec.strip);
    const float reach = spec.radius * 0.72f * frameScale (spec.strip).x * supersample;
    // The index goes into spec.angles without a clamp, so it must be below the number of listed
    // angles.
    drawSelectorKnob (part, inFrame (spec.strip, spec.centre), reach, spec.angles[(size_t) index]);
    return withShadow (part, reach, 200u + (uint32_t) index);
}

juce::Image FaceArt::powerFrame (int index) const
{
    const auto& spec = control ("power");
    auto part = frameCanvas (spec.strip);
    const float length = spec.radius * 0.86f * frameScale (spec.strip).x * supersample;
    drawBatLever (part, inFrame (spec.strip, spec.centre), length, spec.angles[(size_t) index]);
    return withShadow (part, length, 300u + (uint32_t) index);
}

juce::Image FaceArt::pilotFrame (int index) const
{
    const auto& spec = control ("pilot");
    // Frame 1 is lit; every other index is dark.
    const bool lit = index == 1;
    auto part = frameCanvas (spec.strip);
    const auto centre = inFrame (spec.strip, spec.centre);
    const float radius = spec.radius * 1.2f * frameScale (spec.strip).x * supersample;
    drawJewel (part, centre, radius, spec.colour, lit);
    // The shadow is taken from the jewel alone, before any glow is added.
    const auto shape = coverageOf (part);
    auto canvas = partShadows (shape, radius * 0.07f);
    if (lit) // the glow on the plate around the bezel
    {
        const auto glowColour = Rgba::of (spec.colour);
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x)
            {
                // Measured from pixel centres, in units of the jewel's radius, so the glow scales
                // with the part.
                const float r = centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) / radius;
                // At the centre (r = 0) the glow starts at 62 % of the jewel's colour and falls
                // off with the square of r.
                const float g =
                    0.62f * std::exp (-(r * r) * 1.1f) * smoothstep (1.5f, 1.1f, r); // gone by the frame edge
                canvas.at (x, y) = over (glowColour.scaled (g), canvas.at (x, y));
            }
    }
    // The jewel is drawn last, over both its shadow and its glow.
    canvas.drawOver (part, 0, 0);
    return toImage (downsample (canvas), 400u + (uint32_t) index);
}

std::vector<ArtFile> artFiles (const FaceArt& art)
{
    const auto& layout = art.layout();
    // Frame counts come from the layout's strips, so the files always match the layout.
    const auto count = [&] (const char* id) { return art.control (id).strip.count; };
    const juce::Colour whiteInk { 0xFFF4F4F2 }, blackInk { 0xFF1E1E20 };
    // The background and the meter are written opaque; every other image keeps its alpha.
    std::vector<ArtFile> files {
        { "units/tamberlo/data/" + layout.artFile, 1, true, [&art] (int) { return art.background(); } },
        { "units/tamberlo/data/knob.png", count ("input_gain"), false, [&art] (int i) { return art.knobFrame (i); } },
        { "units/tamberlo/data/meter_vu.png", count ("vu"), true, [&art] (int i) { return art.meterFrame (i); } },
        { "units/tamberlo/data/pilot.png", count ("pilot"), false, [&art] (int i) { return art.pilotFrame (i); } },
        { "units/tamberlo/data/power.png", count ("power"), false, [&art] (int i) { return art.powerFrame (i); } },
        { "units/tamberlo/data/time_constant.png", count ("time_constant"), false,
          [&art] (int i) { return art.switchFrame (i); } },
        { "units/tamberlo/data/zero_knob.png", count ("zero"), false,
          [&art] (int i) { return art.zeroKnobFrame (i); } },
        { "resources/brand/kelderwick-wordmark-white.png", 1, false,
          [&art, whiteInk] (int) { return art.wordmark (whiteInk); } },
        { "resources/brand/kelderwick-wordmark-black.png", 1, false,
          [&art, blackInk] (int) { return art.wordmark (blackInk); } },
        { "resources/brand/kelderwick-mark.png", 1, false, [&art] (int) { return art.mark(); } },
    };
    // One file per icon size, each drawn at its own size.
    for (const int size : appIconSizes)
        files.push_back ({ "resources/brand/app-icon-" + juce::String (size) + ".png", 1, false,
                           [&art, size] (int) { return art.appIcon (size); } });
    return files;
}

juce::Image stackFrames (const ArtFile& file)
{
    // Frame 0 sets the strip's size. Every frame must be ARGB and as large as frame 0, since rows
    // are copied at 4 bytes per pixel.
    const auto first = file.frame (0);
    juce::Image strip (juce::Image::ARGB, first.getWidth(), first.getHeight() * file.frames, true,
                       juce::SoftwareImageType());
    for (int i = 0; i < file.frames; ++i)
    {
        // Reuses frame 0 rather than drawing it a second time.
        const auto frame = i == 0 ? first : file.frame (i);
        juce::Image::BitmapData dst (strip, 0, i * first.getHeight(), first.getWidth(), first.getHeight(),
                                     juce::Image::BitmapData::writeOnly);
        const juce::Image::BitmapData src (frame, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < first.getHeight(); ++y)
            std::memcpy (dst.getLinePointer (y), src.getLinePointer (y), (size_t) (first.getWidth() * 4));
    }
    return strip;
}

juce::MemoryBlock encodePng (const juce::Image& image, bool opaque)
{
    juce::MemoryBlock block;
    // false overwrites the block instead of appending to it.
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat png;
    // Opaque images are converted to RGB, so no alpha channel is written.
    png.writeImageToStream (opaque ? image.convertedToFormat (juce::Image::RGB) : image, out);
    // Flushed, so the block holds every byte before it is returned.
    out.flush();
    return block;
}

hw::FaceLayout shippedLayout()
{
    const auto unit = tamberlo::makeUnit();
    juce::StringArray ids;
    // The ids of the unit's parameters, plus the bypass id, are passed to the layout parser.
    for (const auto& p : unit.params)
        ids.add (p.id);
    ids.add (hw::bypassId);
    return hw::FaceLayout::parse (unit.face.layoutJson, ids, unit.face.bindings);
}

juce::Image frameOf (const juce::Image& strip, int count, int index)
{
    // Integer division: a 1000-pixel strip of 10 frames gives frames 100 pixels high, and frame 3
    // starts at y = 300.
    const int h = strip.getHeight() / count;
    return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
}

} // namespace kelderwick::faceart
