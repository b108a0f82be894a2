// The processor's state towards the host, the A/B compare slots and the preset-file hooks.

#include "HwProcessor.h"

#include <client/hw/core/HwXml.h>

#include <utility>

namespace kelderwick::hw
{
namespace
{
    const juce::Identifier programProperty { "program" };
    const juce::Identifier userPresetProperty { "userPreset" };
    const juce::Identifier compareTag { "COMPARE" };
    const juce::Identifier otherTag { "OTHER" };
    const juce::Identifier valueTag { "P" };
    const juce::Identifier viewTag { "HW_VIEW" };
    const juce::Identifier settingsTag { "HW_SETTINGS" };
    const juce::Identifier playingQualityProperty { "playingQuality" };
    const juce::Identifier renderQualityProperty { "renderQuality" };

    // Parameters without an id yield an empty string; writeCompare skips them and readCompare
    // gives them their default.
    juce::String idOf (juce::AudioProcessorParameter* p)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            return withId->paramID;
        return {};
    }

    bool isFiniteNumber (const juce::var& v)
    {
        return std::isfinite ((double) v);
    }
} // namespace

// The parameter tree, with the program index, the user preset name when set, the compare slots, a
// copy of the view properties and the quality settings added, stored as binary XML.
void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty (programProperty, currentProgram, nullptr);
    if (userPresetName.isNotEmpty())
        state.setProperty (userPresetProperty, userPresetName, nullptr);
    state.appendChild (writeCompare(), nullptr);
    state.appendChild (viewTree.createCopy(), nullptr);
    state.appendChild (juce::ValueTree (settingsTag,
                                        { { playingQualityProperty, getPlayingQuality() == Quality::high ? "high" : "standard" },
                                          { renderQualityProperty, getRenderHigh() ? "high" : "same" } }),
                       nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = xmlFromBinary (data, sizeInBytes);
    // State with another root tag is ignored and the current state stays as it is.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // Program, preset name and the three extra children are taken out first, so the tree handed to
    // the parameter store holds only its own content.
    const int program = tree.getProperty (programProperty, 0);
    const juce::String userPreset = tree.getProperty (userPresetProperty, juce::String());
    tree.removeProperty (programProperty, nullptr);
    tree.removeProperty (userPresetProperty, nullptr);

    const auto compare = tree.getChildWithName (compareTag);
    tree.removeChild (compare, nullptr);
    const auto view = tree.getChildWithName (viewTag);
    tree.removeChild (view, nullptr);
    const auto settings = tree.getChildWithName (settingsTag);
    tree.removeChild (settings, nullptr);

    // The parameter store keeps only its own children: one "PARAM" per known parameter and the
    // first "MIDI_MAPPINGS". Anything else, a second "COMPARE" of a damaged document included,
    // would otherwise travel on in every later save.
    tree.removeAllProperties (nullptr);
    juce::StringArray seen;
    bool mappingsSeen = false;
    // i advances only when the child stays, since removing one moves the next into its place; of
    // duplicate PARAM ids the first stays.
    for (int i = 0; i < tree.getNumChildren();)
    {
        const auto child = tree.getChild (i);
        const auto id = child.getProperty ("id").toString();
        bool keep = false;
        if (child.hasType ("PARAM"))
            keep = parameters.getParameter (id) != nullptr && ! seen.contains (id);
        else if (child.hasType (MidiLearn::stateTag))
            keep = ! std::exchange (mappingsSeen, true);
        if (! keep)
        {
            tree.removeChild (i, nullptr);
            continue;
        }
        if (child.hasType ("PARAM"))
            seen.add (id);
        ++i;
    }
    // Every ranged parameter ends with a PARAM holding a finite value: a missing one is added at
    // its default and a non-finite one is replaced by it, both in plain units.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            auto child = tree.getChildWithProperty ("id", ranged->paramID);
            const auto fallback = ranged->convertFrom0to1 (ranged->getDefaultValue());
            if (! child.isValid())
                tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID }, { "value", fallback } }),
                                  nullptr);
            else if (! isFiniteNumber (child.getProperty ("value")))
                child.setProperty ("value", fallback, nullptr);
        }

    parameters.replaceState (tree);
    // The unsigned cast sends negative indices to 0 as well.
    currentProgram = (unsigned int) program < (unsigned int) getNumPrograms() ? program : 0;
    userPresetName = userPreset;

    // Any parameter whose reported normalised value differs from the restored raw value by more
    // than 1e-6 is set again, so the host hears of it.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (auto* raw = parameters.getRawParameterValue (ranged->paramID))
            {
                const float v = ranged->convertTo0to1 (raw->load());
                if (std::abs (v - ranged->getValue()) > 1e-6f)
                    ranged->setValueNotifyingHost (v);
            }

    // No view child gives an empty view tree.
    viewTree = view.isValid() ? view.createCopy() : juce::ValueTree (viewTag);
    // States saved before these settings existed play and render in Standard.
    setPlayingQuality (settings.getProperty (playingQualityProperty).toString() == "high" ? Quality::high
                                                                                           : Quality::standard);
    // A missing or other value means renders use the playing quality.
    setRenderHigh (settings.getProperty (renderQualityProperty).toString() == "high");
    midiLearn.restoreFromState();
    // The compare slots are read after the parameters, and both undo histories are cleared so no
    // step reaches across a load.
    readCompare (compare);
    undoHistory.clear();
    otherStacks = {};
}

