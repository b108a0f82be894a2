// Loads the built VST3 bundle through JUCE's own VST3 host, as a DAW would, and checks what the
// host sees. This program is a host: it does not link the plug-in's code.

#include "../support/HostedBundles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

namespace
{
using kwt7::test::loadVst3Bundle;

// Linear search over the instance's parameter list, comparing each name as read with a
// 100-character limit; returns the first match, or nullptr when no name matches.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// Drives the instance with a 1 kHz sine sampled at 48 kHz in 512-sample blocks, the same signal on
// every channel. The signal stays continuous across blocks because the phase index is b * 512 + i.
// Each block is processed in place with an empty MIDI buffer, and the peak is taken from channel 0
// only.
float renderPeak (juce::AudioPluginInstance& p, int channels, float amplitude, int blocks)
{
    juce::AudioBuffer<float> buffer (channels, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (
                    ch, i, amplitude * (float) std::sin (2.0 * std::numbers::pi * 1000.0 * (b * 512 + i) / 48000.0));
        p.processBlock (buffer, midi);
        // Only the later half counts, so the limiter has settled: with 40 blocks, blocks / 2 is 20
        // and blocks 21 to 39 are measured.
        if (b > blocks / 2)
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 512));
    }
    return peak;
}
} // namespace

TEST (Vst3Host, DescribesThePlugin)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // Scans the bundle for the plug-in types it declares; exactly one is expected.
    format.findAllTypesForFile (found, kwt7::test::vst3BundlePath());
    ASSERT_EQ (found.size(), 1);
    const auto& d = *found[0];
    EXPECT_EQ (d.name, "KW-T7 Tube Bus Limiter");
    EXPECT_EQ (d.manufacturerName, "Kelderwick");
    EXPECT_EQ (d.version, KWT7_VERSION);
    EXPECT_EQ (d.category, "Fx|Dynamics");
    EXPECT_FALSE (d.isInstrument);
}

TEST (Vst3Host, ParametersLatencyAndBypass)
{
    auto plugin = loadVst3Bundle();
    ASSERT_NE (plugin, nullptr);

    const juce::StringArray names { "Input Gain", "Threshold",        "Time Constant", "Mix",
                                    "Output",     "Sidechain Filter", "DC Threshold",  "Bypass" };
    // Expected default display texts, paired by index with the names above.
    const juce::StringArray texts { "-6.0 dB", "0.0", "1", "100.0 %", "0.0 dB", "OFF", "50 %", "Off" };
    // Beside its own parameters the wrapper lists one plain, non-automatable parameter per MIDI
    // controller and channel: that is how VST3 delivers controllers to a plug-in's MIDI input.
    juce::Array<juce::AudioProcessorParameter*> params;
    for (auto* parameter : plugin->getParameters())
        if (parameter->isAutomatable())
            params.add (parameter);
        else
            EXPECT_TRUE (parameter->getName (100).startsWith ("MIDI CC ")) << parameter->getName (100);
    // Checked before indexing so a short list fails here instead of reading past its end.
    ASSERT_EQ (params.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (params[i]->getName (100), names[i]);
        EXPECT_EQ (params[i]->getCurrentValueAsText(), texts[i]) << names[i];
    }

    // Latency and bypass are read once the instance is prepared for 48 kHz and 512-sample blocks.
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 64);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");
    EXPECT_TRUE (plugin->acceptsMidi());
}

TEST (Vst3Host, LimitsInStereoAndMono)
{
    // Stereo and then mono, each on a fresh instance whose single input and output bus take the
    // same canonical layout.
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        auto plugin = loadVst3Bundle();
        ASSERT_NE (plugin, nullptr);
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (plugin->setBusesLayout (layout));

        plugin->prepareToPlay (48000.0, 512);
        const float open = renderPeak (*plugin, channels, 0.5f, 40);
        // Normalised 1.0 moves Threshold to the far end of its range; the second render then
        // measures the limited level.
        parameterNamed (*plugin, "Threshold")->setValueNotifyingHost (1.0f);
        const float limited = renderPeak (*plugin, channels, 0.5f, 40);
        EXPECT_GT (open, 0.3f);
        // The limited peak must sit at least 10 dB under the open one: with an open peak of 0.5 it
        // must be below about 0.158.
        EXPECT_LT (20.0f * std::log10 (limited / open), -10.0f);
    }

    auto plugin = loadVst3Bundle();
    juce::AudioProcessor::BusesLayout surround;
    surround.inputBuses.add (juce::AudioChannelSet::create5point0());
    surround.outputBuses.add (juce::AudioChannelSet::create5point0());
    // A 5.0 surround bus is offered only to be refused.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (surround));
}

TEST (Vst3Host, StateRoundTrip)
{
    auto first = loadVst3Bundle();
    ASSERT_NE (first, nullptr);
    parameterNamed (*first, "Threshold")->setValueNotifyingHost (0.7f);
    parameterNamed (*first, "Time Constant")->setValueNotifyingHost (1.0f);
    juce::MemoryBlock state;
    first->getStateInformation (state);

    // The wrapper lists programs only when there is more than one to choose from.
    EXPECT_LE (first->getNumPrograms(), 1);

    auto second = loadVst3Bundle();
    second->setStateInformation (state.getData(), (int) state.getSize());
    // The fresh instance must come back with the saved normalised Threshold, and Time Constant at
    // normalised 1.0 must read "6" where its default reads "1".
    EXPECT_NEAR (parameterNamed (*second, "Threshold")->getValue(), 0.7f, 1e-6f);
    EXPECT_EQ (parameterNamed (*second, "Time Constant")->getCurrentValueAsText(), "6");
}

// The editor opened in a real window (the tests run under a virtual display), resized and closed
// many times while audio runs on a thread of its own and automation moves a knob.
TEST (Vst3Host, EditorOpensResizesAndClosesWhileAudioRuns)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    auto plugin = loadVst3Bundle();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);
    auto* threshold = parameterNamed (*plugin, "Threshold");
    ASSERT_NE (threshold, nullptr);

    // Both are atomic because the audio thread reads running and writes blocks while this thread
    // does the opposite.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            int n = 0;
            while (running.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, 0.8f * (float) std::sin (0.07 * (n * 512 + i)));
                plugin->processBlock (buffer, midi);
                ++n;
                blocks.store (n);
                // The 2 ms pause keeps the loop from spinning; meanwhile the test thread spends
                // about 2.9 s in dispatch loops (12 rounds of six 40 ms steps), against the 20
                // blocks required at the end.
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    for (int round = 0; round < 12; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GE (editor->getWidth(), 600);
        EXPECT_GE (editor->getHeight(), 300);
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        for (int step = 0; step < 6; ++step)
        {
            threshold->beginChangeGesture();
            // Cycles through tenths from 0.0 to 1.0: round 1, step 4 gives (6 + 4) % 11 = 10, so
            // 1.0.
            threshold->setValueNotifyingHost ((float) ((round * 6 + step) % 11) / 10.0f);
            threshold->endChangeGesture();
            // Grows the editor by half in each direction, once per round and only when the editor
            // reports it can be resized.
            if (step == 3 && editor->isResizable())
                editor->setSize (editor->getWidth() * 3 / 2, editor->getHeight() * 3 / 2);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        }
        // The processor is told before the editor object is destroyed, so the next
        // createEditorIfNeeded starts with no editor attached.
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // The audio thread is stopped and joined before the plugin goes out of scope, since the thread
    // uses it.
    running.store (false);
    audio.join();
    EXPECT_GT (blocks.load(), 20);
}
