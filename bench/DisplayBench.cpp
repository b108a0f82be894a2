// The signal and response displays on the message thread: one tick's analysis (a 4096-point
// spectrum, the scope's pass over 1024 sample pairs) and one paint, per display kind.

#include <client/hw/displays/HwDisplays.h>
#include <client/hw/processor/HwProcessor.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace kelderwick;

// Builds one display of the given kind and feeds it synthetic history once, so a paint benchmark
// draws analysed content rather than an empty display.
struct LiveDisplay
{
    explicit LiveDisplay (int kind)
    {
        // The brand typefaces go into the theme before the display is built from the look-and-feel
        // that holds it.
        hw::loadBrandTypefaces (theme);
        display = hw::makeDisplay ((hw::DisplayKind) kind, lookAndFeel, processor->getSpec().face);
        display->setBounds (0, 0, 320, 212);
        // Each history buffer holds sine tones at 48 kHz: in is 0.4 × 1 kHz; mid adds 0.01 × 3
        // kHz; side is 0.1 × 220 Hz. At i = 12, t = 0.25 ms is a quarter cycle of 1 kHz, so in[12]
        // = 0.4.
        for (size_t i = 0; i < in.size(); ++i)
        {
            const auto t = (double) i / 48000.0;
            in[i] = (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t));
            mid[i] = in[i] + 0.01f * (float) std::sin (juce::MathConstants<double>::twoPi * 3000.0 * t);
            side[i] = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * t);
        }
        // Only the middle of the three meter frames gets an input peak; the other two keep their
        // defaults.
        frames[1].inPeak = 0.4f;
        feed.frames = frames.data();
        feed.frameCount = (int) frames.size();
        feed.sampleRate = 48000.0;
        feed.inMidHistory = in.data();
        feed.outMidHistory = mid.data();
        feed.outSideHistory = side.data();
        feed.historyLength = (int) in.size();
        // 1600 samples is 48000 / 30, one thirtieth of a second at this rate.
        feed.newSamples = 1600;
        display->feed (feed);
    }

    std::unique_ptr<hw::Processor> processor { static_cast<hw::Processor*> (createPluginFilter()) };
    hw::Theme theme = hw::Theme::fromJson ({});
    hw::LookAndFeel lookAndFeel { theme };
    std::unique_ptr<hw::Display> display;
    std::vector<float> in = std::vector<float> (hw::UiFeedCollector::historyLength);
    std::vector<float> mid = std::vector<float> (hw::UiFeedCollector::historyLength);
    std::vector<float> side = std::vector<float> (hw::UiFeedCollector::historyLength);
    std::vector<hw::MeterFrame> frames = std::vector<hw::MeterFrame> (3);
    hw::UiFeed feed;
};

// Each value is cast to hw::DisplayKind and becomes its own case in both the feed and paint
// benchmarks.
const std::vector<int64_t> kinds { 3, 5, 7, 8, 10, 11, 12 };

void displayFeed (benchmark::State& state)
{
    LiveDisplay live ((int) state.range (0));
    state.SetLabel (live.display->title.toStdString());
    // Every iteration passes the same feed again, so each timed call analyses identical history.
    for (auto _ : state)
        live.display->feed (live.feed);
}
BENCHMARK (displayFeed)->ArgsProduct ({ kinds })->Unit (benchmark::kMicrosecond);

void displayPaint (benchmark::State& state)
{
    LiveDisplay live ((int) state.range (0));
    state.SetLabel (live.display->title.toStdString());
    // The image is allocated once, outside the loop, so only painting is timed.
    juce::Image image (juce::Image::ARGB, 320, 212, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        live.display->paintEntireComponent (g, false);
        // Reading a pixel keeps the paint from being optimised away.
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (displayPaint)->ArgsProduct ({ kinds })->Unit (benchmark::kMicrosecond);
} // namespace