juce::ValueTree Processor::writeCompare() const
{
    // Only the other slot is written; the active slot's values are the parameters saved beside it.
    // Values are normalised and keyed by id, index j of the snapshot matching getParameters()[j].
    const juce::ScopedLock lock (slotLock);
    juce::ValueTree compare (compareTag);
    compare.setProperty ("active", activeSlot == Slot::B ? "B" : "A", nullptr);

    if (! otherSlot.isEmpty())
    {
        juce::ValueTree other (otherTag);
        other.setProperty ("preset", otherSlot.tag, nullptr);
        const auto& params = getParameters();
        for (size_t j = 0; j < (size_t) params.size() && j < otherSlot.values.size(); ++j)
        {
            const auto id = idOf (params[(int) j]);
            if (id.isNotEmpty())
            {
                juce::ValueTree entry (valueTag);
                entry.setProperty ("id", id, nullptr);
                entry.setProperty ("v", otherSlot.values[j], nullptr);
                other.appendChild (entry, nullptr);
            }
        }
        compare.appendChild (other, nullptr);
    }
    return compare;
}

void Processor::readCompare (const juce::ValueTree& compare)
{
    // Built outside the lock with one value per host parameter, a default for any not found,
    // clamped to 0..1; without an OTHER child it stays empty, so the next switch starts the other
    // slot as a copy of the current settings.
    Snapshot stored;
    const auto other = compare.getChildWithName (otherTag);
    if (other.isValid())
    {
        stored.tag = other.getProperty ("preset").toString();
        for (auto* p : getParameters())
        {
            const float fallback = p->getDefaultValue();
            float v = fallback;
            const auto id = idOf (p);
            if (id.isNotEmpty())
            {
                const auto entry = other.getChildWithProperty ("id", id);
                if (entry.isValid())
                {
                    const double read = entry.getProperty ("v", fallback);
                    v = std::isfinite (read) ? juce::jlimit (0.0f, 1.0f, (float) read) : fallback;
                }
            }
            stored.values.push_back (v);
        }
    }

    const juce::ScopedLock lock (slotLock);
    otherSlot = std::move (stored);
    // Anything but "B" selects A.
    activeSlot = compare.getProperty ("active").toString() == "B" ? Slot::B : Slot::A;
}

Snapshot Processor::getOtherSlot() const
{
    const juce::ScopedLock lock (slotLock);
    return otherSlot;
}

Processor::Slot Processor::getActiveSlot() const
{
    const juce::ScopedLock lock (slotLock);
    return activeSlot;
}

