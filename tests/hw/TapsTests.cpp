/*
 * Tests the taps that carry metering frames and audio samples from the processor to an editor.
 * Each processBlock pushes a frame into a fixed ring in Taps, and a UiFeedCollector drains that
 * ring on each collect. The flag passed to collect decides whether the blocks that follow also
 * write sample history, so a request only takes effect from the next block. The tests cover ring
 * overflow, gain-reduction and bypass fields, mono input, and that the audio side neither
 * allocates nor locks.
 */
#include "../support/RealtimeGuard.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using kwt7::test::LimiterFixture;

TEST (Taps, FramesQueueWithoutAnEditorAndTheRestAreDropped)
{
    // Blocks of 2048 samples; 1100 of them push more frames than the ring can hold, and frames[0]
    // still describes a 2048-sample block.
    LimiterFixture f (2048);
    for (int i = 0; i < 1100; ++i)
        f.block (0.5f);

    kelderwick::hw::UiFeedCollector collector (f.processor->getTaps());
    const auto& feed = collector.collect (false, 48000.0);
    EXPECT_EQ (feed.frameCount, kelderwick::hw::Taps::queueSize - 1); // a ring of 1024 holds 1023
    EXPECT_EQ (feed.frames[0].numSamples, 2048);
    EXPECT_NEAR (feed.frames[0].inPeak, 0.5f, 0.01f);
    EXPECT_NEAR (feed.frames[0].inMeanSquare, 0.125f, 0.01f);
    // No collect had asked for samples yet, so the blocks wrote none.
    EXPECT_EQ (feed.newSamples, 0);
    // Collecting drains the ring, so an immediate second collect finds no frames.
    EXPECT_EQ (collector.collect (false, 48000.0).frameCount, 0);
}

TEST (Taps, BypassedFramesAndGainReduction)
{
    LimiterFixture f;
    // With threshold at 1.0 normalised, the 0.9 blocks must show more than 10 dB of reduction by
    // the 40th frame, and a lower output peak than input peak.
    f.param ("threshold").setValueNotifyingHost (1.0f);
    for (int i = 0; i < 40; ++i)
        f.block (0.9f);
    f.param ("bypass").setValueNotifyingHost (1.0f);
    f.block (0.9f);

    kelderwick::hw::UiFeedCollector collector (f.processor->getTaps());
    const auto& feed = collector.collect (false, 48000.0);
    ASSERT_EQ (feed.frameCount, 41);
    EXPECT_LT (feed.frames[39].grDb, -10.0f);
    EXPECT_LT (feed.frames[39].outPeak, feed.frames[39].inPeak);
    EXPECT_TRUE (feed.frames[40].bypassed);
    // The bypassed frame reports exactly 0 dB of reduction.
    EXPECT_EQ (feed.frames[40].grDb, 0.0f);
}

TEST (Taps, SamplesFlowOnlyWhileWantedAndMonoFeedsASilentSide)
{
    LimiterFixture f;
    kelderwick::hw::UiFeedCollector collector (f.processor->getTaps());
    // This request makes the next block write its 512 samples. The history is 8192 long, with the
    // newest sample at its end.
    collector.collect (true, 48000.0);
    f.block (0.5f);
    auto feed = collector.collect (false, 48000.0);
    EXPECT_EQ (feed.newSamples, 512);
    EXPECT_EQ (feed.historyLength, 8192);
    EXPECT_NE (feed.inMidHistory[8191], 0.0f);

    f.block (0.5f);
    // The collect(false) above withdrew the request, so this block wrote nothing.
    EXPECT_EQ (collector.collect (true, 48000.0).newSamples, 0);

    // A mono host: the side stream gets zeros, the mid streams the one channel.
    auto mono =
        std::unique_ptr<kelderwick::hw::Processor> (static_cast<kelderwick::hw::Processor*> (createPluginFilter()));
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    // The processor must accept mono in and mono out before prepareToPlay.
    ASSERT_TRUE (mono->setBusesLayout (layout));
    mono->prepareToPlay (48000.0, 256);
    kelderwick::hw::UiFeedCollector monoCollector (mono->getTaps());
    monoCollector.collect (true, 48000.0);
    juce::AudioBuffer<float> buffer (1, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.25f);
    juce::MidiBuffer midi;
    mono->processBlock (buffer, midi);
    const auto& monoFeed = monoCollector.collect (true, 48000.0);
    EXPECT_EQ (monoFeed.newSamples, 256);
    EXPECT_EQ (monoFeed.inMidHistory[8191], 0.25f);
    EXPECT_EQ (monoFeed.outSideHistory[8191], 0.0f);
}

// Everything the audio thread does for the services, under the allocation and lock counter.
TEST (Taps, TheAudioThreadNeitherAllocatesNorLocks)
{
    LimiterFixture f;
    auto& midiLearn = f.processor->getMidiLearn();
    midiLearn.armFor ("mix");
    f.controller (1, 7, 1);
    f.block();
    f.tick();
    midiLearn.armFor ("output");
    kelderwick::hw::UiFeedCollector collector (f.processor->getTaps());
    collector.collect (true, 48000.0);

    // Each round toggles bypass and queues 40 controller messages with varied arguments while
    // learning is armed for output. This puts bypass handling, mapped and learning controllers and
    // the taps with samples requested all inside processBlock.
    for (int round = 0; round < 4; ++round)
    {
        f.param ("bypass").setValueNotifyingHost (round % 2 == 1 ? 1.0f : 0.0f);
        for (int i = 0; i < 40; ++i)
            f.controller (1 + i % 16, i, i * 3, i * 10);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                f.buffer.setSample (ch, i, 0.8f * (float) std::sin (0.01 * i));

        // The guard counts only while it exists, so just processBlock is measured; tick and
        // clearing the MIDI buffer run after it.
        kwt7::test::RealtimeGuard guard;
        f.processor->processBlock (f.buffer, f.midi);
        EXPECT_EQ (guard.allocations(), 0) << round;
        EXPECT_EQ (guard.locks(), 0) << round;
        f.midi.clear();
        f.tick();
    }
}
