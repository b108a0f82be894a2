/*
 * Moves MIDI controller values from the audio thread onto parameters on the message thread, and
 * runs the learn cycle. processMidi either records the first controller heard while listening, or
 * looks up the mapped parameter in a flat 16 x 128 atomic table and queues its value through a
 * single-writer ring. timerCallback drains that ring, steps glides toward their targets, and turns
 * a captured controller into a mapping. Each change to the mapping list rebuilds the table, and
 * audioState mirrors state so the audio thread never reads the plain field.
 */
#include "HwMidiLearn.h"

#include <bit>

namespace kelderwick::hw
{
namespace
{
    const juce::Identifier mapTag { "MAP" };
    const juce::Identifier ccAttribute { "cc" };
    const juce::Identifier chAttribute { "ch" };
    const juce::Identifier paramAttribute { "param" };

    // 1 - e^(-1 / (60 x 0.025)): a 25 ms one-pole approach at the 60 Hz timer rate.
    const float glideStep = std::bit_cast<float> (0x3EF92164u);
} // namespace

MidiLearn::MidiLearn (juce::AudioProcessorValueTreeState& store) : parameters (store)
{
    glideList.reserve (64);
    startTimerHz (60);
}

MidiLearn::~MidiLearn()
{
    stopTimer();
}

void MidiLearn::processMidi (const juce::MidiBuffer& midi) noexcept
{
    // Without a mapping or a learn in progress no controller does anything, so a playing
    // instance lets its timer idle.
    if (listening.load (std::memory_order_relaxed))
        pace.blockDone();
    // The state is read once per block with acquire, so every event in the block sees the same
    // state even if the message thread changes it meanwhile.
    const auto current = audioState.load (std::memory_order_acquire);
    if (midi.isEmpty())
        return;

    for (const auto event : midi)
    {
        // Only three-byte control change messages pass; the 0xB0 test on the high nibble accepts
        // any channel.
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;

        // A data byte with its top bit set is not MIDI: the message came in damaged, and its
        // number or value would fall outside 0..127.
        if (((event.data[1] | event.data[2]) & 0x80) != 0)
            continue;

        const int number = event.data[1];
        // Gives 1..16; for example, status 0xB3 yields (0x3 & 0x0f) + 1 = 4.
        const int channel = (event.data[0] & 0x0f) + 1;

        if (current == State::Listening)
        {
            // Only the first controller of a listening period counts.
            if (! captured.load (std::memory_order_acquire))
            {
                // These plain ints are written before the release store of captured, and the timer
                // reads them only after its acquire load sees true, so it never reads half-written
                // values.
                heardCc = number;
                heardCh = channel;
                captured.store (true, std::memory_order_release);
            }
            continue;
        }

        // Index example: channel 3, cc 7 gives (3 - 1) x 128 + 7 = 263; a value byte of 64 queues
        // 64 / 127 ≈ 0.504.
        if (number < 128)
            if (auto* param = table[(size_t) ((channel - 1) * 128 + number)].load (std::memory_order_acquire))
                pushValue (param, (float) event.data[2] / 127.0f);
    }
}

void MidiLearn::pushValue (juce::RangedAudioParameter* param, float value) noexcept
{
    // One slot is asked for and the scope commits it when it goes out of scope; with no free slot
    // both block sizes are zero.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        pending[(size_t) scope.startIndex1] = { param, value };
    else if (scope.blockSize2 > 0)
        pending[(size_t) scope.startIndex2] = { param, value };
    // A full ring drops the value.
}

void MidiLearn::timerCallback()
{
    // Runs before the rest so the block count decides the timer rate before this tick's work.
    pace.tick();
    applyPendingValues();
    stepGlides();

    // A capture moves Listening to Heard; with an armed parameter the mapping is made at once,
    // otherwise it waits for completeLearn to name one.
    if (state == State::Listening && captured.load (std::memory_order_acquire))
    {
        learnedCc = heardCc;
        learnedCh = heardCh;
        captured.store (false, std::memory_order_release);
        setState (State::Heard);
        if (armedParam.isNotEmpty())
            completeLearn (armedParam);
    }
}

void MidiLearn::applyPendingValues()
{
    // Takes only what is ready now; values queued during the drain wait for the next tick.
    const auto scope = fifo.read (fifo.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)
        apply (pending[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        apply (pending[(size_t) (scope.startIndex2 + i)]);
}

bool MidiLearn::glides (const juce::RangedAudioParameter& param)
{
    // Glides need 128 or more steps and no interval that cuts the range into fewer; a range 0..10
    // with interval 1 gives 10 steps and jumps, while interval 0 glides.
    if (param.isDiscrete() || param.isBoolean() || param.getNumSteps() < 128)
        return false;
    const auto& range = param.getNormalisableRange();
    return ! (range.interval > 0.0f && (range.end - range.start) / range.interval < 128.0f);
}

// Controller changes reach the host without gestures, so they make no undo steps.
void MidiLearn::apply (const PendingValue& p)
{
    if (p.param == nullptr)
        return;

    const auto same = [&] (const Glide& g) { return g.param == p.param; };
    // A gliding parameter keeps a single entry, and a newer value only retargets it.
    if (glides (*p.param))
    {
        const auto existing = std::find_if (glideList.begin(), glideList.end(), same);
        if (existing != glideList.end())
            existing->target = p.value;
        else
            glideList.push_back ({ p.param, p.value });
        return;
    }

    // A stepped value drops any glide on the same parameter so it cannot drag the value after the
    // jump.
    glideList.erase (std::remove_if (glideList.begin(), glideList.end(), same), glideList.end());
    if (p.param->getValue() != p.value)
        p.param->setValueNotifyingHost (p.value);
}

void MidiLearn::stepGlides()
{
    for (auto& g : glideList)
    {
        const float v = g.param->getValue();
        const float t = g.target;
        // Each tick covers the glideStep fraction of the remaining distance; once within 1e-4 it
        // snaps to the target so the glide ends.
        float next = v + (t - v) * glideStep;
        if (std::abs (t - next) < 1e-4f)
            next = t;

        if (next != v)
        {
            g.param->setValueNotifyingHost (next);
            // If the parameter rounded the value back to v, the glide would stall forever, so it
            // jumps straight to the target.
            if (g.param->getValue() == v) // the parameter cannot take the in-between value
            {
                g.param->setValueNotifyingHost (t);
                next = t;
            }
        }
        if (next == t)
            g.param = nullptr; // finished
    }
    glideList.erase (
        std::remove_if (glideList.begin(), glideList.end(), [] (const Glide& g) { return g.param == nullptr; }),
        glideList.end());
}

void MidiLearn::armFor (const juce::String& paramId)
{
    // An empty or unknown id leaves the state untouched.
    if (paramId.isEmpty() || parameters.getParameter (paramId) == nullptr)
        return;
    armedParam = paramId;
    captured.store (false);
    // Clearing the learned pair keeps completeLearn from reusing an earlier controller.
    learnedCc = learnedCh = -1;
    setState (State::Listening);
}

void MidiLearn::startLearn()
{
    // No armed parameter, so a capture stops at Heard until completeLearn names one.
    armedParam.clear();
    captured.store (false);
    learnedCc = learnedCh = -1;
    setState (State::Listening);
}

void MidiLearn::completeLearn (const juce::String& paramId)
{
    // Needs a controller actually heard in this learn; otherwise nothing changes.
    if (state != State::Heard || learnedCc < 0 || paramId.isEmpty())
        return;

    // One mapping per controller and channel, and one per parameter: learning ch 1 cc 7 for gain
    // removes both an old ch 1 cc 7 mapping for pan and any older mapping for gain.
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& m)
                                    { return (m.cc == learnedCc && m.ch == learnedCh) || m.param == paramId; }),
                    mappings.end());
    mappings.push_back ({ learnedCc, learnedCh, paramId });
    lastLearned = paramId;
    armedParam.clear();
    rebuildAtomicTable();
    saveToState();
    setState (State::Learned);
}

