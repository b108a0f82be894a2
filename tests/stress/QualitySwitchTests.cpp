// The quality switched as a user does it, from the message thread while a host's audio thread
// runs: nothing allocates or locks on the audio thread, nothing non-finite comes out, and the
// latency the host then reads is the output's real delay in either quality.

#include <tests/support/RealtimeGuard.h>

#include <client/hw/processor/HwProcessor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using kelderwick::hw::Processor;
using kelderwick::hw::Quality;

namespace
{
// Where a click at the start of a block comes out, after the processor has settled in silence.
int clickDelay (Processor& processor)
{
    constexpr int block = 256;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    int loudest = -1;
    float loudestLevel = 0.0f;
    for (int b = 0; b < 4; ++b)
    {
        buffer.clear();
        if (b == 0)
            buffer.setSample (0, 0, 0.5f);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
            if (std::fabs (buffer.getSample (0, i)) > loudestLevel)
            {
                loudestLevel = std::fabs (buffer.getSample (0, i));
                loudest = b * block + i;
            }
    }
    return loudest;
}

// Lets the latency watch tell the host, as its timer does while audio runs.
void letLatencyReach (Processor& processor, int samples)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);
    while (processor.getLatencySamples() != samples && std::chrono::steady_clock::now() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

TEST (QualitySwitch, HundredSwitchesWhileAudioRuns)
{
    std::unique_ptr<Processor> processor (static_cast<Processor*> (createPluginFilter()));
    processor->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    int allocations = 0, locks = 0, nonFinite = 0, blocks = 0;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            kwt7::test::RealtimeGuard guard;
            for (int phase = 0; ! stop.load(); ++blocks)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, 0.9f * std::sin (0.3f * (float) (phase + i)) * (i % 50 == 0 ? 1.0f : 0.6f));
                phase += 256;
                processor->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
            }
            allocations = guard.allocations();
            locks = guard.locks();
        });

    for (int i = 0; i < 100; ++i)
    {
        processor->setPlayingQuality (i % 2 == 0 ? Quality::high : Quality::standard);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3 + i % 7);
    }
    stop = true;
    audio.join();

    EXPECT_GT (blocks, 0);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_EQ (nonFinite, 0);

    for (const auto quality : { Quality::high, Quality::standard, Quality::high })
    {
        processor->setPlayingQuality (quality);
        const int delay = clickDelay (*processor);
        letLatencyReach (*processor, quality == Quality::high ? 112 : 64);
        EXPECT_EQ (processor->getLatencySamples(), quality == Quality::high ? 112 : 64);
        EXPECT_EQ (delay, processor->getLatencySamples());
    }
}
