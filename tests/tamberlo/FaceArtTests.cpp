/*
 * Checks the faceplate art against the layout it is drawn from: the committed PNG strips must
 * still match what the generator draws, each strip the unit loads must have the layout's frame
 * size and count, and a selected frame must point where the layout's legends say. All tests share
 * one FaceArt built from the shipped layout. The angle test turns a value into degrees by
 * interpolating the legends, turns those degrees into a frame index, then measures the drawn
 * pointer by sweeping rays out from the control's centre over a scored copy of that frame. The
 * pilot test compares the average colour of a ring of pixels in its dark and lit frames.
 */
#include "../hw/ReaderTestSupport.h"

#include <tools/FaceArt.h>
#include <units/tamberlo/TamberloUnit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace kelderwick;
using Kind = hw::ControlSpec::Kind;

namespace
{
const faceart::FaceArt& art()
{
    // Built on the first call and kept for the whole run, so every test reads the same layout and
    // art.
    static const faceart::FaceArt instance (faceart::shippedLayout());
    return instance;
}

juce::Image committed (const juce::String& path)
{
    // Paths are relative to the source tree. A missing file gives an invalid image, and callers
    // assert on that.
    return juce::ImageFileFormat::loadFrom (juce::File (KWT7_SOURCE_DIR).getChildFile (path));
}

// The largest difference of any channel of any pixel as seen over black, in levels: a faint
// pixel's colour may round differently on its way through the PNG file.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // Loops over a's size only. The caller has already checked the committed strip's size against
    // the generated frame.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            // A channel counts as it would look composited over black. For example, 200 at alpha
            // 128 is seen as 100, so the colour of a nearly transparent pixel hardly matters.
            const auto seen = [] (juce::uint8 channel, juce::uint8 alpha) { return (int) channel * (int) alpha / 255; };
            largest = std::max ({ largest, std::abs (seen (p.getRed(), p.getAlpha()) - seen (q.getRed(), q.getAlpha())),
                                  std::abs (seen (p.getGreen(), p.getAlpha()) - seen (q.getGreen(), q.getAlpha())),
                                  std::abs (seen (p.getBlue(), p.getAlpha()) - seen (q.getBlue(), q.getAlpha())),
                                  std::abs (p.getAlpha() - q.getAlpha()) });
        }
    return largest;
}

// The layout's angle for a knob's value: linear between its legend points.
float legendDegrees (const hw::ControlSpec& spec, float value)
{
    // Uses the marks if there are any, otherwise the scale. Each point pairs a value with degrees,
    // and values must ascend. Values beyond either end clamp to that end's angle.
    const auto& points = spec.marks.empty() ? spec.scale : spec.marks;
    if (value <= points.front().first)
        return points.front().second;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].first >= value)
            return juce::jmap (value, points[i - 1].first, points[i].first, points[i - 1].second, points[i].second);
    return points.back().second;
}

// The faceplate's frame rule for a control turned to this angle.
int frameForDegrees (const hw::FaceLayout::Strip& strip, float degrees)
{
    // Frames are spread evenly from angleFirst to angleLast. For example, with 101 frames from
    // -150 to 150, 0 degrees gives 100 * 150 / 300 = frame 50.
    return juce::roundToInt ((float) (strip.count - 1) * (degrees - strip.angleFirst) /
                             (strip.angleLast - strip.angleFirst));
}

// Where a point of the art lies in a frame of the control's strip.
juce::Point<float> artToFrame (const hw::ControlSpec& spec, juce::Point<float> p)
{
    const auto& s = spec.strip;
    // A knob's frame is centred on the knob, so art is scaled uniformly about spec.centre. Other
    // controls are offset from the strip's position and scaled on each axis separately.
    if (spec.kind == Kind::knob)
        return s.centreInFrame + (p - spec.centre) * (s.frameSize.x / s.drawSize.x);
    return { (p.x - s.position.x) * s.frameSize.x / s.drawSize.x, (p.y - s.position.y) * s.frameSize.y / s.drawSize.y };
}