void MidiLearn::cancel()
{
    armedParam.clear();
    captured.store (false);
    setState (State::Idle);
}

void MidiLearn::setLearnMode (bool on)
{
    if (on == learnMode)
        return;
    learnMode = on;
    // Leaving learn mode drops any learn in progress; state is set directly so the notify below
    // fires only once.
    if (! on && state != State::Idle)
    {
        armedParam.clear();
        captured.store (false);
        state = State::Idle;
        audioState.store (State::Idle, std::memory_order_release);
        updateListening();
    }
    notify();
}

void MidiLearn::setState (State newState)
{
    state = newState;
    audioState.store (newState, std::memory_order_release);
    updateListening();
    notify();
}

void MidiLearn::updateListening()
{
    // The fast timer rate is needed while any mapping exists or a learn listens; the pace is woken
    // only on the false-to-true change.
    const auto now = ! mappings.empty() || state == State::Listening;
    if (now && ! listening.load (std::memory_order_relaxed))
        pace.wake();
    listening.store (now, std::memory_order_relaxed);
}

bool MidiLearn::getMappingFor (const juce::String& paramId, int& cc, int& ch) const
{
    for (const auto& m : mappings)
        if (m.param == paramId)
        {
            cc = m.cc;
            ch = m.ch;
            return true;
        }
    return false;
}

