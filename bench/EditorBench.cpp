// The editor's cost on the message thread: painting the whole window (1x and 2x, as on a HiDPI
// desktop) and one 30 Hz tick with a full feed of meter frames and samples.

#include <client/hw/editor/HwEditor.h>
#include <client/hw/processor/HwProcessor.h>

#include <benchmark/benchmark.h>

#include <cmath>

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
} // namespace
