#include "TamberloPort.h"

#include "TamberloUnitTable.h"

#include <client/hw/core/HwNoDenormals.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tamberlo
{
namespace
{
    // Positions in the control list the framework hands to apply.
    enum Control
    {
        inputGain = 0,
        threshold = 1,
        timeConstant = 2,
        mix = 3,
        output = 4,
        scFilter = 5,
        dcThreshold = 6,
    };

    // A moved control's gains and blends glide over this long: no click, and still quick to follow.
    constexpr double controlGlideMs = 20.0;

    // Rows of the unit table that act on controls.
    constexpr int thresholdEntry = 0;
    constexpr int dcThresholdEntry = 1;
    constexpr int sidechainEntry = 2;

    // One NaN or infinite sample would poison the engine's envelopes and filter memories until
    // the next reset, so such samples enter as silence. Tested on the exponent bits and masked,
    // not branched on: the loop stays vectorised and costs the same on any material.
    void toEngine (const float* in, double* out, int n) noexcept
    {
        constexpr std::uint32_t exponent = 0x7f800000u;
        for (int i = 0; i < n; ++i)
        {
            const auto bits = std::bit_cast<std::uint32_t> (in[i]);
            const std::uint32_t keep = (bits & exponent) != exponent ? ~0u : 0u;
            out[i] = (double) std::bit_cast<float> (bits & keep);
        }
    }
} // namespace

TamberloPort::TamberloPort()
    : engine (std::make_unique<greylag::Engine>()),
      params (std::make_unique<greylag::Params>()),
      unitLayer (kelderwick::unit::tables::Tamberlo::table)
{
    engine->setGlideMs (controlGlideMs);
}

void TamberloPort::resizeBuffers (int size)
{
    const auto n = (size_t) std::max (1, size);
    for (auto* buffer : { &leftIn, &rightIn, &leftOut, &rightOut })
        buffer->assign (n, 0.0);
    gainTrace.assign (n, 1.0);
}

void TamberloPort::prepare (double rate, int maxBlockSize)
{
    sampleRate = rate;
    appliedValid = false;
    engine->prepare (rate);
    resizeBuffers (maxBlockSize);
    unitLayer.prepare (rate);
}

void TamberloPort::reconfigure (double rate, int maxBlockSize)
{
    sampleRate = rate;
    engine->prepare (rate);
    setRestState (rate);
    if (maxBlockSize > (int) gainTrace.size())
        resizeBuffers (maxBlockSize);
    unitLayer.prepare (rate);
}

void TamberloPort::setQuality (kelderwick::hw::Quality quality)
{
    engine->setQuality (quality == kelderwick::hw::Quality::high ? greylag::Quality::high : greylag::Quality::standard);
}

void TamberloPort::stop()
{
    engine->clearState();
    setRestState (engine->getSampleRate());
    unitLayer.reset();
}

// Until the next apply replaces it: a gentle, slow setting at the current rate.
void TamberloPort::setRestState (double rate) noexcept
{
    appliedValid = false;
    params->thresholdLevel = 0.1f;
    params->attack = (float) std::exp (-1.0 / ((double) 0.0004f * rate));
    params->release = (float) std::exp (-1.0 / (2.0 * rate));
    const double k = std::tan (100.0 * std::numbers::pi / rate);
    params->detectorCoefficient = (float) ((k - 1.0) / (k + 1.0));
    params->twoStage = false;
}

// Moves a control by this unit's deviation: an offset or a factor on the given scale, kept
// within the control's travel. A deviation equal to the identity leaves the control alone.
double TamberloPort::adjusted (double value, int entry, double scale) const noexcept
{
    const auto& table = unitLayer.getTable();
    if (entry >= table.count)
        return value;

    const auto& row = table.entries[entry];
    const double deviation = unitLayer.value (entry, 0);
    if (deviation == kelderwick::unit::identityFor (row.mode))
        return value;

    double x = value * scale;
    x = row.mode == 0 ? x * deviation : x + deviation;
    x = std::min (x, scale);
    if (x < 0.0)
        x = 0.0;
    return x / scale;
}

void TamberloPort::apply (const float* values)
{
    double thresholdValue = values[threshold];
    double sidechainValue = values[scFilter];
    double dcValue = values[dcThreshold];

    if (! isReference())
    {
        thresholdValue = adjusted (thresholdValue, thresholdEntry, 20.0);
        sidechainValue = adjusted (sidechainValue, sidechainEntry, 1.0);
        dcValue = adjusted (dcValue, dcThresholdEntry, 1.0);
    }

    const std::array<double, 7> controls { values[inputGain], thresholdValue, values[output], sidechainValue,
                                           dcValue,           values[mix],    values[timeConstant] };
    if (appliedValid && controls == appliedControls && appliedRate == sampleRate)
        return;
    appliedControls = controls;
    appliedRate = sampleRate;
    appliedValid = true;

    auto& p = *params;
    p.active = true;
    p.setParam (greylag::paramId::inputGain, controls[0], sampleRate);
    p.setParam (greylag::paramId::threshold, controls[1], sampleRate);
    p.setParam (greylag::paramId::output, controls[2], sampleRate);
    p.setParam (greylag::paramId::sidechainFilter, controls[3], sampleRate);
    p.setParam (greylag::paramId::dcThreshold, controls[4], sampleRate);
    p.setParam (greylag::paramId::mix, controls[5], sampleRate);
    p.setParam (greylag::paramId::unused, 0.0, sampleRate);
    p.setParam (greylag::paramId::timeConstant, controls[6], sampleRate);
    p.setParam (greylag::paramId::on, 1.0, sampleRate);
    p.setParam (greylag::paramId::externalSidechain, 0.0, sampleRate);
}

// The kernel rings for its whole length after the latency, and what the high-passes behind it
// (the engine's DC blocker, the output coupling) still hold dies away at the slowest one's pole:
// from full scale, where a high-pass holds up to twice its input, until below -120 dBFS.
int TamberloPort::tailSamples() const
{
    // Asked every block: the ring-down is only worked out again when the rate or the coupling moved.
    const double rate = engine->getSampleRate();
    const bool coupled = unitLayer.isCouplingOn() && ! isReference();
    if (rate != fallRate || coupled != fallCoupled)
    {
        double slowestPole = engine->getDcCoefficient();
        if (coupled)
            for (double cornerHz : { unitLayer.getLeftCornerHz(), unitLayer.getRightCornerHz() })
                slowestPole = std::max (slowestPole, std::exp (-2.0 * std::numbers::pi * cornerHz / rate));
        const double fall = slowestPole > 0.0 && slowestPole < 1.0 ? std::log (2.0e6) / -std::log (slowestPole) : 0.0;
        fallSamples = (int) std::ceil (fall);
        fallRate = rate;
        fallCoupled = coupled;
    }
    return engine->getKernel().partitions * greylag::kBlockSamples + latencySamples() + fallSamples;
}

void TamberloPort::process (float* left, float* right, int numSamples)
{
    // This unit declares that it does not take mono; an unprepared port has no buffers.
    if (left == nullptr || right == nullptr || gainTrace.empty())
        return;

    // The probes and offline renders call the port directly; decaying envelopes and filter
    // memories must not slow any of them down with denormals.
    const kelderwick::hw::NoDenormals noDenormals;

    const int capacity = (int) gainTrace.size();
    for (int start = 0; start < numSamples; start += capacity)
    {
        const int n = std::min (capacity, numSamples - start);
        toEngine (left + start, leftIn.data(), n);
        toEngine (right + start, rightIn.data(), n);

        engine->gainTrace = { gainTrace.data(), 0, capacity };
        engine->process (leftIn.data(), rightIn.data(), leftOut.data(), rightOut.data(), n, *params, 1.0, 1.0, nullptr,
                         nullptr);
        engine->gainTrace = {};

        unitLayer.processFrom (leftOut.data(), rightOut.data(), left + start, right + start, n);

        const double lastGain = std::clamp (gainTrace[(size_t) n - 1], 1e-6, 1.0);
        gainReduction = (float) (20.0 * std::log10 (lastGain));
    }
}

} // namespace tamberlo
