// The editor's cost on the message thread: painting the whole window (1x and 2x, as on a HiDPI
// desktop), one 30 Hz tick with a full feed of meter frames and samples, and one frame of a playing
// loop (the tick and the painting of what it marked).

#include <bench/DrumLoop.h>
#include <client/hw/editor/HwEditor.h>
#include <client/hw/processor/HwProcessor.h>
#include <tests/support/RepaintLog.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
struct LiveEditor
{
    LiveEditor()
    {
        processor->prepareToPlay (48000.0, 512);
        processor->getParameterState().getParameter ("threshold")->setValueNotifyingHost (0.8f);
        editor->displayUnit->waitForCurve (10000);
        for (int i = 0; i < 200; ++i)
            runBlocks (3);
    }

    // A tick's worth of audio at 48 kHz and blocks of 512: three blocks.
    void runBlocks (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.8f * (float) std::sin (0.05 * (double) (n * 512 + i) + ch));
            processor->processBlock (buffer, midi);
            ++n;
        }
        editor->tick();
    }

    std::unique_ptr<kelderwick::hw::Processor> processor { static_cast<kelderwick::hw::Processor*> (
        createPluginFilter()) };
    std::unique_ptr<kelderwick::hw::Editor> editor { static_cast<kelderwick::hw::Editor*> (processor->createEditor()) };
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    int n = 0;
};

void editorPaint (benchmark::State& state)
{
    LiveEditor live;
    const auto scale = (float) state.range (0);
    auto& editor = *live.editor;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
                       juce::roundToInt ((float) editor.getHeight() * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (editorPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

// The tick alone, fed by three processed blocks each time (their cost is paused out).
void editorTick (benchmark::State& state)
{
    LiveEditor live;
    auto& processor = *live.processor;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int b = 0; b < 3; ++b)
            processor.processBlock (live.buffer, live.midi);
        state.ResumeTiming();
        live.editor->tick();
    }
}
BENCHMARK (editorTick)->Unit (benchmark::kMicrosecond);

// The tick, then what it marked cleared and painted into image; the marked pixels. Kept out of
// line so that callgrind can count it alone (--toggle-collect='*drawFrame*').
[[gnu::noinline]] double drawFrame (kelderwick::hw::Editor& editor, kelderwick::test::RepaintLog& log,
                                    juce::Image& image, float scale)
{
    editor.tick();
    juce::RectangleList<int> marked;
    for (const auto& area : log.areas)
        marked.add ((area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (image.getBounds()));
    for (const auto& area : marked)
        image.clear (area);
    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, marked);
    context.addTransform (juce::AffineTransform::scale (scale));
    juce::Graphics g (context);
    editor.paintEntireComponent (g, true);
    double pixels = 0.0;
    for (const auto& area : marked)
        pixels += (double) area.getWidth() * area.getHeight();
    return pixels;
}

// One frame as the window draws it with the drum loop playing (once the loop fills the six-second
// history): the tick after three blocks, then the areas it marked cleared and painted, at 1x and
// 2x. Frames come at 30 Hz, as in the window, because the needles and readouts move by the time
// between ticks; the blocks and the waits are paused out. Under callgrind, the frames'
// instructions give a figure for comparing two builds that the machine's load does not move.
void editorFrame (benchmark::State& state)
{
    LiveEditor live;
    const auto scale = (float) state.range (0);
    auto& editor = *live.editor;
    auto& processor = *live.processor;
    editor.setVisible (true);
    const auto loop = kelderwick::bench::makeDrumLoop (48000.0, 512);
    int position = 0;
    auto playBlocks = [&]
    {
        for (int b = 0; b < 3; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                live.buffer.copyFrom (ch, 0, loop, ch, position, 512);
            position = (position + 512) % loop.getNumSamples();
            processor.processBlock (live.buffer, live.midi);
        }
    };
    const auto frameTime = std::chrono::microseconds (33333);
    auto nextFrame = std::chrono::steady_clock::now();
    auto waitForFrame = [&]
    {
        nextFrame += frameTime;
        std::this_thread::sleep_until (nextFrame);
    };

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
                       juce::roundToInt ((float) editor.getHeight() * scale), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }
    for (int i = 0; i < 200; ++i)
    {
        playBlocks();
        editor.tick();
    }
    nextFrame = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i)
    {
        waitForFrame();
        playBlocks();
        editor.tick();
    }

    auto& log = kelderwick::test::RepaintLog::attach (editor);
    double pixels = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        waitForFrame();
        playBlocks();
        log.areas.clear();
        state.ResumeTiming();
        pixels += drawFrame (editor, log, image, scale);
    }
    log.detach();
    state.counters["pixels"] = benchmark::Counter (pixels, benchmark::Counter::kAvgIterations);
}
BENCHMARK (editorFrame)->Arg (1)->Arg (2)->Iterations (150)->Unit (benchmark::kMicrosecond);
} // namespace
