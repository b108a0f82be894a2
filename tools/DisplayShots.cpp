// Paints the displays the limiter does not ship with into PNG files, on the tests' showcase unit
// with a live signal running, without a window:
//   kwt7_display_shots OUT_FOLDER
#include "ShotSupport.h"
#include "tests/gui/ShowcaseUnit.h"

#include <iostream>

using namespace kelderwick;

namespace
{
using shots::save;

// A driven 1 kHz tone, a low tone a little wider on the right and a bed of noise.
void runSignal (test::ShowcaseFixture& fixture, hw::DisplayUnit& unit, double seconds)
{
    hw::UiFeedCollector collector (fixture.processor->getTaps());
    juce::Random noise (11);
    auto at = [&] (long i, double detune)
    {
        const auto t = (double) i / 48000.0;
        return (float) (0.45 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t) +
                        0.2 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * detune * t) +
                        0.02 * (noise.nextFloat() * 2.0f - 1.0f));
    };
    fixture.run (
        unit, collector, seconds, [&] (long i) { return at (i, 1.0); }, [&] (long i) { return at (i, 1.03); });
}

void shoot (const std::vector<hw::DisplayKind>& kinds, int width, const juce::String& name, const juce::File& out)
{
    test::ShowcaseFixture fixture (kinds);
    fixture.processor->getParameterState().getParameter ("inputGain")->setValueNotifyingHost (1.0f);
    auto unit = fixture.strip();
    // Width 0: the upright editor's boxed strip, tall enough for the EQ display's band strip.
    if (width > 0)
        unit->setSize (width, unit->getHeight());
    else
    {
        unit->setBoxed (true);
        unit->setSize (900, 640);
    }
    unit->waitForCurve (30000);
    runSignal (fixture, *unit, 3.0);
    save (test::paintToImage (*unit, 1.0f), out.getChildFile (name + "-strip-1x.png"));
    save (test::paintToImage (*unit, 2.0f), out.getChildFile (name + "-strip-2x.png"));
    // Each display alone, over the glass colour the strip draws behind it.
    for (const auto& display : unit->displays)
    {
        juce::Image image (juce::Image::ARGB, display->getWidth() * 2, display->getHeight() * 2, true);
        juce::Graphics g (image);
        g.fillAll (fixture.theme.displayGlass);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        display->paintEntireComponent (g, false);
        save (image, out.getChildFile (name + "-" + display->title.toLowerCase().replaceCharacter (' ', '-') + "-" +
                                       juce::String (display->getX()) + "-2x.png"));
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                   : juce::File::getCurrentWorkingDirectory());
    out.createDirectory();
    shoot (test::signalKinds, 1800, "signal", out);
    shoot (test::responseKinds, 1400, "response", out);
    shoot ({ hw::DisplayKind::eqCurve }, 0, "eq-boxed", out);
    return 0;
}
