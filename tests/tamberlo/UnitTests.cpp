/*
 * Checks the limiter's unit description against fixed values: product names, parameter ids in
 * order, the single preset, the face's bindings and displays, then value texts, case-sensitive
 * lookup of embedded files and the processor the plug-in entry function builds.
 */
#include <client/hw/core/HwValueText.h>
#include <client/hw/processor/HwProcessor.h>
#include <units/tamberlo/TamberloUnit.h>

#include <gtest/gtest.h>

TEST (TamberloUnit, DescribesTheLimiter)
{
    const auto unit = tamberlo::makeUnit();
    EXPECT_EQ (unit.product.fullName, "KW-T7 Tube Bus Limiter");
    EXPECT_EQ (unit.product.codeName, "Tamberlo");
    EXPECT_EQ (unit.product.badges, juce::StringArray ("KW-770"));

    juce::StringArray ids;
    for (const auto& p : unit.params)
        ids.add (p.id);
    // The order is checked as well as the set, because ValueTexts picks parameters by index:
    // positions 0, 2 and 5 must stay inputGain, timeConstant and scFilter.
    EXPECT_EQ (ids, juce::StringArray (
                        { "inputGain", "threshold", "timeConstant", "mix", "output", "scFilter", "dcThreshold" }));
    EXPECT_EQ (unit.presets.size(), 1u);
    EXPECT_EQ (unit.presets[0].name, "Init");
    EXPECT_EQ (unit.face.bindings.at ("power").param, "bypass");
    EXPECT_TRUE (unit.face.bindings.at ("power").invert);
    EXPECT_EQ (unit.face.bindings.at ("meter").param, "gr");
    EXPECT_EQ (unit.face.displays.size(), 4u);
    EXPECT_TRUE (unit.face.layoutJson.isNotEmpty());
    EXPECT_TRUE (unit.face.themeJson.isNotEmpty());
}

TEST (TamberloUnit, ValueTexts)
{
    const auto unit = tamberlo::makeUnit();
    const auto& sc = unit.params[5];
    EXPECT_EQ (kelderwick::hw::formatValue (sc, 0.0f), "OFF");
    EXPECT_EQ (kelderwick::hw::formatValue (sc, 1.0f), "1 Hz");
    // The third parameter's text is one more than its value: 0 reads "1" and 5 reads "6".
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (kelderwick::hw::formatValue (unit.params[2], (float) i), juce::String (i + 1));
    EXPECT_EQ (kelderwick::hw::formatValue (unit.params[0], -6.0f), "-6.0 dB");
}

TEST (TamberloUnit, EmbeddedFilesAreFoundByTheirExactNames)
{
    int size = -1;
    EXPECT_NE (tamberlo::data ("controls.json", size), nullptr);
    EXPECT_GT (size, 0);
    // A miss returns null and also resets size to 0, overwriting the positive size left by the
    // call above.
    EXPECT_EQ (tamberlo::data ("Controls.json", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_FALSE (tamberlo::image ("DMSans-Bold.ttf").isValid());
    EXPECT_FALSE (tamberlo::image ("controls.json").isValid());
}

TEST (TamberloUnit, PluginEntryBuildsTheProcessor)
{
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    EXPECT_EQ (plugin->getName(), "KW-T7 Tube Bus Limiter");
    // One more than the seven ids listed in unit.params.
    EXPECT_EQ (plugin->getParameters().size(), 8);
    // Reported right after construction, before any prepareToPlay; QualityTests expects the same
    // 64 in Standard quality.
    EXPECT_EQ (plugin->getLatencySamples(), 64);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getNumPrograms(), 1);
    EXPECT_EQ (plugin->getProgramName (0), "Init");
}
