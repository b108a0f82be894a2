// The limiter's exact output at constant settings, pinned by a hash of its bits. Work that must
// not change the sound (speed, smoothing of moving controls, the bypass path) has to keep these.
// A deliberate change of the sound updates the table, with the reason in its commit.

#include <client/hw/processor/HwProcessor.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
struct Setting
{
    const char* id;
    float value;
};

struct GoldenCase
{
    const char* name;
    double rateHz;
    std::vector<Setting> settings;
    std::uint64_t hash;
};

// Two tones in each channel, rising from -30 dBFS to above full scale and falling back, with a
// burst of noise at the top: the gain computer attacks, holds and releases.
juce::AudioBuffer<float> programme (double rate, int length)
{
    juce::AudioBuffer<float> signal (2, length);
    std::uint32_t noise = 0x6b77u;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double rise = std::min (t / (0.4 * length / rate), 1.0);
        const double fall = std::min ((length - i) / (0.3 * length), 1.0);
        const double level = std::pow (10.0, (-30.0 + 33.0 * std::min (rise, fall)) / 20.0);
        noise = noise * 1664525u + 1013904223u;
        const double burst = std::abs (t - 0.5 * length / rate) < 0.1 ? (noise >> 8) / 16777216.0 - 0.5 : 0.0;
        const double low = std::sin (2.0 * std::numbers::pi * 110.0 * t);
        const double high = std::sin (2.0 * std::numbers::pi * 1733.0 * t);
        signal.setSample (0, i, (float) (level * (0.6 * low + 0.3 * high) + 0.4 * burst));
        signal.setSample (1, i, (float) (level * (0.5 * low - 0.4 * high) - 0.3 * burst));
    }
    return signal;
}

// FNV-1a over every output sample's bits, left and right in turn.
std::uint64_t hashOf (const juce::AudioBuffer<float>& out)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < out.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto bits = std::bit_cast<std::uint32_t> (out.getSample (ch, i));
            for (int b = 0; b < 4; ++b, bits >>= 8)
                h = (h ^ (bits & 0xffu)) * 0x100000001b3ull;
        }
    return h;
}

std::uint64_t render (const GoldenCase& c, double seconds)
{
    std::unique_ptr<kelderwick::hw::Processor> processor (
        static_cast<kelderwick::hw::Processor*> (createPluginFilter()));
    for (const auto& s : c.settings)
    {
        auto* p = processor->getParameterState().getParameter (s.id);
        p->setValueNotifyingHost (p->convertTo0to1 (s.value));
    }

    constexpr int block = 512;
    processor->prepareToPlay (c.rateHz, block);
    auto signal = programme (c.rateHz, (int) (seconds * c.rateHz));
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += block)
    {
        const int n = std::min (block, signal.getNumSamples() - start);
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, n);
        processor->processBlock (view, midi);
    }
    return hashOf (signal);
}
} // namespace

// Every time constant, the sidechain filter off and on, mix below 100 %, the other controls away
// from their defaults, at the tabled rates and at one whose kernel is derived (64 kHz).
TEST (GoldenOutput, ConstantSettingsGiveTheSameBitsAsBefore)
{
    const GoldenCase cases[] = {
        { "time constant 1, defaults", 48000.0, { { "threshold", 6.0f } }, 0x32d1ac0e32751254ull },
        { "time constant 2, sidechain filter",
          48000.0,
          { { "timeConstant", 1.0f }, { "threshold", 8.0f }, { "scFilter", 120.0f } },
          0x450eb8b5136ff6edull },
        { "time constant 3, mix 60 %",
          48000.0,
          { { "timeConstant", 2.0f }, { "threshold", 7.0f }, { "mix", 60.0f } },
          0x51e4fc9e163aa7deull },
        { "time constant 4, hot input, sidechain filter",
          48000.0,
          { { "timeConstant", 3.0f }, { "inputGain", 6.0f }, { "threshold", 5.0f }, { "scFilter", 400.0f } },
          0x33d84dcb9b99f06aull },
        { "time constant 5, output and DC threshold",
          48000.0,
          { { "timeConstant", 4.0f }, { "threshold", 9.0f }, { "output", -3.5f }, { "dcThreshold", 20.0f } },
          0x761b5060a91901afull },
        { "time constant 6, mix 35 %, sidechain filter",
          48000.0,
          { { "timeConstant", 5.0f }, { "threshold", 10.0f }, { "mix", 35.0f }, { "scFilter", 80.0f } },
          0x3be6b270b4cb53eaull },
        { "44.1 kHz",
          44100.0,
          { { "timeConstant", 4.0f }, { "threshold", 8.0f }, { "mix", 80.0f } },
          0x0eba52a2a0804a2bull },
        { "44.1 kHz, sidechain filter",
          44100.0,
          { { "threshold", 6.0f }, { "scFilter", 250.0f } },
          0x973d0eebe1fd8894ull },
        { "64 kHz, derived kernel",
          64000.0,
          { { "timeConstant", 1.0f }, { "threshold", 7.0f }, { "mix", 70.0f } },
          0x2f84784178bda62bull },
        { "96 kHz",
          96000.0,
          { { "timeConstant", 5.0f }, { "threshold", 9.0f }, { "scFilter", 150.0f } },
          0x42d97cc43b11185aull },
        { "384 kHz",
          384000.0,
          { { "timeConstant", 2.0f }, { "threshold", 8.0f }, { "mix", 90.0f } },
          0xf9bf5d35b335e055ull },
    };

    for (const auto& c : cases)
        EXPECT_EQ (render (c, 2.0), c.hash) << c.name << " at " << c.rateHz << " Hz";
}