float luminance (juce::Colour c)
{
    // Rec. 709 weights multiplied by alpha, so a transparent pixel scores 0 whatever its colour.
    return (0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue()) * c.getFloatAlpha();
}

// A score per pixel of a frame, sampled between pixel centres.
struct ScoreGrid
{
    ScoreGrid (const juce::Image& frame, const std::function<float (juce::Colour)>& score)
        : width (frame.getWidth()), height (frame.getHeight()), v ((size_t) (width * height))
    {
        const juce::Image::BitmapData data (frame, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                v[(size_t) (y * width + x)] = score (data.getPixelColour (x, y));
    }

    float at (int x, int y) const
    {
        // Points outside the frame score zero, so parts of a ray that leave the frame add nothing.
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : v[(size_t) (y * width + x)];
    }

    float sample (juce::Point<float> p) const
    {
        // Pixel centres lie at +0.5. For example, p = (3.5, 2.5) gives x0 = 3, fx = 0, fy = 0,
        // which is exactly pixel (3, 2).
        const int x0 = (int) std::floor (p.x - 0.5f), y0 = (int) std::floor (p.y - 0.5f);
        const float fx = p.x - 0.5f - (float) x0, fy = p.y - 0.5f - (float) y0;
        return juce::jmap (fy, juce::jmap (fx, at (x0, y0), at (x0 + 1, y0)),
                           juce::jmap (fx, at (x0, y0 + 1), at (x0 + 1, y0 + 1)));
    }

    int width, height;
    std::vector<float> v;
};

// The direction, in degrees clockwise from 12 o'clock, in which a pointer (whatever the score
// picks out) leaves the centre between two radii given in art pixels.
float pointerDegrees (const juce::Image& frame, const hw::ControlSpec& spec, juce::Point<float> centre,
                      float fromRadius, float toRadius, const std::function<float (juce::Colour)>& score)
{
    // Steps of 0.25 degrees give 1440 rays over a full turn. Each ray sums one sample per art
    // pixel from fromRadius to toRadius.
    constexpr float step = 0.25f;
    const ScoreGrid grid (frame, score);
    std::vector<float> sums;
    for (float a = -180.0f; a < 180.0f; a += step)
    {
        const float rad = juce::degreesToRadians (a);
        float sum = 0.0f;
        for (float r = fromRadius; r <= toRadius; r += 1.0f)
            sum += grid.sample (artToFrame (spec, centre + juce::Point<float> (std::sin (rad), -std::cos (rad)) * r));
        sums.push_back (sum);
    }
    const auto n = (int) sums.size();
    const int peak = (int) (std::max_element (sums.begin(), sums.end()) - sums.begin());
    auto sorted = sums;
    std::nth_element (sorted.begin(), sorted.begin() + n / 2, sorted.end());
    // The median ray sum is taken as the background level the peak stands above.
    const float floor = sorted[(size_t) n / 2];
    // The middle of the peak above half its height, so a broad pointer counts by both its edges.
    const float half = floor + (sums[(size_t) peak] - floor) * 0.5f;
    const auto above = [&] (int k) { return sums[(size_t) ((peak + k + n) % n)] - half; };
    int from = 0, to = 0;
    // Walks out from the peak while the sums stay above half height, at most a quarter turn each
    // way. The index wraps modulo n, so a peak near -180 still joins its neighbours near +180.
    while (from > -n / 4 && above (from - 1) > 0.0f)
        --from;
    while (to < n / 4 && above (to + 1) > 0.0f)
        ++to;
    float weight = 0.0f, moment = 0.0f;
    for (int k = from; k <= to; ++k)
    {
        weight += above (k);
        moment += above (k) * (float) k * step;
    }
    // Adds the centroid's offset in degrees to the peak ray's angle. The result can fall just
    // outside -180..180, and angleBetween allows for that.
    return -180.0f + (float) peak * step + moment / weight;
}

float angleBetween (float a, float b)
{
    // Wraps the difference into -180..180 before taking its size. For example, 179 and -179 give
    // remainder(358, 360) = -2, so 2 degrees.
    return std::abs (std::remainder (a - b, 360.0f));
}
} // namespace

