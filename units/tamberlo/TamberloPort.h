#pragma once

#include <client/hw/core/HwPort.h>
#include <client/hw/processor/HwUnitLayer.h>
#include <greylag/GreylagEngine.h>

#include <array>
#include <memory>
#include <vector>

namespace tamberlo
{

// The limiter's port: float blocks in pieces through the double-precision engine, the seven
// controls mapped to engine coefficients with this unit's deviations, then the unit layer.
class TamberloPort : public kelderwick::hw::Port
{
public:
    TamberloPort();

    void prepare (double sampleRate, int maxBlockSize) override;
    void reconfigure (double sampleRate, int maxBlockSize) override;
    void apply (const float* values) override;
    void process (float* left, float* right, int numSamples) override;
    void stop() override;
    float gainReductionDb() const override { return gainReduction; }
    int latencySamples() const override { return engine->latencySamples(); }
    void setQuality (kelderwick::hw::Quality quality) override;
    void setReference (bool on) override { unitLayer.setReference (on); }
    bool isReference() const override { return unitLayer.isReference(); }
    int tailSamples() const override;

    const greylag::Params& getParams() const noexcept { return *params; }
    const kelderwick::hw::UnitLayer& getUnitLayer() const noexcept { return unitLayer; }

private:
    void setRestState (double rate) noexcept;
    void resizeBuffers (int size);
    double adjusted (double value, int entry, double scale) const noexcept;

    std::unique_ptr<greylag::Engine> engine;
    std::unique_ptr<greylag::Params> params;
    std::vector<double> leftIn, rightIn, leftOut, rightOut;
    std::vector<double> gainTrace;
    double sampleRate = 48000.0;
    // The control values last turned into coefficients, at that rate; the coefficients are only
    // worked out again when one of them changes.
    std::array<double, 7> appliedControls {};
    double appliedRate = 0.0;
    bool appliedValid = false;
    float gainReduction = 0.0f;
    kelderwick::hw::UnitLayer unitLayer;
    // The high-passes' ring-down for the tail, with the rate and coupling it was worked out for.
    mutable int fallSamples = 0;
    mutable double fallRate = 0.0;
    mutable bool fallCoupled = false;
};

} // namespace tamberlo
