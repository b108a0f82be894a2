// Factory programs and the current preset of the processor.

#include "HwProcessor.h"

#include <optional>

namespace kelderwick::hw
{
namespace
{
    // Separates a bank from a preset name, as in "Bank / Preset": the bank is the part before the
    // first separator, the display name the part after the last.
    const juce::String bankSeparator { " / " };
} // namespace

// Presets without a bank first, in list order; then each bank's presets, banks in order of
// first appearance.
void Processor::buildProgramOrder()
{
    // With presets A, Drums / X, B, Keys / Y, Drums / Z, the order is 0, 2, 1, 4, 3.
    programOrder.clear();
    juce::StringArray banks;
    std::vector<std::vector<int>> bankMembers;

    for (int i = 0; i < (int) spec.presets.size(); ++i)
    {
        const auto& name = spec.presets[(size_t) i].name;
        const auto bank =
            name.contains (bankSeparator) ? name.upToFirstOccurrenceOf (bankSeparator, false, false) : juce::String();
        if (bank.isEmpty())
        {
            programOrder.push_back (i);
            continue;
        }
        int b = banks.indexOf (bank);
        if (b < 0)
        {
            banks.add (bank);
            bankMembers.emplace_back();
            b = banks.size() - 1;
        }
        bankMembers[(size_t) b].push_back (i);
    }
    for (const auto& members : bankMembers)
        programOrder.insert (programOrder.end(), members.begin(), members.end());
}

int Processor::getNumPrograms()
{
    // At least one program even with no presets; getProgramName then answers "Init".
    return juce::jmax (1, (int) spec.presets.size());
}

const juce::String Processor::getProgramName (int index)
{
    if (index < 0 || index >= (int) spec.presets.size())
        return "Init";
    return spec.presets[(size_t) index].name;
}

void Processor::setParametersTo (const std::vector<float>& normalised, float tolerance)
{
    for (size_t i = 0; i < unitParameters.size() && i < normalised.size(); ++i)
    {
        auto* parameter = unitParameters[i];
        // Each changed parameter gets its own gesture; unchanged ones send the host nothing.
        if (std::abs (normalised[i] - parameter->getValue()) > tolerance)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (normalised[i]);
            parameter->endChangeGesture();
        }
    }
}

void Processor::applyPreset (const Preset& preset)
{
    std::vector<float> target;
    for (size_t i = 0; i < spec.params.size(); ++i)
    {
        auto* parameter = unitParameters[i];
        // Parameters the preset does not name return to their defaults; if an id appears twice,
        // the later value wins.
        float v = parameter->getDefaultValue();
        for (const auto& [id, value] : preset.values)
            if (id == spec.params[i].id)
                v = parameter->convertTo0to1 (value);
        target.push_back (v);
    }
    setParametersTo (target, 1e-7f);
}

void Processor::setCurrentProgram (int index)
{
    // The unsigned cast also rejects negative indices.
    if ((unsigned int) index >= spec.presets.size())
        return;

    // One undo step for the whole change when the user makes it; a host changing programs
    // from another thread makes none.
    if (juce::MessageManager::existsAndIsCurrentThread())
        undoHistory.checkpoint();
    // Changes made while applying the preset are not recorded as steps of their own.
    const UndoHistory::Suppress suppress (undoHistory);

    currentProgram = index;
    userPresetName.clear();
    applyPreset (spec.presets[(size_t) index]);
}

void Processor::resetToDefaults()
{
    undoHistory.checkpoint();
    const UndoHistory::Suppress suppress (undoHistory);
    currentProgram = 0;
    userPresetName.clear();
    applyPreset (Preset { "Init", {} });
}

void Processor::stepPreset (int delta)
{
    const int n = (int) programOrder.size();
    if (delta == 0 || n == 0)
        return;

    const auto found = std::find (programOrder.begin(), programOrder.end(), currentProgram);
    int target;
    // From a user preset, or a program outside the order, a forward step goes to the first entry
    // and a backward step to the last. Otherwise it wraps both ways: with 5 entries at position 0
    // and delta -1, ((0 - 1) % 5 + 5) % 5 is 4.
    if (userPresetName.isNotEmpty() || found == programOrder.end())
        target = delta > 0 ? programOrder.front() : programOrder.back();
    else
        target = programOrder[(size_t) ((((int) (found - programOrder.begin()) + delta) % n + n) % n)];
    setCurrentProgram (target);
}

juce::String Processor::presetDisplayName() const
{
    if (userPresetName.isNotEmpty())
        return userPresetName;
    if (currentProgram >= 0 && currentProgram < (int) spec.presets.size())
    {
        const auto& name = spec.presets[(size_t) currentProgram].name;
        return name.contains (bankSeparator) ? name.fromLastOccurrenceOf (bankSeparator, false, false) : name;
    }
    return "Init";
}

juce::String Processor::presetTag() const
{
    return userPresetName.isNotEmpty() ? "user:" + userPresetName : "program:" + juce::String (currentProgram);
}

void Processor::applyPresetTag (const juce::String& tag)
{
    if (tag.startsWith ("user:"))
    {
        userPresetName = tag.substring (5);
    }
    else if (tag.startsWith ("program:"))
    {
        userPresetName.clear();
        const int index = tag.substring (8).getIntValue();
        // An index out of range, or text that is not a number, gives program 0; a tag with neither
        // prefix changes nothing.
        currentProgram = (unsigned int) index < (unsigned int) getNumPrograms() ? index : 0;
    }
}

} // namespace kelderwick::hw