TEST (FaceArt, CommittedImagesAreWhatTheGeneratorDrawsToday)
{
    // A few frames of each strip: any change to the drawing code shows in all of them. The
    // tolerance allows for the last bit of sin and exp on another C library.
    for (const auto& file : faceart::artFiles (art()))
    {
        SCOPED_TRACE (file.path.toStdString());
        const auto image = committed (file.path);
        // An invalid image means the art was never drawn into the source tree.
        ASSERT_TRUE (image.isValid()) << "run ./dev art to draw the art";
        const auto first = file.frame (0);
        ASSERT_EQ (image.getWidth(), first.getWidth());
        // A strip stacks its frames vertically, one frame width wide.
        ASSERT_EQ (image.getHeight(), first.getHeight() * file.frames);
        EXPECT_EQ (image.hasAlphaChannel(), ! file.opaque);
        // The set drops repeated indices. With 2 frames the four picks are 0, 0, 1 and 1, so only
        // frames 0 and 1 are compared.
        for (int i : std::set<int> { 0, file.frames / 3, file.frames * 2 / 3, file.frames - 1 })
            EXPECT_LE (largestDifference (faceart::frameOf (image, file.frames, i), i == 0 ? first : file.frame (i)), 2)
                << "frame " << i << " differs: run ./dev art and commit the images";
    }
}

TEST (FaceArt, EveryStripIsWhereTheLayoutSaysAndNamedAsTheUnitLooksItUp)
{
    const auto& layout = art().layout();
    for (const auto& spec : layout.controls)
    {
        // Controls without a usable strip have no image to check.
        if (! spec.strip.isUsable())
            continue;
        SCOPED_TRACE (spec.id.toStdString());
        // The unit looks images up by file name alone, so the layout's path is cut after its last
        // slash.
        const auto image = tamberlo::image (spec.strip.image.fromLastOccurrenceOf ("/", false, false));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), juce::roundToInt (spec.strip.frameSize.x));
        EXPECT_EQ (image.getHeight(), juce::roundToInt (spec.strip.frameSize.y) * spec.strip.count);
    }
    const auto background = tamberlo::image (layout.artFile);
    EXPECT_EQ (background.getWidth(), juce::roundToInt (layout.artWidth));
    EXPECT_EQ (background.getHeight(), juce::roundToInt (layout.artHeight));
}

