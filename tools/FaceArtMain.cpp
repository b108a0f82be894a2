// kwt7_face_art: draws the unit's face art and brand images into the source tree, and makes
// preview sheets of what is committed there.
//   kwt7_face_art write [SOURCE_DIR]
//   kwt7_face_art preview OUT_DIR [SOURCE_DIR]

#include "FaceArt.h"

#include <juce_events/juce_events.h>

#include <iostream>

using namespace kelderwick;
using namespace kelderwick::faceart;

namespace
{
// Renders each file that artFiles lists for the shipped layout, encodes it as PNG and replaces it
// under root, creating parent folders first. The first file that can't be written stops the run
// with 2, leaving earlier files written and later ones as they were; 0 means every file was
// written.
int write (const juce::File& root)
{
    const FaceArt art (shippedLayout());
    for (const auto& file : artFiles (art))
    {
        const auto target = root.getChildFile (file.path);
        target.getParentDirectory().createDirectory();
        const auto bytes = encodePng (stackFrames (file), file.opaque);
        if (! target.replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::cerr << "Could not write " << target.getFullPathName() << "; check that you may write there.\n";
            return 2;
        }
        std::cout << file.path << ": " << bytes.getSize() << " bytes\n";
    }
    return 0;
}

juce::Image load (const juce::File& root, const juce::String& path)
{
    // JUCE's loader returns an invalid image when the file is missing or unreadable; nothing is
    // reported here.
    return juce::ImageFileFormat::loadFrom (root.getChildFile (path));
}

// The frame that a control at this angle shows, by the faceplate's rule.
int frameForAngle (const hw::FaceLayout::Strip& strip, float degrees)
{
    // A strip whose first and last angles are equal doesn't turn, so it always shows frame 0.
    if (strip.angleFirst == strip.angleLast)
        return 0;
    // Maps the angle linearly from angleFirst..angleLast onto 0..count-1, rounds to the nearest
    // frame and clamps, so angles past either end show the end frames. Example: 31 frames over
    // -150..150 degrees at 0 degrees gives 30*150/300 = 15.
    return juce::jlimit (0, strip.count - 1,
                         juce::roundToInt ((float) (strip.count - 1) * (degrees - strip.angleFirst) /
                                           (strip.angleLast - strip.angleFirst)));
}

// Where a control's strip frame lies on the art.
juce::Rectangle<float> stripArea (const hw::ControlSpec& spec)
{
    const auto& s = spec.strip;
    // Knob frames are placed so that the frame's centre point lands on the control's centre.
    // centreInFrame is in frame pixels and is scaled by k, drawn size over frame size, into art
    // units: a frame 200 wide drawn at 100 gives k 0.5, so a centreInFrame x of 100 puts the left
    // edge 50 left of the centre.
    if (spec.kind == hw::ControlSpec::Kind::knob)
    {
        const float k = s.drawSize.x / s.frameSize.x;
        return { spec.centre.x - k * s.centreInFrame.x, spec.centre.y - k * s.centreInFrame.y, s.drawSize.x,
                 s.drawSize.y };
    }
    // Other kinds use the strip's stored position as it is.
    return { s.position.x, s.position.y, s.drawSize.x, s.drawSize.y };
}

// The face as the faceplate will show it, at a scale of the design size (1 or 2), with the
// knobs at -8 dB and 5, the meter-zero knob and the meter at rest, the switch at 3 and the power
// on. The badges are
// stand-ins for the faceplate's own.
juce::Image face (const juce::File& root, const FaceArt& art, float zoom)
{
    const auto& layout = art.layout();
    // s turns layout units into output pixels: divide by artScale, then multiply by zoom.
    const float s = zoom / layout.artScale;
    juce::Image image (juce::Image::RGB, juce::roundToInt (layout.artWidth * s),
                       juce::roundToInt (layout.artHeight * s), true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (load (root, "units/tamberlo/data/" + layout.artFile), image.getBounds().toFloat());

    // Loads the strip named by the file part of the control's image path, and draws one frame
    // scaled into its area on the face.
    const auto draw = [&] (const char* id, int frame)
    {
        const auto& spec = art.control (id);
        const auto strip =
            load (root, "units/tamberlo/data/" + spec.strip.image.fromLastOccurrenceOf ("/", false, false));
        const auto area = stripArea (spec) * s;
        g.drawImage (frameOf (strip, spec.strip.count, frame), area);
    };
    // Converts a value to degrees by piecewise-linear lookup in the control's (value, angle)
    // pairs, which must rise in value for the search to pick the right segment. Values past the
    // last pair take its angle. Values below the first pair are extrapolated by jmap, and
    // frameForAngle then clamps them. A segment of zero width takes a0, which avoids dividing by
    // zero.
    const auto legendFrame = [&] (const char* id, float value)
    {
        const auto& spec = art.control (id);
        float degrees = spec.scale.back().second;
        for (size_t i = 1; i < spec.scale.size(); ++i)
            if (spec.scale[i].first >= value)
            {
                const auto [v0, a0] = spec.scale[i - 1];
                const auto [v1, a1] = spec.scale[i];
                degrees = v1 > v0 ? juce::jmap (value, v0, v1, a0, a1) : a0;
                break;
            }
        return frameForAngle (spec.strip, degrees);
    };
    draw ("input_gain", legendFrame ("input_gain", -8.0f));
    draw ("threshold", legendFrame ("threshold", 5.0f));
    const auto& zero = art.control ("zero");
    // These two use their default angles, turned into frames by the same rule as the knobs.
    draw ("zero", frameForAngle (zero.strip, zero.angleDefault));
    draw ("time_constant", 2);
    draw ("power", 1);
    draw ("pilot", 1);
    const auto& vu = art.control ("vu");
    draw ("vu", frameForAngle (vu.strip, vu.angleDefault));

    // Badges of any kind other than wordmark or inline are not drawn.
    for (const auto& badge : layout.badges)
    {
        const auto r = badge.rect * s;
        if (badge.kind == "wordmark")
        {
            const auto mark = load (root, "resources/brand/kelderwick-wordmark-white.png");
            // The wordmark's height is 40% of the badge, but at most 13 pixels per unit of zoom.
            // Its width follows the image's aspect ratio, and it is centred in the badge.
            const float h = std::min (r.getHeight() * 0.4f, 13.0f * zoom);
            const float w = h * (float) mark.getWidth() / (float) mark.getHeight();
            g.setOpacity (0.86f);
            g.drawImage (mark, juce::Rectangle<float> (w, h).withCentre (r.getCentre()));
            // Opacity persists on the Graphics, so it is reset before later drawing.
            g.setOpacity (1.0f);
        }
        else if (badge.kind == "inline")
        {
            const float h = r.getHeight() * 0.6f;
            g.setColour (badge.ink.withAlpha (0.92f));
            g.setFont (art.font (h * 1.3f, true).withExtraKerningFactor (0.14f));
            g.drawText ("KW-T7", r, juce::Justification::centredLeft, false);
            // Measured in the font just set, so the subtitle starts after the name plus a gap of
            // 0.7 h.
            const float nameWidth = g.getCurrentFont().getStringWidthFloat ("KW-T7");
            g.setFont (art.font (h * 1.3f * 0.82f, false).withExtraKerningFactor (0.14f));
            g.drawText ("TUBE BUS LIMITER", r.withTrimmedLeft (nameWidth + h * 0.7f), juce::Justification::centredLeft,
                        false);
        }
    }
    return image;
}

// Every frame of a strip in a grid, each captioned with its index and, where frames turn, the
// angle that the frame shows.
juce::Image contactSheet (const juce::Image& strip, int count, const FaceArt& art,
                          const std::function<juce::String (int)>& caption)
{
    // Uses at most eight columns and rounds the rows up: 31 frames give 8 columns and 4 rows.
    // Frame height is the strip height divided evenly by count, and each cell has an 8-pixel
    // gutter and a 26-pixel caption band under the frame.
    const int columns = std::min (count, 8), rows = (count + columns - 1) / columns;
    const int fw = strip.getWidth(), fh = strip.getHeight() / count, captionHeight = 26;
    juce::Image sheet (juce::Image::RGB, columns * (fw + 8) + 8, rows * (fh + captionHeight + 8) + 8, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFF201E1C));
    for (int i = 0; i < count; ++i)
    {
        const int x = 8 + (i % columns) * (fw + 8), y = 8 + (i / columns) * (fh + captionHeight + 8);
        g.drawImageAt (frameOf (strip, count, i), x, y);
        g.setColour (juce::Colour (0xFFE6E7E8));
        g.setFont (art.font (15.0f, false));
        g.drawText (caption (i), x, y + fh, fw, captionHeight, juce::Justification::centred, false);
    }
    return sheet;
}

// Every app icon at its own size and magnified four times without smoothing, on a light and on a
// dark desktop, as menus and docks show them.
juce::Image iconSheet (const juce::File& root)
{
    // Each icon's column is the wider of its own size and its magnified size, which is four times
    // the size capped at 256: a 16 icon also shows at 64, a 128 at 256, and a 512 only at its own
    // size.
    const int pad = 16, zoom = 4;
    int width = pad;
    for (const int size : appIconSizes)
        width += std::max (size, std::min (size * zoom, 256)) + pad;
    const int rowHeight = 512 + pad * 2;
    juce::Image sheet (juce::Image::RGB, width, rowHeight * 2, true);
    juce::Graphics g (sheet);
    // Low resampling quality is what keeps the magnified copies blocky.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const juce::Colour grounds[] = { juce::Colour (0xFFF2F2F0), juce::Colour (0xFF2B2B2E) };
    // Row 0 is the light ground, row 1 the dark.
    for (int row = 0; row < 2; ++row)
    {
        g.setColour (grounds[row]);
        g.fillRect (0, row * rowHeight, width, rowHeight);
        int x = pad;
        for (const int size : appIconSizes)
        {
            const auto icon = load (root, "resources/brand/app-icon-" + juce::String (size) + ".png");
            const int y = row * rowHeight + pad;
            g.drawImageAt (icon, x, y);
            const int big = std::min (size * zoom, 256);
            if (big > size)
                g.drawImage (icon, x, y + size + pad, big, big, 0, 0, size, size);
            x += std::max (size, big) + pad;
        }
    }
    return sheet;
}

// Writes the 1x and 2x faces, the icon sheet and one contact sheet per strip into out, printing
// each path. The sheets read images already under root, not freshly drawn art, so they show what
// write last produced there.
int preview (const juce::File& out, const juce::File& root)
{
    out.createDirectory();
    const FaceArt art (shippedLayout());
    const auto save = [&] (const juce::String& name, const juce::Image& image)
    {
        const auto bytes = encodePng (image, true);
        out.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        std::cout << out.getChildFile (name).getFullPathName() << "\n";
    };
    save ("face-1x.png", face (root, art, 1.0f));
    save ("face-2x.png", face (root, art, 2.0f));
    save ("app-icons.png", iconSheet (root));

    // Each sheet is named after its strip's image file, with the extension replaced: a strip
    // stored as knob.png gives knob-sheet.png.
    const auto sheet = [&] (const char* id, const std::function<juce::String (int)>& caption)
    {
        const auto& spec = art.control (id);
        const auto name = spec.strip.image.fromLastOccurrenceOf ("/", false, false);
        save (name.upToLastOccurrenceOf (".", false, false) + "-sheet.png",
              contactSheet (load (root, "units/tamberlo/data/" + name), spec.strip.count, art, caption));
    };
    const auto degrees = [] (float a)
    { return juce::String (a, 1) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")); };
    // The knob sheets take their angles from FaceArt. The meter's angles are spaced evenly here
    // from angleFirst to angleLast, the same spacing meterFrame uses.
    sheet ("input_gain", [&] (int i) { return juce::String (i) + "  " + degrees (art.knobFrameDegrees (i)); });
    sheet ("zero", [&] (int i) { return juce::String (i) + "  " + degrees (art.zeroKnobFrameDegrees (i)); });
    const auto& vu = art.control ("vu").strip;
    sheet ("vu",
           [&] (int i)
           {
               return juce::String (i) + "  " +
                      degrees (juce::jmap ((float) i, 0.0f, (float) (vu.count - 1), vu.angleFirst, vu.angleLast));
           });
    const auto& time = art.control ("time_constant");
    // Labels and angles are indexed per frame, so each needs at least count entries.
    sheet ("time_constant", [&] (int i) { return time.labels[i] + "  " + degrees (time.angles[(size_t) i]); });
    const auto& power = art.control ("power");
    sheet ("power", [&] (int i) { return power.labels[i]; });
    // Only index 0 is dark; every other pilot frame is captioned lit.
    sheet ("pilot", [] (int i) { return juce::String (i == 0 ? "dark" : "lit"); });
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // JUCE's GUI subsystems stay initialised for all of main, ahead of any image, font or graphics
    // work.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    const juce::File source (KWT7_SOURCE_DIR);
    // Relative paths resolve against the working directory, and getChildFile keeps absolute ones
    // as given; without a SOURCE_DIR the KWT7_SOURCE_DIR root is used.
    if (args.size() >= 1 && args[0] == "write")
        return write (args.size() >= 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (args[1]) : source);
    if (args.size() >= 2 && args[0] == "preview")
        return preview (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]),
                        args.size() >= 3 ? juce::File::getCurrentWorkingDirectory().getChildFile (args[2]) : source);
    // Bad arguments return 2, the same code as a failed write.
    std::cerr << "usage: kwt7_face_art write [SOURCE_DIR] | preview OUT_DIR [SOURCE_DIR]\n";
    return 2;
}
