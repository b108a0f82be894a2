/*
 * Tests program handling on a unit whose only parameter is level (0..10, default 5) and whose port
 * does nothing, so every result comes from the preset list. The tests check the program order
 * built from "Bank / Name" presets, stepping and wrapping through it, user tags, and out-of-range
 * indices.
 */
#include <client/hw/processor/HwProcessor.h>

#include <gtest/gtest.h>

using namespace kelderwick::hw;

namespace
{
// A port that does nothing, for a unit described only by its programs.
struct SilentPort : Port
{
    void prepare (double, int) override {}
    void reconfigure (double, int) override {}
    void apply (const float*) override {}
    void process (float*, float*, int) override {}
    void stop() override {}
    float gainReductionDb() const override { return 0.0f; }
    int latencySamples() const override { return 0; }
    void setReference (bool) override {}
    bool isReference() const override { return false; }
};

UnitSpec unitWithPresets (std::vector<Preset> presets)
{
    UnitSpec unit;
    unit.product.codeName = "Test";
    ParamSpec level;
    level.id = "level";
    level.name = "Level";
    level.minValue = 0.0f;
    level.maxValue = 10.0f;
    level.defaultValue = 5.0f;
    unit.params = { level };
    unit.presets = std::move (presets);
    unit.makePort = [] { return std::make_unique<SilentPort>(); };
    return unit;
}
} // namespace

TEST (Programs, StepThroughBanksAndWrap)
{
    Processor p (unitWithPresets ({ { "Init", {} },
                                    { "Mix / Glue", { { "level", 2.0f } } },
                                    { "Drums / Punch", { { "level", 9.0f } } },
                                    { "Mix / Air", { { "level", 1.0f }, { "level", 3.0f } } } }));
    // Mix / Air (3) is listed next to Mix / Glue, ahead of Drums / Punch (2).
    EXPECT_EQ (p.getProgramOrder(), (std::vector<int> { 0, 1, 3, 2 }));

    p.stepPreset (1);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    // The display name drops the bank prefix.
    EXPECT_EQ (p.presetDisplayName(), "Glue");
    p.stepPreset (1);
    EXPECT_EQ (p.getCurrentProgram(), 3);
    // Level 3 on a 0..10 range normalises to 0.3.
    EXPECT_FLOAT_EQ (p.getParameters()[0]->getValue(), 0.3f); // the last matching pair wins
    p.stepPreset (2);
    // Program 3 is third in the order, so two steps forward pass the end and land on Init.
    EXPECT_EQ (p.getCurrentProgram(), 0); // wraps forwards
    p.stepPreset (-1);
    EXPECT_EQ (p.getCurrentProgram(), 2); // and backwards
    EXPECT_EQ (p.presetDisplayName(), "Punch");

    p.applyPresetTag ("user:Mine");
    p.stepPreset (-1);
    EXPECT_EQ (p.getCurrentProgram(), 2); // from a user preset: the last entry
    EXPECT_EQ (p.presetDisplayName(), "Punch");

    // An index past the program count leaves the current program as it was.
    p.setCurrentProgram (9);
    EXPECT_EQ (p.getCurrentProgram(), 2);
    EXPECT_EQ (p.getProgramName (9), "Init");
    p.applyPresetTag ("program:99");
    // An out-of-range program tag falls back to program 0.
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (Programs, AUnitWithoutPresetsHasOneNamedInit)
{
    Processor p (unitWithPresets ({}));
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Init");
    EXPECT_EQ (p.presetDisplayName(), "Init");
    // With only one program, stepping stays on it.
    p.stepPreset (1); // nothing to step through
    EXPECT_EQ (p.getCurrentProgram(), 0);
}
