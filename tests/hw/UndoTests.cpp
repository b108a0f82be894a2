/*
 * Tests the processor's undo history by driving parameters through the limiter fixture and reading
 * the undo and redo stacks directly. Each turn of a control is one gesture that pushes one step
 * onto the undo stack. Undo and redo swap the present state with the top of the opposite stack.
 * The tests also show when no step is taken: duplicates, suppression, applying a step, and changes
 * made off the message thread. They also show that a change outside a checkpoint empties the redo
 * stack, and that the preset tag and bypass travel with each step.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using kwt7::test::LimiterFixture;

namespace
{
// Reads a parameter's normalised value, the same 0 to 1 figure that turn sets.
float value (LimiterFixture& f, const char* id)
{
    return f.param (id).getValue();
}
} // namespace

TEST (Undo, EachGestureIsOneStepAndUndoRedoWalkThem)
{
    LimiterFixture f;
    auto& history = f.processor->getUndoHistory();
    EXPECT_FALSE (history.canUndo());

    f.turn ("threshold", 0.3f);
    f.turn ("threshold", 0.6f);
    f.turn ("mix", 0.5f);
    // Three gestures give three steps, each holding the state before its gesture: threshold 0,
    // then 0.3, then 0.6 with mix still at 1.
    EXPECT_EQ (history.stacks.undo.size(), 3u);

    history.undo();
    // The newest step was taken before mix moved, so undoing it brings mix back to 1 and keeps
    // threshold at 0.6.
    EXPECT_EQ (value (f, "mix"), 1.0f);
    EXPECT_FLOAT_EQ (value (f, "threshold"), 0.6f);
    history.undo();
    EXPECT_FLOAT_EQ (value (f, "threshold"), 0.3f);
    EXPECT_TRUE (history.canRedo());

    history.redo();
    EXPECT_FLOAT_EQ (value (f, "threshold"), 0.6f);
    history.redo();
    EXPECT_EQ (value (f, "mix"), 0.5f);
    EXPECT_FALSE (history.canRedo());
}

TEST (Undo, SkipsIdenticalStepsAndDoesNothingWithoutADifference)
{
    LimiterFixture f;
    auto& history = f.processor->getUndoHistory();
    f.turn ("threshold", 0.4f);
    history.checkpoint(); // identical to the state now
    history.checkpoint();
    // The second checkpoint is a duplicate of the first and adds nothing: one step from the turn
    // (threshold 0) and one from the first checkpoint (threshold 0.4).
    EXPECT_EQ (history.stacks.undo.size(), 2u);

    history.undo(); // the newest step equals now: straight to the one before
    EXPECT_EQ (value (f, "threshold"), 0.0f);

    history.undo(); // nothing differs any more
    EXPECT_EQ (value (f, "threshold"), 0.0f);
    // The first undo moved the present state (threshold 0.4) to redo; the second found no
    // difference and pushed nothing.
    EXPECT_EQ (history.stacks.redo.size(), 1u);
}

TEST (Undo, ChangesOutsideACheckpointInvalidateRedo)
{
    LimiterFixture f;
    auto& history = f.processor->getUndoHistory();
    f.turn ("threshold", 0.4f);
    history.undo();
    ASSERT_TRUE (history.canRedo());

    f.param ("output").setValueNotifyingHost (0.2f); // host automation: no gesture
    // A value set without a gesture makes the redo steps stale, so they are dropped rather than
    // kept.
    EXPECT_FALSE (history.canRedo());
    history.redo();
    EXPECT_EQ (value (f, "threshold"), 0.0f);
    EXPECT_TRUE (history.stacks.redo.empty());

    // A new gesture after an undo makes the redo steps stale: Redo is off and does nothing.
    f.turn ("threshold", 0.4f);
    history.undo();
    f.turn ("mix", 0.3f);
    // The turn of mix after the undo took its own step, and that cleared the redo step that held
    // threshold 0.4.
    EXPECT_FALSE (history.canRedo());
    history.redo();
    EXPECT_EQ (value (f, "threshold"), 0.0f);
    EXPECT_FLOAT_EQ (value (f, "mix"), 0.3f);
}

TEST (Undo, KeepsAtMost128Steps)
{
    LimiterFixture f;
    auto& history = f.processor->getUndoHistory();
    for (int i = 1; i <= 129; ++i)
        f.turn ("threshold", (float) i / 200.0f);
    // The 129 turns make 129 steps, and the oldest is dropped to keep 128.
    ASSERT_EQ (history.stacks.undo.size(), 128u);
    // The oldest kept step is the one taken before the second turn, which holds the first turn's
    // value of 1/200 = 0.005.
    EXPECT_FLOAT_EQ (history.stacks.undo.front().values[1], 1.0f / 200.0f); // the first step (threshold 0) went
}

TEST (Undo, NoStepsWhileApplyingSuppressedOrOffTheMessageThread)
{
    LimiterFixture f;
    auto& history = f.processor->getUndoHistory();
    {
        kelderwick::hw::UndoHistory::Suppress suppress (history);
        f.turn ("mix", 0.2f);
    }
    // A gesture raised on another thread adds no step, as if a host automated from its own thread.
    std::thread host ([&] { f.turn ("mix", 0.4f); });
    host.join();
    EXPECT_TRUE (history.stacks.undo.empty());

    f.turn ("mix", 0.6f);
    history.undo(); // apply raises gestures of its own; they add nothing
    // Applying the step raised gestures of its own, yet nothing was pushed: the one step moved to
    // redo and the undo stack is empty.
    EXPECT_EQ (history.stacks.undo.size(), 0u);
}

TEST (Undo, RestoresThePresetTagAndBypass)
{
    LimiterFixture f;
    auto& history = f.processor->getUndoHistory();
    f.processor->applyPresetTag ("user:Drum Bus");
    f.turn ("bypass", 1.0f);
    f.processor->applyPresetTag ("program:0");
    history.undo();
    // The step taken before the bypass turn held the user tag and bypass 0, and undo restores both
    // together.
    EXPECT_EQ (f.processor->presetTag(), "user:Drum Bus");
    EXPECT_EQ (value (f, "bypass"), 0.0f);

    // A program change is one step, taken before it.
    f.turn ("threshold", 0.9f);
    f.turn ("mix", 0.1f);
    const auto steps = history.stacks.undo.size();
    f.processor->setCurrentProgram (0);
    // setCurrentProgram pushes exactly one step before it loads the program, so undo returns to
    // the values the two turns set.
    EXPECT_EQ (history.stacks.undo.size(), steps + 1);
    history.undo();
    EXPECT_FLOAT_EQ (value (f, "mix"), 0.1f);
    EXPECT_FLOAT_EQ (value (f, "threshold"), 0.9f);
}
