/*
 * Checks the limiter's saved state. getStateInformation writes an XML document wrapped in JUCE's
 * binary form, and setStateInformation reads it back. The helpers turn a processor's state into a
 * block or a parsed document, or wrap hand-written XML the same way, so tests can inspect saved
 * state and feed in old, foreign or damaged documents. Together the tests pin the document's
 * sections and their order, what a restore resets, and that unreadable input leaves the processor
 * unchanged.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using kwt7::test::LimiterFixture;
using Slot = kelderwick::hw::Processor::Slot;

namespace
{
juce::MemoryBlock stateOf (kelderwick::hw::Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> documentOf (kelderwick::hw::Processor& p)
{
    const auto block = stateOf (p);
    // getXmlFromBinary returns null for a block it cannot read; RoundTripsEverything asserts
    // against that before using the document.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::MemoryBlock wrap (const juce::String& xml)
{
    juce::MemoryBlock block;
    // The parse result is dereferenced directly, so the XML passed in must be well-formed.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}
} // namespace

TEST (State, RoundTripsEverything)
{
    LimiterFixture a;
    auto& p = *a.processor;
    a.turn ("threshold", 0.35f);
    a.turn ("timeConstant", 0.6f);
    // Arms learning for mix, then sends a controller message whose cc is 21. block and tick follow
    // so that the mapping exists before the state is saved; the restored side checks for exactly
    // this one mapping.
    p.getMidiLearn().armFor ("mix");
    a.controller (2, 21, 5);
    a.block();
    a.tick();
    p.setViewProperty ("displayOpen", false);
    // Switches to slot B before turning output, so the saved state holds a live B and a non-empty
    // other slot.
    p.selectCompareSlot (Slot::B);
    a.turn ("output", 0.75f);
    p.applyPresetTag ("user:Warm");

    const auto saved = stateOf (p);
    const auto document = documentOf (p);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "Tamberlo");
    EXPECT_EQ (document->getStringAttribute ("userPreset"), "Warm");
    juce::StringArray order;
    // Collapses runs of same-named children, so repeated PARAM elements count once and only the
    // order of the sections is compared.
    for (auto* child : document->getChildIterator())
        if (order.isEmpty() || order[order.size() - 1] != child->getTagName())
            order.add (child->getTagName());
    EXPECT_EQ (order, juce::StringArray ({ "PARAM", "MIDI_MAPPINGS", "COMPARE", "HW_VIEW", "HW_SETTINGS" }));

    LimiterFixture b;
    auto& q = *b.processor;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    // Every parameter must match exactly, and the failing index is printed.
    for (int i = 0; i < p.getParameters().size(); ++i)
        EXPECT_EQ (q.getParameters()[i]->getValue(), p.getParameters()[i]->getValue()) << i;
    EXPECT_EQ (q.presetTag(), "user:Warm");
    EXPECT_EQ (q.getActiveSlot(), Slot::B);
    EXPECT_EQ (q.getOtherSlot(), p.getOtherSlot());
    EXPECT_EQ ((bool) q.getViewProperty ("displayOpen", true), false);
    ASSERT_EQ (q.getMidiLearn().getMappings().size(), 1u);
    EXPECT_EQ (q.getMidiLearn().getMappings()[0].cc, 21);
    // A restore leaves nothing to undo, even though the source processor had edits.
    EXPECT_FALSE (q.getUndoHistory().canUndo());
}

TEST (State, RestoreClearsBothHistoriesAndANeverComparedStateHasNoOther)
{
    LimiterFixture f;
    auto& p = *f.processor;
    const auto fresh = documentOf (p);
    // Before any compare switch, the COMPARE element has no children.
    EXPECT_EQ (fresh->getChildByName ("COMPARE")->getNumChildElements(), 0);

    f.turn ("mix", 0.5f);
    p.selectCompareSlot (Slot::B);
    f.turn ("mix", 0.2f);
    const auto saved = stateOf (p);
    // Restores the processor's own state while slot B is live. Neither the live history nor the
    // one reached by switching back to A may offer an undo, and A must still hold mix at 0.5.
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (p.getUndoHistory().canUndo());
    p.selectCompareSlot (Slot::A);
    EXPECT_FALSE (p.getUndoHistory().canUndo());
    EXPECT_FLOAT_EQ (f.param ("mix").getValue(), 0.5f);
}

// Older or newer documents: what is there restores, what is missing takes its default.
TEST (State, ToleratesMissingUnknownAndBrokenParts)
{
    LimiterFixture f;
    auto& p = *f.processor;
    f.turn ("mix", 0.2f);
    f.turn ("output", 0.9f);

    // Values are given in the parameter's own units: threshold 4 restores as 0.4 normalised. The
    // unknown id is ignored, inputGain given nan ends at 78/96 normalised, and the program
    // attribute does not change the current program. COMPARE names B without any stored slot, so B
    // is live and the other slot is empty.
    const auto restored = wrap (R"(<Tamberlo program="7"><PARAM id="threshold" value="4"/><PARAM id="future" value="1"/>
        <PARAM id="inputGain" value="nan"/><COMPARE active="B"/></Tamberlo>)");
    p.setStateInformation (restored.getData(), (int) restored.getSize());
    EXPECT_FLOAT_EQ (f.param ("threshold").getValue(), 0.4f);
    EXPECT_EQ (f.param ("mix").getValue(), 1.0f);    // missing: default
    EXPECT_EQ (f.param ("output").getValue(), 0.5f); // missing: default
    EXPECT_FLOAT_EQ (f.param ("inputGain").getValue(), 78.0f / 96.0f);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getActiveSlot(), Slot::B);
    EXPECT_TRUE (p.getOtherSlot().isEmpty());
    p.copyAToB(); // B live with an empty A: nothing happens
    EXPECT_FLOAT_EQ (f.param ("threshold").getValue(), 0.4f);

    const auto before = stateOf (p);
    const juce::MemoryBlock garbage ("not a state at all", 18);
    const auto otherProduct = wrap ("<Other><PARAM id=\"threshold\" value=\"9\"/></Other>");
    juce::MemoryBlock truncated (before.getData(), before.getSize() / 2);
    // Garbage bytes, a document with another root tag, a half-length block and a null pointer of
    // size zero are each refused. The state afterwards must equal the earlier one byte for byte.
    for (const juce::MemoryBlock* blob :
         std::initializer_list<const juce::MemoryBlock*> { &garbage, &otherProduct, &truncated })
        p.setStateInformation (blob->getData(), (int) blob->getSize());
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (p), before);
}
