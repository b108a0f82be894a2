/*
 * Undoes and redoes parameter changes by whole snapshots. apply marks itself as applying so that
 * its own gestures take no step. After each checkpoint, undo or redo, the resulting state is kept
 * in stacks.last, and dropStaleFuture compares against it to detect changes made outside any step.
 */
#include "HwUndo.h"

namespace kelderwick::hw
{

bool Snapshot::operator== (const Snapshot& other) const noexcept
{
    if (values.size() != other.values.size() || tag != other.tag)
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (! (values[i] == other.values[i]))
            return false;
    return true;
}

// Parameter pointers keep the processor's order, which is the index order of every snapshot.
UndoHistory::UndoHistory (juce::AudioProcessor& processor, int maxDepth) : depth (maxDepth)
{
    for (auto* p : processor.getParameters())
    {
        parameters.push_back (p);
        p->addListener (this);
    }
}

UndoHistory::~UndoHistory()
{
    for (auto* p : parameters)
        p->removeListener (this);
}

Snapshot UndoHistory::capture() const
{
    Snapshot s;
    s.values.reserve (parameters.size());
    for (auto* p : parameters)
        s.values.push_back (p->getValue());
    if (getTag)
        s.tag = getTag();
    return s;
}

void UndoHistory::apply (const Snapshot& snapshot)
{
    // Restored rather than cleared, so a nested apply leaves the outer one still marked.
    const bool wasApplying = applying;
    applying = true;

    for (size_t j = 0; j < snapshot.values.size() && j < parameters.size(); ++j)
    {
        auto* p = parameters[j];
        const float target = snapshot.values[j];
        // Unchanged parameters get no gesture and no host notification.
        if (! (p->getValue() == target))
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (target);
            p->endChangeGesture();
        }
    }

    if (setTag)
        setTag (snapshot.tag);
    applying = wasApplying;
}

void UndoHistory::dropStaleFuture()
{
    if (stacks.redo.empty())
        return;
    // A state that differs from last means something changed without a step, so the redo stack no
    // longer follows from it.
    if (! (capture() == stacks.last))
        stacks.redo.clear();
}

void UndoHistory::checkpoint()
{
    dropStaleFuture();
    auto now = capture();

    // Never duplicates the top entry, and past depth the oldest entry goes: with depth 3, [A, B,
    // C] plus D leaves [B, C, D].
    if (stacks.undo.empty() || ! (stacks.undo.back() == now))
    {
        stacks.undo.push_back (now);
        if ((int) stacks.undo.size() > depth)
            stacks.undo.erase (stacks.undo.begin());
    }
    stacks.last = std::move (now);
}

int UndoHistory::firstDifferentFromNow() const
{
    const auto now = capture();
    // Scans newest first, skipping entries equal to now, such as a checkpoint from a gesture that
    // changed nothing.
    for (int i = (int) stacks.undo.size() - 1; i >= 0; --i)
        if (! (stacks.undo[(size_t) i] == now))
            return i;
    return -1;
}

void UndoHistory::undo()
{
    dropStaleFuture();
    auto now = capture();
    const int i = firstDifferentFromNow();
    if (i < 0)
        return;

    stacks.redo.push_back (std::move (now));
    const auto target = stacks.undo[(size_t) i];
    // With undo [A, B, C] and now equal to C, i is 1: B is applied and undo keeps only A.
    stacks.undo.resize ((size_t) i);
    apply (target);
    stacks.last = capture();
}

void UndoHistory::redo()
{
    dropStaleFuture();
    if (stacks.redo.empty())
        return;

    stacks.undo.push_back (capture());
    const auto target = std::move (stacks.redo.back());
    stacks.redo.pop_back();
    apply (target);
    stacks.last = capture();
}

void UndoHistory::clear()
{
    stacks.undo.clear();
    stacks.redo.clear();
    stacks.last = {};
}

// Host automation gestures arrive on other threads and take no step.
void UndoHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (gestureIsStarting && ! applying && suppressCount == 0 && juce::MessageManager::existsAndIsCurrentThread())
        checkpoint();
}

} // namespace kelderwick::hw
