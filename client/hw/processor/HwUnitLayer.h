#pragma once

#include <client/hw/core/HwUnitTable.h>

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace kelderwick::hw
{

// Applies the deviations of the selected hardware unit that act on the finished signal: a small
// static gain and the low-frequency roll-off of the output coupling.
class UnitLayer
{
public:
    explicit UnitLayer (const unit::Table& table);

    void prepare (double sampleRate);
    void reset() noexcept;

    // In place; either channel may be null.
    void process (float* left, float* right, int numSamples) noexcept;

    // Both channels from double precision to float: the same bits as rounding them to float and
    // calling process, in one pass.
    void processFrom (const double* inLeft, const double* inRight, float* left, float* right,
                      int numSamples) noexcept;

    // values[row][unit] of an entry, the entry's identity for a unit other than 1 to 3, and 0 for
    // an index outside the table.
    double value (int entry, int row) const noexcept;

    void setReference (bool on) noexcept { reference.store (on); }
    bool isReference() const noexcept { return reference.load(); }

    const unit::Table& getTable() const noexcept { return *table; }
    double getLeftGain() const noexcept { return leftGain; }
    double getRightGain() const noexcept { return rightGain; }
    double getLeftCornerHz() const noexcept { return leftCornerHz; }
    double getRightCornerHz() const noexcept { return rightCornerHz; }
    bool isCouplingOn() const noexcept { return couplingOn; }

    // Nothing changes these after construction; they exist for other units and for tests.
    int unit = 1;
    bool common = false;

private:
    int rowFor (bool left) const noexcept { return common ? 0 : (left ? 1 : 2); }
    // A first-order section run with its coefficients and state in registers; the arithmetic is
    // that of juce::dsp::IIR::Filter for first-order coefficients.
    struct FirstOrder
    {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0;
        double state = 0.0;
    };

    static FirstOrder sectionOf (const juce::dsp::IIR::Filter<double>& filter) noexcept;
    void processChannel (float* samples, int n, FirstOrder& section, double gain) noexcept;
    void processPair (float* left, float* right, int n) noexcept;
    template <typename Sample>
    void processPair (const Sample* inLeft, const Sample* inRight, float* left, float* right, int n) noexcept;

    const unit::Table* table;
    std::atomic<bool> reference { false };
    int gainEntry = -1;
    int couplingEntry = -1;
    double leftGain = 1.0, rightGain = 1.0;
    double leftCornerHz = 0.0, rightCornerHz = 0.0;
    juce::dsp::IIR::Filter<double> leftFilter, rightFilter;
    FirstOrder leftSection, rightSection;
    bool couplingOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitLayer)
};

} // namespace kelderwick::hw