void MidiLearn::removeMapping (const juce::String& paramId)
{
    const auto before = mappings.size();
    mappings.erase (
        std::remove_if (mappings.begin(), mappings.end(), [&] (const Mapping& m) { return m.param == paramId; }),
        mappings.end());
    // Nothing matched, so nothing is saved or announced.
    if (mappings.size() == before)
        return;
    rebuildAtomicTable();
    saveToState();
    notify();
}

void MidiLearn::clearAllMappings()
{
    mappings.clear();
    rebuildAtomicTable();
    saveToState();
    notify();
}

void MidiLearn::saveToState()
{
    auto& root = parameters.state;
    // The old child is replaced whole, so the state holds exactly the current list.
    root.removeChild (root.getChildWithName (MidiLearn::stateTag), nullptr);

    juce::ValueTree tree { MidiLearn::stateTag };
    for (const auto& m : mappings)
    {
        juce::ValueTree map { mapTag };
        map.setProperty (ccAttribute, m.cc, nullptr);
        map.setProperty (chAttribute, m.ch, nullptr);
        map.setProperty (paramAttribute, m.param, nullptr);
        tree.appendChild (map, nullptr);
    }
    root.appendChild (tree, nullptr);
}

void MidiLearn::restoreFromState()
{
    mappings.clear();
    // Glides are dropped so they cannot pull the restored values toward old targets.
    glideList.clear();

    for (const auto& child : parameters.state.getChildWithName (MidiLearn::stateTag))
    {
        const int cc = child.getProperty (ccAttribute, -1);
        const int ch = child.getProperty (chAttribute, -1);
        const juce::String param = child.getProperty (paramAttribute, juce::String());
        // The unsigned cast rejects a missing property (-1) along with values of 128 and up;
        // mappings naming unknown parameters are skipped.
        if ((unsigned int) cc < 128u && ch >= 1 && ch <= 16 && parameters.getParameter (param) != nullptr)
            mappings.push_back ({ cc, ch, param });
    }
    rebuildAtomicTable();
    notify();
}

void MidiLearn::rebuildAtomicTable()
{
    // Cleared first so removed mappings stop resolving; during the rebuild the audio thread can
    // briefly see null and skip those messages.
    for (auto& entry : table)
        entry.store (nullptr, std::memory_order_release);

    for (const auto& m : mappings)
        if (m.ch >= 1 && m.ch <= 16 && m.cc >= 0 && m.cc < 128)
            if (auto* param = parameters.getParameter (m.param))
                table[(size_t) ((m.ch - 1) * 128 + m.cc)].store (param, std::memory_order_release);
    // The mapping count drives the timer pace, so listening is recomputed after every rebuild.
    updateListening();
}

void MidiLearn::notify()
{
    if (onChange)
        onChange();
}

} // namespace kelderwick::hw
