/*
 * Applies the selected unit's static gain and output-coupling high-pass to finished audio. prepare
 * reads both table entries for the unit's rows, turns the gain from decibels into a linear factor,
 * designs a first-order JUCE high-pass per channel and copies its coefficients into a FirstOrder
 * section. process and processFrom then run those sections, either both channels together in a
 * two-lane vector or one channel at a time, and keep each channel's state between blocks.
 */
#include "HwUnitLayer.h"

#include <cmath>
#include <cstring>

namespace kelderwick::hw
{
namespace
{
    // Linear search by exact key, returning -1 when the key is absent; prepare then uses unity
    // gain or no coupling filter.
    int findEntry (const unit::Table& table, const char* key) noexcept
    {
        for (int i = 0; i < table.count; ++i)
            if (std::strcmp (table.entries[i].key, key) == 0)
                return i;
        return -1;
    }
} // namespace

UnitLayer::UnitLayer (const unit::Table& t)
    : table (&t), gainEntry (findEntry (t, "static.gain")), couplingEntry (findEntry (t, "static.lf"))
{
}

double UnitLayer::value (int entry, int row) const noexcept
{
    if (entry < 0 || entry >= table->count)
        return 0.0;
    return unit::valueOf (table->entries[entry], row, unit);
}

void UnitLayer::prepare (double sampleRate)
{
    using Coefficients = juce::dsp::IIR::Coefficients<double>;

    // Converts decibels to linear, so 0.5 dB gives 10^(0.5 / 20), about 1.059. rowFor picks row 0
    // for both channels when common is set, and otherwise rows 1 and 2.
    leftGain = gainEntry >= 0 ? std::pow (10.0, value (gainEntry, rowFor (true)) / 20.0) : 1.0;
    rightGain = gainEntry >= 0 ? std::pow (10.0, value (gainEntry, rowFor (false)) / 20.0) : 1.0;
    leftCornerHz = couplingEntry >= 0 ? value (couplingEntry, rowFor (true)) : 0.0;
    rightCornerHz = couplingEntry >= 0 ? value (couplingEntry, rowFor (false)) : 0.0;

    if (sampleRate > 0.0 && leftCornerHz > 0.0)
        leftFilter.coefficients = Coefficients::makeFirstOrderHighPass (sampleRate, leftCornerHz);
    if (sampleRate > 0.0 && rightCornerHz > 0.0)
        rightFilter.coefficients = Coefficients::makeFirstOrderHighPass (sampleRate, rightCornerHz);

    // Coupling needs both corners positive; otherwise the sections are left as they are and only
    // the gain is applied.
    couplingOn = couplingEntry >= 0 && leftCornerHz > 0.0 && rightCornerHz > 0.0 && sampleRate > 0.0;
    if (couplingOn)
    {
        leftSection = sectionOf (leftFilter);
        rightSection = sectionOf (rightFilter);
    }
    // Clears all filter state so that a new rate or unit starts from rest.
    reset();
}

UnitLayer::FirstOrder UnitLayer::sectionOf (const juce::dsp::IIR::Filter<double>& filter) noexcept
{
    const double* c = filter.coefficients->getRawCoefficients(); // b0, b1, a1, normalised
    return { c[0], c[1], c[2], 0.0 };
}

void UnitLayer::reset() noexcept
{
    leftFilter.reset();
    rightFilter.reset();
    leftSection.state = 0.0;
    rightSection.state = 0.0;
}

void UnitLayer::process (float* left, float* right, int numSamples) noexcept
{
    // Reference mode leaves the buffers exactly as given.
    if (isReference())
        return;

    if (left != nullptr && right != nullptr && couplingOn)
    {
        processPair (left, right, numSamples);
        return;
    }
    if (left != nullptr)
        processChannel (left, numSamples, leftSection, leftGain);
    if (right != nullptr)
        processChannel (right, numSamples, rightSection, rightGain);
}

void UnitLayer::processFrom (const double* inLeft, const double* inRight, float* left, float* right, int n) noexcept
{
    if (couplingOn && ! isReference())
    {
        processPair (inLeft, inRight, left, right, n);
        return;
    }
    // Without coupling, or in reference mode, this converts and then defers to process, which
    // applies the gain or returns untouched.
    for (int i = 0; i < n; ++i)
    {
        left[i] = (float) inLeft[i];
        right[i] = (float) inRight[i];
    }
    process (left, right, n);
}

void UnitLayer::processPair (float* left, float* right, int n) noexcept
{
    // In place: the float template reads and writes the same buffers, and reads each sample before
    // writing it.
    processPair (left, right, left, right, n);
}

// Both channels in the lanes of one register; lane by lane the arithmetic is the scalar one.
template <typename Sample>
void UnitLayer::processPair (const Sample* inLeft, const Sample* inRight, float* left, float* right, int n) noexcept
{
    typedef double Double2 __attribute__ ((vector_size (16)));
    const auto& l = leftSection;
    const auto& r = rightSection;
    const Double2 b0 { l.b0, r.b0 }, b1 { l.b1, r.b1 }, a1 { l.a1, r.a1 }, gain { leftGain, rightGain };
    Double2 state { l.state, r.state };
    for (int i = 0; i < n; ++i)
    {
        // Rounded to float first whatever the input's precision.
        const Double2 x { (double) (float) inLeft[i], (double) (float) inRight[i] };
        // Uses the same recurrence as processChannel, y = b0·x + s and then s = b1·x − a1·y, with
        // left in lane 0 and right in lane 1.
        const Double2 y = b0 * x + state;
        state = b1 * x - a1 * y;
        const Double2 out = y * gain;
        left[i] = (float) out[0];
        right[i] = (float) out[1];
    }
    // Stored back so that the next block continues the filter without a jump.
    leftSection.state = state[0];
    rightSection.state = state[1];
}

void UnitLayer::processChannel (float* samples, int n, FirstOrder& section, double gain) noexcept
{
    if (couplingOn)
    {
        const double b0 = section.b0, b1 = section.b1, a1 = section.a1;
        double state = section.state;
        for (int i = 0; i < n; ++i)
        {
            const double x = samples[i];
            const double y = b0 * x + state;
            state = b1 * x - a1 * y;
            samples[i] = (float) (y * gain);
        }
        section.state = state;
    }
    else
    {
        // Without coupling the gain is applied alone: multiplied in double and rounded once to
        // float.
        for (int i = 0; i < n; ++i)
            samples[i] = (float) ((double) samples[i] * gain);
    }
}

} // namespace kelderwick::hw