void Processor::selectCompareSlot (Slot slot)
{
    Snapshot target;
    // Captured before the lock is taken; choosing the slot already active does nothing.
    const auto now = undoHistory.capture();
    {
        const juce::ScopedLock lock (slotLock);
        if (slot == activeSlot)
            return;
        // The first visit to a slot starts as a copy of the other.
        target = otherSlot.isEmpty() ? now : otherSlot;
        otherSlot = now;
        activeSlot = slot;
    }

    // Bypass stays out of the compare.
    const int bypass = bypassIndex();
    if (bypass >= 0 && (size_t) bypass < target.values.size() && (size_t) bypass < now.values.size())
        target.values[(size_t) bypass] = now.values[(size_t) bypass];

    // Each slot keeps its own undo history by swapping stacks, and the switch itself is not
    // recorded as a step.
    std::swap (undoHistory.stacks, otherStacks);
    const UndoHistory::Suppress suppress (undoHistory);
    undoHistory.apply (target);
}

void Processor::copyAToB()
{
    const auto now = undoHistory.capture();
    const int bypass = bypassIndex();

    // While B is active, A's settings replace the current ones as one undo step, keeping the
    // bypass value; nothing happens when A is empty or already equal.
    if (getActiveSlot() == Slot::B)
    {
        auto slotA = getOtherSlot();
        if (slotA.isEmpty() || slotA == now)
            return;
        if (bypass >= 0 && (size_t) bypass < slotA.values.size() && (size_t) bypass < now.values.size())
            slotA.values[(size_t) bypass] = now.values[(size_t) bypass];
        undoHistory.checkpoint();
        const UndoHistory::Suppress suppress (undoHistory);
        undoHistory.apply (slotA);
        return;
    }

    // While A is active, the current settings become B.
    Snapshot oldB;
    {
        const juce::ScopedLock lock (slotLock);
        oldB = otherSlot;
        otherSlot = now;
    }
    // B's former settings become a step of B's own history.
    if (! oldB.isEmpty() && ! (oldB == now))
    {
        otherStacks.undo.push_back (oldB);
        // Capped at 128 entries, the oldest dropped first, the same size the active history is
        // built with.
        if (otherStacks.undo.size() > 128)
            otherStacks.undo.erase (otherStacks.undo.begin());
    }
    otherStacks.redo.clear();
    // B's history then resumes from the copied settings with nothing to redo.
    otherStacks.last = now;
}

std::unique_ptr<juce::XmlElement> Processor::userPresetXml()
{
    auto state = parameters.copyState();
    state.setProperty (programProperty, currentProgram, nullptr);
    // A preset file keeps the program index but not the MIDI mappings.
    state.removeChild (state.getChildWithName (MidiLearn::stateTag), nullptr);
    return state.createXml();
}

bool Processor::loadUserPresetState (const juce::XmlElement& xml, const juce::String& name)
{
    if (! xml.hasTagName (parameters.state.getType()))
        return false;

    const auto tree = juce::ValueTree::fromXml (xml);
    // The whole load is one undo step; a parameter missing from the file or holding a non-finite
    // value returns to its default, and only changed parameters are set, each in its own gesture.
    undoHistory.checkpoint();
    {
        const UndoHistory::Suppress suppress (undoHistory);
        for (auto* p : getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (ranged == nullptr)
                continue;
            float v = ranged->getDefaultValue();
            const auto child = tree.getChildWithProperty ("id", ranged->paramID);
            if (child.isValid() && child.hasProperty ("value") && isFiniteNumber (child.getProperty ("value")))
                v = ranged->convertTo0to1 ((float) (double) child.getProperty ("value"));
            if (std::abs (v - ranged->getValue()) > 1e-7f)
            {
                ranged->beginChangeGesture();
                ranged->setValueNotifyingHost (v);
                ranged->endChangeGesture();
            }
        }
    }

    const int program = tree.getProperty (programProperty, 0);
    // An out-of-range program index gives 0; the name passed in becomes the user preset name.
    currentProgram = (unsigned int) program < (unsigned int) getNumPrograms() ? program : 0;
    userPresetName = name;
    return true;
}

} // namespace kelderwick::hw
