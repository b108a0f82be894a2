/*
 * Builds Faceplate components from the shipped layout or from small hand-made layouts and checks
 * what they load, which controls they create and what they paint. specWithArt supplies a FaceSpec
 * whose image lookup returns the given art only for "art.png", so a layout selects it by setting
 * artFile to that name. layoutWith declares 400 × 100 art, the same size as plainArt's default, so
 * a face sized 400 × 100 is at scale 1. Painting tests render through test::paintToImage and count
 * pixels near the theme's colours.
 */
#include "FaceTestSupport.h"

#include <gtest/gtest.h>

using namespace kelderwick;

namespace
{
hw::FaceSpec specWithArt (juce::Image art)
{
    hw::FaceSpec spec;
    // Any other name gets an empty image, which is how the tests reach the missing-art path.
    spec.image = [art] (const juce::String& name) { return name == "art.png" ? art : juce::Image(); };
    return spec;
}

juce::Image plainArt (juce::Colour colour, int w = 400, int h = 100)
{
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

hw::FaceLayout layoutWith (std::vector<hw::FaceLayout::Badge> badges, std::vector<hw::ControlSpec> controls = {})
{
    hw::FaceLayout layout;
    layout.artWidth = 400.0f;
    layout.artHeight = 100.0f;
    layout.badges = std::move (badges);
    layout.controls = std::move (controls);
    return layout;
}

hw::FaceLayout::Badge badge (const juce::String& id, const juce::String& kind, juce::Rectangle<float> rect)
{
    hw::FaceLayout::Badge b;
    b.id = id;
    b.kind = kind;
    b.rect = rect;
    return b;
}
} // namespace

TEST (Faceplate, UnknownArtGivesThePlaceholderAndProceduralControls)
{
    test::FaceFixture f;
    auto layout = f.layout;
    layout.artFile = "missing.png";
    hw::Faceplate face (*f.processor, f.host, *f.lookAndFeel, f.processor->getSpec().face, layout);
    face.setBounds (0, 0, 1152, 318);
    // With no art, every control falls back to procedural drawing.
    EXPECT_FALSE (face.art.isValid());
    ASSERT_FALSE (face.controls.empty());
    for (const auto& control : face.controls)
        EXPECT_FALSE (control->hasArt);

    const auto image = test::paintToImage (face);
    EXPECT_TRUE (test::near (image.getPixelAt (12, 160), f.theme.panel, 40)) << "the panel colour";
    const auto input = face.areaOf (*face.layout.find ("input_gain")).toNearestInt();
    // The caption is looked for in a 20 px band that ends 5 px above the input knob's top edge.
    const auto caption = juce::Rectangle<int> (input.getX(), input.getY() - 25, input.getWidth(), 20);
    EXPECT_GT (test::countNear (image, caption, f.theme.panelInk, 40), 10) << "the control's caption above it";
    EXPECT_EQ (face.finish(), f.theme.panel);
    EXPECT_EQ (face.inkFor ({ 0, 0, 10, 10 }), f.theme.panelInk);
}

// On the shipped face every control is drawn from the unit's art, none procedurally over it.
TEST (Faceplate, EveryShippedControlDrawsFromItsArt)
{
    test::FaceFixture f;
    hw::Faceplate face (*f.processor, f.host, *f.lookAndFeel, f.processor->getSpec().face, f.layout);
    ASSERT_TRUE (face.art.isValid());
    for (const auto& control : face.controls)
    {
        SCOPED_TRACE (control->spec.id.toStdString());
        EXPECT_TRUE (control->spec.strip.isUsable());
        EXPECT_TRUE (control->stripImage.isValid());
    }
}

TEST (Faceplate, AutoBadgeInkFromTheArtUnderIt)
{
    test::FaceFixture f;
    auto automatic = badge ("logo", "wordmark", { 100.0f, 20.0f, 200.0f, 60.0f });
    automatic.inkAuto = true;

    struct Case
    {
        juce::Image art;
        juce::uint32 ink;
    };
    // Light grey art gives dark ink, and near-black art gives light ink. An empty image also gives
    // dark ink.
    for (const auto& c : { Case { plainArt (juce::Colour (0xFFD0D0D0)), hw::Faceplate::darkInk },
                           Case { plainArt (juce::Colour (0xFF202020)), hw::Faceplate::lightInk },
                           Case { juce::Image(), hw::Faceplate::darkInk } })
    {
        auto layout = layoutWith ({ automatic });
        layout.artFile = "art.png";
        hw::Faceplate face (*f.processor, f.host, *f.lookAndFeel, specWithArt (c.art), layout);
        EXPECT_EQ (face.layout.badges[0].ink, juce::Colour (c.ink));
    }
}

TEST (Faceplate, NameBadgeShowsItsTaglineFrom28Pixels)
{
    test::FaceFixture f;
    auto paintAt = [&] (float height, const char* tagline)
    {
        auto b = badge ("name", "name", { 0.0f, 0.0f, 300.0f, height });
        b.tagline = tagline;
        b.ink = juce::Colours::white;
        juce::Image image (juce::Image::ARGB, 300, (int) height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        hw::paintBadge (g, b, b.rect, f.theme, "KW-T7", "Tube Bus Limiter");
        return image;
    };
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // The tagline setting is "auto", "true" or "false". At 40 px high, "auto" paints the same as
    // "true"; at 27 px, the same as "false". A name badge therefore shows its tagline only from 28
    // px up.
    EXPECT_TRUE (same (paintAt (40.0f, "auto"), paintAt (40.0f, "true")));
    EXPECT_FALSE (same (paintAt (40.0f, "auto"), paintAt (40.0f, "false")));
    EXPECT_TRUE (same (paintAt (27.0f, "auto"), paintAt (27.0f, "false")));
}

TEST (Faceplate, ControlsTakeWholePixelBoundsAndAreFoundById)
{
    test::FaceFixture f;
    hw::ControlSpec lamp;
    lamp.id = "lamp";
    lamp.kind = hw::ControlSpec::Kind::lamp;
    // A control's bounds become the smallest whole-pixel rectangle around them: 3.6..13.8 becomes
    // 3..14, i.e. (3, 3, 11, 11).
    lamp.bounds = { 3.6f, 3.6f, 10.2f, 10.2f };
    auto twin = lamp;
    twin.bounds = { 50.0f, 50.0f, 10.0f, 10.0f };
    hw::ControlSpec screen;
    screen.id = "screen";
    screen.kind = hw::ControlSpec::Kind::display;

    auto layout = layoutWith ({}, { lamp, twin, screen });
    hw::Faceplate face (*f.processor, f.host, *f.lookAndFeel, hw::FaceSpec(), layout);
    face.setBounds (0, 0, 400, 100);
    // Of the three specs, the display creates no control, and the two that share the id "lamp"
    // each get one.
    ASSERT_EQ (face.controls.size(), 2u) << "no control for a display";
    EXPECT_EQ (face.controls[0]->getBounds(), juce::Rectangle<int> (3, 3, 11, 11));
    EXPECT_EQ (face.control ("lamp"), face.controls[0].get()) << "the first of two with one id";
    EXPECT_EQ (face.control ("nope"), nullptr);
    EXPECT_EQ (face.control ("screen"), nullptr);

    face.setBounds (0, 0, 800, 200);
    // Doubling the face to 800 × 200 doubles the scale, so the twin's 50, 50, 10, 10 becomes 100,
    // 100, 20, 20.
    EXPECT_FLOAT_EQ (face.controls[0]->scale, 2.0f);
    EXPECT_EQ (face.controls[1]->getBounds(), juce::Rectangle<int> (100, 100, 20, 20));
}

TEST (Faceplate, MeterFaceBadgeIsNeverPainted)
{
    test::FaceFixture f;
    auto meterFace = badge ("meter_face", "text", { 0.0f, 0.0f, 400.0f, 100.0f });
    meterFace.text = "SHOULD NOT SHOW";
    meterFace.ink = juce::Colours::red;
    auto layout = layoutWith ({ meterFace });
    layout.artFile = "art.png";
    hw::Faceplate face (*f.processor, f.host, *f.lookAndFeel, specWithArt (plainArt (juce::Colours::white)), layout);
    face.setBounds (0, 0, 400, 100);
    const auto image = test::paintToImage (face);
    // The badge covers the whole face in red, yet no red pixel is drawn, because of its id
    // "meter_face".
    EXPECT_EQ (test::countNear (image, image.getBounds(), juce::Colours::red, 60), 0);

    // The same badge under another id is drawn.
    face.layout.badges[0].id = "plate";
    face.backgroundChanged();
    const auto shown = test::paintToImage (face);
    EXPECT_GT (test::countNear (shown, shown.getBounds(), juce::Colours::red, 60), 0);
}

TEST (Faceplate, FinishAndInkReadTheArt)
{
    test::FaceFixture f;
    auto art = plainArt (juce::Colour (0xFF8090A0));
    auto layout = layoutWith ({});
    layout.artFile = "art.png";
    hw::Faceplate face (*f.processor, f.host, *f.lookAndFeel, specWithArt (art), layout);
    EXPECT_EQ (face.finish(), juce::Colour (0xFF8090A0));

    hw::Faceplate light (*f.processor, f.host, *f.lookAndFeel, specWithArt (plainArt (juce::Colours::white)), layout);
    // White art gives the dark ink and black art gives the light ink, as fixed colours in both
    // cases.
    EXPECT_EQ (light.inkFor ({ 10, 10, 100, 40 }), juce::Colour (0xFF222326));
    hw::Faceplate dark (*f.processor, f.host, *f.lookAndFeel, specWithArt (plainArt (juce::Colours::black)), layout);
    EXPECT_EQ (dark.inkFor ({ 10, 10, 100, 40 }), juce::Colour (0xFFE6E7E8));
}

TEST (Faceplate, LearnMarksRingTheArmedControl)
{
    test::FaceFixture f;
    auto layout = f.layout;
    layout.artFile = "missing.png";
    hw::Faceplate face (*f.processor, f.host, *f.lookAndFeel, f.processor->getSpec().face, layout);
    face.setBounds (0, 0, 1152, 318);
    const auto threshold = face.control ("threshold")->getBounds();
    // A 6 × 5 box centred over the threshold control, between 7 and 2 px above its top edge.
    const auto ringSpot = juce::Rectangle<int> (threshold.getCentreX() - 3, threshold.getY() - 7, 6, 5);

    auto before = test::paintToImage (face);
    EXPECT_EQ (test::countNear (before, ringSpot, f.theme.learn, 60), 0);
    f.host.armed = "threshold";
    auto armed = test::paintToImage (face);
    // The wider tolerance of 90 accepts the ring's anti-aliased edge pixels.
    EXPECT_GT (test::countNear (armed, ringSpot, f.theme.learn, 90), 0);
}
