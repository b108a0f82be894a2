// The tail the limiter reports, as a host uses it: after the material ends, the host keeps
// processing silence for the reported tail and then stops.

#include <client/hw/processor/HwProcessor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace
{
struct Setting
{
    const char* id;
    float value;
};

enum class Material
{
    noise,    // broadband, half scale
    lowSine,  // 40 Hz near full scale, stopped mid-cycle: the most left in the high-passes
    fullStep, // full scale held, then silence
};

float sampleOf (Material material, int n, double rate, std::minstd_rand& random)
{
    switch (material)
    {
        case Material::noise:
            return std::uniform_real_distribution<float> (-0.5f, 0.5f) (random);
        case Material::lowSine:
            return 0.9f * (float) std::sin (2.0 * std::numbers::pi * 40.0 * n / rate);
        case Material::fullStep:
            return 1.0f;
    }
    return 0.0f;
}

constexpr float minus120Dbfs = 1.0e-6f;
} // namespace

// Every rate, tabled or derived, through one processor as a host re-prepares it; the settings that
// leave the most behind: the dry path at full output, and the wet path at full output.
TEST (TamberloTail, AHostRenderingTheReportedTailHearsEverythingAboveMinus120Dbfs)
{
    struct Case
    {
        Material material;
        std::vector<Setting> settings;
    };
    const Case cases[] = {
        { Material::noise, {} },
        { Material::noise, { { "threshold", 10.0f }, { "timeConstant", 6.0f } } },
        { Material::lowSine, {} },
        { Material::lowSine, { { "mix", 0.0f }, { "output", 20.0f } } },
        { Material::fullStep, { { "output", 20.0f } } },
    };
    constexpr int block = 512;

    for (const auto& c : cases)
    {
        std::unique_ptr<kelderwick::hw::Processor> processor (
            static_cast<kelderwick::hw::Processor*> (createPluginFilter()));
        for (const auto& [id, value] : c.settings)
        {
            auto* parameter = processor->getParameterState().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 32000.0 })
        {
            SCOPED_TRACE (testing::Message()
                          << "material " << (int) c.material << ", case " << (&c - cases) << ", " << rate << " Hz");
            processor->prepareToPlay (rate, block);
            const auto tailSeconds = processor->getTailLengthSeconds();
            // At least the kernel (about 93 ms) and the latency.
            EXPECT_GT (tailSeconds, 0.093 + 64.0 / rate);

            const int materialLength = (int) (rate / 2);
            const int tailEnd = materialLength + (int) std::ceil (tailSeconds * rate);
            const int length = tailEnd + (int) (2 * rate);
            std::minstd_rand random (7);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            float loudestAfterTail = 0.0f;
            int lastAudible = -1;
            for (int start = 0; start < length; start += block)
            {
                for (int i = 0; i < block; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (
                            ch, i, start + i < materialLength ? sampleOf (c.material, start + i, rate, random) : 0.0f);
                processor->processBlock (buffer, midi);
                for (int i = 0; i < block; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const float level = std::fabs (buffer.getSample (ch, i));
                        if (level > minus120Dbfs)
                            lastAudible = start + i;
                        if (start + i >= tailEnd)
                            loudestAfterTail = std::max (loudestAfterTail, level);
                    }
            }
            EXPECT_LT (loudestAfterTail, minus120Dbfs)
                << "last sample above -120 dBFS " << (lastAudible - materialLength) / rate
                << " s after the material, tail " << tailSeconds << " s";
        }
    }
}
