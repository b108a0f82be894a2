#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using kwt7::test::LimiterFixture;
using State = kelderwick::hw::MidiLearn::State;

namespace
{
// Arms a parameter, sends one controller and lets the timer finish the learn.
void learn (LimiterFixture& f, const char* id, int channel, int number)
{
    auto& learn = f.processor->getMidiLearn();
    learn.armFor (id);
    f.controller (channel, number, 64);
    f.block();
    f.tick();
}
} // namespace

TEST (MidiLearn, LearnsAControllerOnItsChannelOnly)
{
    LimiterFixture f;
    auto& midiLearn = f.processor->getMidiLearn();
    learn (f, "mix", 3, 7);
    EXPECT_EQ (midiLearn.getState(), State::Learned);
    int cc = 0, ch = 0;
    ASSERT_TRUE (midiLearn.getMappingFor ("mix", cc, ch));
    EXPECT_EQ (cc, 7);
    EXPECT_EQ (ch, 3);

    f.controller (4, 7, 0);
    f.block();
    for (int i = 0; i < 30; ++i)
        f.tick();
    EXPECT_EQ (f.param ("mix").getValue(), 1.0f);

    f.controller (3, 7, 0);
    f.block();
    for (int i = 0; i < 30; ++i)
        f.tick();
    EXPECT_EQ (f.param ("mix").getValue(), 0.0f);

    // Saved in the parameter store's state, for the plug-in state.
    const auto saved = f.processor->getParameterState().state.getChildWithName ("MIDI_MAPPINGS");
    ASSERT_EQ (saved.getNumChildren(), 1);
    EXPECT_EQ (saved.getChild (0).getProperty ("param").toString(), "mix");
}

TEST (MidiLearn, RelearningMovesControllersAndReplacesAParametersOld)
{
    LimiterFixture f;
    auto& midiLearn = f.processor->getMidiLearn();
    learn (f, "mix", 1, 10);
    learn (f, "output", 1, 10); // the controller moves to output
    learn (f, "output", 1, 11); // output's controller is replaced
    const auto& m = midiLearn.getMappings();
    ASSERT_EQ (m.size(), 1u);
    EXPECT_EQ (m[0].param, "output");
    EXPECT_EQ (m[0].cc, 11);
}

TEST (MidiLearn, WhileListeningAMappedControllerIsHeardNotApplied)
{
    LimiterFixture f;
    auto& midiLearn = f.processor->getMidiLearn();
    learn (f, "mix", 1, 10);
    midiLearn.startLearn();
    f.controller (1, 10, 0);
    f.controller (1, 20, 0); // only the first controller counts
    f.block();
    f.tick();
    EXPECT_EQ (midiLearn.getState(), State::Heard);
    EXPECT_EQ (midiLearn.getLearnedCc(), 10);
    EXPECT_EQ (f.param ("mix").getValue(), 1.0f);
}

TEST (MidiLearn, ContinuousParametersGlideAndSteppedOnesJump)
{
    LimiterFixture f;
    learn (f, "threshold", 1, 1);
    learn (f, "timeConstant", 1, 2);

    f.controller (1, 1, 127);
    f.controller (1, 2, 127);
    f.block();
    f.tick();
    EXPECT_EQ (f.param ("timeConstant").getValue(), 1.0f);
    const float first = f.param ("threshold").getValue();
    EXPECT_NEAR (first, 0.486583f, 1e-5f); // about half the distance per tick
    for (int i = 0; i < 20; ++i)
        f.tick();
    EXPECT_EQ (f.param ("threshold").getValue(), 1.0f);
}

TEST (MidiLearn, AFloodIsCutAtTheRingWithoutBlocking)
{
    LimiterFixture f;
    learn (f, "timeConstant", 1, 2);
    for (int i = 0; i < 600; ++i)
        f.controller (1, 2, i < 511 ? 0 : 127, i % 512);
    f.block();
    f.tick();
    EXPECT_EQ (f.param ("timeConstant").getValue(), 0.0f); // the 127s beyond 511 were dropped
}

TEST (MidiLearn, RestoreDropsBadEntriesAndClearingWritesAnEmptyList)
{
    LimiterFixture f;
    auto& midiLearn = f.processor->getMidiLearn();
    auto& state = f.processor->getParameterState().state;
    juce::ValueTree mappings ("MIDI_MAPPINGS");
    const auto add = [&] (int cc, int ch, const char* param)
    {
        juce::ValueTree m ("MAP");
        m.setProperty ("cc", cc, nullptr).setProperty ("ch", ch, nullptr).setProperty ("param", param, nullptr);
        mappings.appendChild (m, nullptr);
    };
    add (7, 1, "mix");
    add (8, 1, "nonsense");
    add (9, 0, "output");
    add (9, 17, "output");
    add (128, 1, "output");
    add (-1, 1, "output");
    state.appendChild (mappings, nullptr);

    midiLearn.restoreFromState();
    ASSERT_EQ (midiLearn.getMappings().size(), 1u);
    EXPECT_EQ (midiLearn.getMappings()[0].param, "mix");

    midiLearn.clearAllMappings();
    midiLearn.clearAllMappings();
    const auto saved = state.getChildWithName ("MIDI_MAPPINGS");
    EXPECT_TRUE (saved.isValid());
    EXPECT_EQ (saved.getNumChildren(), 0);
}

