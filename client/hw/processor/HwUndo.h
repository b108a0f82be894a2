#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace kelderwick::hw
{

// Every parameter's normalised value, in the processor's parameter order, and the preset tag.
struct Snapshot
{
    std::vector<float> values;
    juce::String tag;

    bool isEmpty() const noexcept { return values.empty(); }
    // Float comparison of every value (NaN never equal) and equal tags.
    bool operator== (const Snapshot& other) const noexcept;
};

// Undo and redo of parameter changes by whole snapshots: a step is taken at the start of every
// change gesture made on the message thread, or explicitly before a change of several
// parameters, which then raises suppressCount so the whole change is one step.
class UndoHistory : public juce::AudioProcessorParameter::Listener
{
public:
    struct Stacks
    {
        std::vector<Snapshot> undo; // oldest first
        std::vector<Snapshot> redo; // next to redo last
        Snapshot last;              // the state right after the latest checkpoint, undo or redo
    };

    UndoHistory (juce::AudioProcessor& processor, int depth);
    ~UndoHistory() override;

    Snapshot capture() const;
    void apply (const Snapshot& snapshot);
    void checkpoint();
    void undo();
    void redo();
    void dropStaleFuture();
    int firstDifferentFromNow() const;
    void clear();

    bool canUndo() const { return firstDifferentFromNow() >= 0; }
    bool canRedo() const { return ! stacks.redo.empty() && capture() == stacks.last; }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    std::function<juce::String()> getTag;
    std::function<void (const juce::String&)> setTag;
    int suppressCount = 0;
    Stacks stacks;

    // Raises suppressCount for its lifetime.
    struct Suppress
    {
        explicit Suppress (UndoHistory& h) : history (h) { ++history.suppressCount; }
        ~Suppress() { --history.suppressCount; }
        UndoHistory& history;
    };

private:
    std::vector<juce::AudioProcessorParameter*> parameters;
    bool applying = false;
    int depth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoHistory)
};

} // namespace kelderwick::hw
