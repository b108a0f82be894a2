/*
 * Exercises the processor's A/B compare slots through LimiterFixture, where turn sets a parameter
 * as an edit that the undo history records. The tests check that switching slots changes nothing
 * when nothing was edited. They also check that each slot keeps its own values and undo stack
 * while bypass stays live, and how copyAToB behaves depending on which slot is live.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using kwt7::test::LimiterFixture;
using Slot = kelderwick::hw::Processor::Slot;

namespace
{
// Normalised value of the parameter with this id.
float value (LimiterFixture& f, const char* id)
{
    return f.param (id).getValue();
}
} // namespace

TEST (Compare, SwitchingBackAndForthWithoutEditsChangesNothingAndRecordsNoStep)
{
    LimiterFixture f;
    auto& p = *f.processor;
    f.turn ("threshold", 0.4f);
    p.applyPresetTag ("user:Bus");
    const auto before = p.getUndoHistory().capture();
    const auto steps = p.getUndoHistory().stacks.undo.size();

    p.selectCompareSlot (Slot::A); // already live
    p.selectCompareSlot (Slot::B);
    EXPECT_EQ (p.getUndoHistory().capture(), before); // the first visit copies the live slot
    p.selectCompareSlot (Slot::A);
    EXPECT_EQ (p.getUndoHistory().capture(), before);
    EXPECT_EQ (p.getUndoHistory().stacks.undo.size(), steps);
    EXPECT_EQ (p.presetDisplayName(), "Bus");
}

TEST (Compare, SlotsKeepTheirSettingsAndHistoriesButNeverBypass)
{
    LimiterFixture f;
    auto& p = *f.processor;
    auto& history = p.getUndoHistory();
    f.turn ("threshold", 0.2f); // A: one step
    p.selectCompareSlot (Slot::B);
    EXPECT_FALSE (history.canUndo()); // B's history is its own
    f.turn ("threshold", 0.8f);
    f.turn ("bypass", 1.0f);

    p.selectCompareSlot (Slot::A);
    EXPECT_FLOAT_EQ (value (f, "threshold"), 0.2f);
    EXPECT_EQ (value (f, "bypass"), 1.0f); // bypass follows the live value, not the slot
    history.undo();
    EXPECT_EQ (value (f, "threshold"), 0.0f); // A's own step

    p.selectCompareSlot (Slot::B);
    EXPECT_FLOAT_EQ (value (f, "threshold"), 0.8f);
}

TEST (Compare, CopyWithALivePutsBsOldSettingsOnBsUndoList)
{
    LimiterFixture f;
    auto& p = *f.processor;
    p.selectCompareSlot (Slot::B);
    f.turn ("mix", 0.3f);
    p.selectCompareSlot (Slot::A);
    f.turn ("mix", 0.7f);

    p.copyAToB();
    // Index 3 of the other slot's values holds mix, the fourth parameter.
    EXPECT_FLOAT_EQ (p.getOtherSlot().values[3], 0.7f);
    p.selectCompareSlot (Slot::B);
    EXPECT_FLOAT_EQ (value (f, "mix"), 0.7f);
    p.getUndoHistory().undo();
    EXPECT_FLOAT_EQ (value (f, "mix"), 0.3f);
}

// With B live, copying puts A's settings into the live parameters. Equal settings add no step and
// differing ones add exactly one, and output returns to A's 0.5.
TEST (Compare, CopyWithBLiveIsOneStepOrNothing)
{
    LimiterFixture f;
    auto& p = *f.processor;
    auto& history = p.getUndoHistory();
    p.selectCompareSlot (Slot::B);
    p.copyAToB(); // A equals B: nothing, no step
    EXPECT_TRUE (history.stacks.undo.empty());

    f.turn ("output", 0.9f);
    const auto steps = history.stacks.undo.size();
    p.copyAToB();
    EXPECT_EQ (value (f, "output"), 0.5f);
    EXPECT_EQ (history.stacks.undo.size(), steps + 1);
}
