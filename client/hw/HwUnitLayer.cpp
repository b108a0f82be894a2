/*
 * Applies a measured hardware unit's deviations to a signal, using two entries of a unit::Table: a
 * static gain in dB and a low-frequency coupling corner, each per channel row. prepare turns these
 * into linear gains and first-order high-pass filters, and process applies them in place, doing
 * nothing in reference mode. Missing entries leave unity gain and no filtering.
 */
#include "HwUnitLayer.h"

#include <cmath>
#include <cstring>

namespace kelderwick::hw
{
namespace
{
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
    // An index of -1, from a key that was not found, reads as 0.
    if (entry < 0 || entry >= table->count)
        return 0.0;
    return unit::valueOf (table->entries[entry], row, unit);
}

void UnitLayer::prepare (double sampleRate)
{
    using Coefficients = juce::dsp::IIR::Coefficients<double>;

    // Decibels become a linear factor, so -0.5 dB gives 10^(-0.025), about 0.944. Without a gain
    // entry the factor is 1.
    leftGain = gainEntry >= 0 ? std::pow (10.0, value (gainEntry, rowFor (true)) / 20.0) : 1.0;
    rightGain = gainEntry >= 0 ? std::pow (10.0, value (gainEntry, rowFor (false)) / 20.0) : 1.0;
    leftCornerHz = couplingEntry >= 0 ? value (couplingEntry, rowFor (true)) : 0.0;
    rightCornerHz = couplingEntry >= 0 ? value (couplingEntry, rowFor (false)) : 0.0;

    // Coefficients are built only for a positive corner and a known rate. Otherwise the old ones
    // remain, but couplingOn below stays false.
    if (sampleRate > 0.0 && leftCornerHz > 0.0)
        leftFilter.coefficients = Coefficients::makeFirstOrderHighPass (sampleRate, leftCornerHz);
    if (sampleRate > 0.0 && rightCornerHz > 0.0)
        rightFilter.coefficients = Coefficients::makeFirstOrderHighPass (sampleRate, rightCornerHz);

    // Filtering runs only when both corners are positive, so one channel with a zero corner turns
    // it off for both.
    couplingOn = couplingEntry >= 0 && leftCornerHz > 0.0 && rightCornerHz > 0.0 && sampleRate > 0.0;
    reset();
}

void UnitLayer::reset() noexcept
{
    leftFilter.reset();
    rightFilter.reset();
}

void UnitLayer::process (float* left, float* right, int numSamples) noexcept
{
    if (isReference())
        return;

    if (left != nullptr)
        processChannel (left, numSamples, leftFilter, leftGain);
    if (right != nullptr)
        processChannel (right, numSamples, rightFilter, rightGain);
}

void UnitLayer::processChannel (float* samples, int n, juce::dsp::IIR::Filter<double>& filter, double gain) noexcept
{
    if (couplingOn)
    {
        // Filtering and gain run in double precision, and the result is rounded back to float once
        // per sample.
        for (int i = 0; i < n; ++i)
            samples[i] = (float) (filter.processSample ((double) samples[i]) * gain);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            samples[i] = (float) ((double) samples[i] * gain);
    }
}

} // namespace kelderwick::hw