TEST (MidiLearn, ControllerChangesMakeNoUndoSteps)
{
    LimiterFixture f;
    learn (f, "mix", 1, 7);
    learn (f, "timeConstant", 1, 8);
    f.controller (1, 7, 10);
    f.controller (1, 8, 100);
    f.block();
    for (int i = 0; i < 30; ++i)
        f.tick();
    EXPECT_LT (f.param ("mix").getValue(), 0.1f);
    EXPECT_TRUE (f.processor->getUndoHistory().stacks.undo.empty());
}

// Bytes with the top bit set in a controller's number or value come from a damaged stream: they
// neither drive a parameter nor become a learned controller.
TEST (MidiLearn, DamagedControllerMessagesAreIgnored)
{
    LimiterFixture f;
    auto& midiLearn = f.processor->getMidiLearn();
    learn (f, "mix", 1, 7);

    const auto send = [&] (std::initializer_list<juce::uint8> bytes)
    {
        f.midi.addEvent (std::data (bytes), (int) bytes.size(), 0);
        f.block();
        for (int i = 0; i < 30; ++i)
            f.tick();
    };

    send ({ 0xb0, 7, 0 });
    ASSERT_EQ (f.param ("mix").getValue(), 0.0f);
    send ({ 0xb0, 7, 0xff });
    send ({ 0xb0, 0x87, 0x7f });
    EXPECT_EQ (f.param ("mix").getValue(), 0.0f);

    midiLearn.armFor ("output");
    send ({ 0xb0, 0xc5, 10 });
    EXPECT_EQ (midiLearn.getState(), State::Listening);
    send ({ 0xb0, 5, 0x90 });
    EXPECT_EQ (midiLearn.getState(), State::Listening);
    send ({ 0xb1, 5, 10 });
    int cc = 0, ch = 0;
    ASSERT_TRUE (midiLearn.getMappingFor ("output", cc, ch));
    EXPECT_EQ (cc, 5);
    EXPECT_EQ (ch, 2);
}

// The timer slows to twice a second once it has had nothing to do for a second: no audio, or
// audio with no mapping and no learn to serve. Learning or a mapping brings it back at once, and
// then blocks keep it going.
TEST (MidiLearn, TimerSlowsDownWhileItHasNothingToDo)
{
    kwt7::test::LimiterFixture f;
    auto& learn = f.processor->getMidiLearn();
    auto quietSecond = [&] (bool withBlocks)
    {
        for (int i = 0; i < 60; ++i)
        {
            if (withBlocks)
                f.block();
            learn.timerCallback();
        }
    };
    for (int i = 0; i < 59; ++i)
        learn.timerCallback();
    EXPECT_FALSE (learn.pace.isIdle()) << "a second has not passed yet";
    learn.timerCallback();
    EXPECT_TRUE (learn.pace.isIdle());
    EXPECT_EQ (learn.getTimerInterval(), kelderwick::hw::IdlePace::idleIntervalMs);

    f.block();
    learn.timerCallback();
    EXPECT_TRUE (learn.pace.isIdle()) << "audio alone gives a controller nothing to do";

    learn.armFor ("mix");
    EXPECT_FALSE (learn.pace.isIdle()) << "a learn wakes it before the next tick";
    EXPECT_EQ (learn.getTimerInterval(), 1000 / 60);
    f.controller (1, 7, 64);
    f.block();
    learn.timerCallback();
    int cc = 0, ch = 0;
    ASSERT_TRUE (learn.getMappingFor ("mix", cc, ch));

    quietSecond (true);
    EXPECT_FALSE (learn.pace.isIdle()) << "playing with a mapping";
    // Controller values queued by the audio thread are still applied on the next tick.
    f.controller (1, 7, 127);
    f.block();
    learn.timerCallback();
    quietSecond (true);
    EXPECT_EQ (f.param ("mix").getValue(), 1.0f);

    quietSecond (false);
    EXPECT_TRUE (learn.pace.isIdle()) << "a mapping but no audio";
    learn.clearAllMappings();
    f.block();
    learn.timerCallback();
    EXPECT_TRUE (learn.pace.isIdle());
}