TEST (FaceArt, TheSelectedFramePointsAtTheLayoutsAngle)
{
    struct Case
    {
        const char* id;
        float value; // in the parameter's units; a switch's index; the meter's dB; the zero knob's angle
    };
    // The legends most looked at, the ends, and values between legends.
    const Case cases[] = {
        { "input_gain", -84.0f },
        { "input_gain", -20.0f },
        { "input_gain", -8.0f },
        { "input_gain", -6.0f },
        { "input_gain", 0.0f },
        { "input_gain", 12.0f },
        { "threshold", 0.0f },
        { "threshold", 3.0f },
        { "threshold", 5.0f },
        { "threshold", 7.5f },
        { "threshold", 10.0f },
        { "zero", -60.0f },
        { "zero", 0.0f },
        { "zero", 60.0f },
        { "time_constant", 0.0f },
        { "time_constant", 1.0f },
        { "time_constant", 2.0f },
        { "time_constant", 3.0f },
        { "time_constant", 4.0f },
        { "time_constant", 5.0f },
        { "power", 0.0f },
        { "power", 1.0f },
        { "vu", -20.0f },
        { "vu", -7.0f },
        { "vu", -1.0f },
        { "vu", 0.0f },
        { "vu", 3.0f },
    };
    const auto bright = [] (juce::Colour c) { return luminance (c); };
    const auto dark = [] (juce::Colour c) { return 1.0f - luminance (c); };
    const auto solid = [] (juce::Colour c) { return c.getFloatAlpha() > 0.95f ? 1.0f : 0.0f; };

    const auto& layout = art().layout();
    for (const auto& c : cases)
    {
        // Dereferences the result of find, so every id listed in the cases must be in the layout.
        const auto& spec = *layout.find (c.id);
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.value));
        const auto strip = tamberlo::image (spec.strip.image.fromLastOccurrenceOf ("/", false, false));
        ASSERT_TRUE (strip.isValid());

        float expected = 0.0f;
        int frame = 0;
        float measured = 0.0f;
        if (spec.kind == Kind::knob || spec.kind == Kind::vu)
        {
            // The zero knob's legends have no values, and its knob is smaller than their circle.
            const bool zero = spec.id == "zero";
            expected = zero ? c.value : legendDegrees (spec, c.value);
            frame = frameForDegrees (spec.strip, expected);
            const auto image = faceart::frameOf (strip, spec.strip.count, frame);
            const float knobRadius = spec.radius * (zero ? faceart::FaceArt::zeroKnobShare : 1.0f);
            // A knob's bright pointer is looked for between a quarter and a half of its radius. A
            // VU needle is dark, and is looked for between 46% and 64% of its length around the
            // pivot.
            measured = spec.kind == Kind::knob
                           ? pointerDegrees (image, spec, spec.centre, knobRadius * 0.25f, knobRadius * 0.5f, bright)
                           : pointerDegrees (image, spec, spec.pivot, spec.needle * 0.46f, spec.needle * 0.64f, dark);
        }
        else
        {
            // For switches and levers, the value is the frame index itself, and the layout's
            // angles for that frame give the expected direction.
            frame = (int) c.value;
            expected = spec.angles[(size_t) frame];
            const auto image = faceart::frameOf (strip, spec.strip.count, frame);
            measured =
                spec.kind == Kind::lever
                    ? pointerDegrees (image, spec, spec.centre, spec.radius * 0.5f, spec.radius * 0.72f, solid)
                    : pointerDegrees (image, spec, spec.centre, spec.radius * 0.26f, spec.radius * 0.56f, bright);
        }
        // Pointers must lie within two degrees, in either direction, of the angle they should
        // show.
        EXPECT_LT (angleBetween (measured, expected), 2.0f) << "frame " << frame << " points at " << measured;
    }
}

TEST (FaceArt, PilotFramesAreDarkThenLitInTheLampsColour)
{
    const auto& spec = *art().layout().find ("pilot");
    const auto strip = tamberlo::image ("pilot.png");
    ASSERT_TRUE (strip.isValid());
    // Works in frame pixels. The ring is sampled at 16 points at 0.3 of the lamp's radius, and
    // each point is truncated to a pixel.
    const auto centre = artToFrame (spec, spec.centre);
    const auto ring = [&] (int frame)
    {
        const auto image = faceart::frameOf (strip, 2, frame);
        float r = 0, g = 0, b = 0;
        for (int i = 0; i < 16; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) i / 16.0f;
            const auto p = centre + juce::Point<float> (std::sin (a), std::cos (a)) * spec.radius * 0.4f * 0.75f;
            const auto colour = image.getPixelAt ((int) p.x, (int) p.y);
            r += colour.getFloatRed() / 16.0f;
            g += colour.getFloatGreen() / 16.0f;
            b += colour.getFloatBlue() / 16.0f;
        }
        return juce::Colour::fromFloatRGBA (r, g, b, 1.0f);
    };
    const auto dark = ring (0), lit = ring (1);
    EXPECT_LT (luminance (dark), 0.2f);
    EXPECT_GT (luminance (lit), 0.5f);
    // The lit ring's averaged hue must lie within 0.05 of the lamp colour's hue on JUCE's 0..1 hue
    // scale.
    EXPECT_NEAR (lit.getHue(), spec.colour.getHue(), 0.05f);
}
