/*
 * A fixed list of settings cases, a deterministic test programme and a 64-bit hash together pin
 * the engine's exact output. pinnedHash applies a case's settings over activeParams with threshold
 * 0.6 and builds left, right and sidechain programmes. It splits them in half and runs both halves
 * through the same engine in 100-sample calls, so the second half continues from the first half's
 * state. In the glide case it also sets a glide before processing and moves the threshold between
 * the halves. pinnedHash does not prepare the engine, so the caller supplies one prepared at the
 * case's rate.
 */
#pragma once

// Engine output at fixed settings, hashed bit for bit: what the engine does around its convolution
// (tube stage, gain computer, mix, DC blocker, glides) must keep these hashes with the reference
// convolution, whatever is done to make it faster.

#include "EngineHarness.h"

#include <bit>
#include <cstdint>
#include <functional>

namespace kwt7::test
{

struct PinnedCase
{
    const char* name;
    double rate;
    // Called on the base parameters, so a case changes only what it sets.
    std::function<void (greylag::Params&, double rate)> settings;
    // When true, the third programme is passed as the sidechain; the case's settings must also
    // turn the engine's externalSidechain on.
    bool externalSidechain = false;
    // Sets a 20 ms glide and moves the threshold to 0.9 between the two halves.
    bool glideMidway = false;
};

inline const std::vector<PinnedCase>& pinnedCases()
{
    using greylag::Params;
    namespace id = greylag::paramId;
    // A function-local static, built on first call and shared by reference afterwards.
    static const std::vector<PinnedCase> cases {
        { "tc1 44k1", 44100.0, [] (Params& p, double r) { p.setParam (id::timeConstant, 0.0, r); } },
        { "tc2 48k", 48000.0, [] (Params& p, double r) { p.setParam (id::timeConstant, 0.2, r); } },
        { "tc3 96k", 96000.0, [] (Params& p, double r) { p.setParam (id::timeConstant, 0.4, r); } },
        { "tc4 64k", 64000.0, [] (Params& p, double r) { p.setParam (id::timeConstant, 0.6, r); } },
        { "tc5 48k", 48000.0, [] (Params& p, double r) { p.setParam (id::timeConstant, 0.8, r); } },
        { "tc6 384k", 384000.0, [] (Params& p, double r) { p.setParam (id::timeConstant, 1.0, r); } },
        { "sidechain filter", 48000.0,
          [] (Params& p, double r)
          {
              p.setParam (id::sidechainFilter, 0.12, r);
              p.setParam (id::dcThreshold, 0.2, r);
          } },
        { "mix and output", 44100.0,
          [] (Params& p, double r)
          {
              p.setParam (id::mix, 0.63, r);
              p.setParam (id::output, 0.71, r);
          } },
        { "external sidechain", 96000.0, [] (Params& p, double r) { p.setParam (id::externalSidechain, 1.0, r); },
          true },
        { "fixed gains", 48000.0, [] (Params& p, double) { p.active = false; } },
        { "off", 48000.0, [] (Params& p, double r) { p.setParam (id::on, 0.0, r); } },
        { "glide", 48000.0, [] (Params& p, double r) { p.setParam (id::timeConstant, 0.4, r); }, false, true },
    };
    return cases;
}

// Two tones rising past full scale with a burst of noise, 0.3 s.
inline Signal pinnedProgramme (double rate, int channel)
{
    // For example, 0.3 s at 48 kHz is 14400 samples.
    const int length = (int) (0.3 * rate);
    Signal s ((size_t) length);
    // Each channel gets its own seed, so the three programmes carry different noise.
    std::uint32_t noise = 0x51u + (std::uint32_t) channel;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // The level rises from -24 dB to +6 dB (about 2.0, past full scale) over the first half,
        // then holds.
        const double level = std::pow (10.0, (-24.0 + 30.0 * std::min (2.0 * i / length, 1.0)) / 20.0);
        // A linear congruential step that wraps modulo 2^32.
        noise = noise * 1664525u + 1013904223u;
        // Within 30 ms of 0.15 s, the top 24 bits become noise in [-0.5, 0.5).
        const double burst = std::abs (t - 0.15) < 0.03 ? (noise >> 8) / 16777216.0 - 0.5 : 0.0;
        // The low tone is 110, 117 or 124 Hz by channel; the 1733 Hz tone is shared.
        s[(size_t) i] = level * (0.6 * std::sin (2.0 * std::numbers::pi * (110.0 + 7.0 * channel) * t)
                                 + 0.3 * std::sin (2.0 * std::numbers::pi * 1733.0 * t))
                        + 0.4 * burst;
    }
    return s;
}

// FNV-1a over the bits of every output sample and gain.
inline std::uint64_t pinnedHash (greylag::Engine& engine, const PinnedCase& c)
{
    auto params = activeParams (c.rate, 78.0 / 96.0, 0.6);
    c.settings (params, c.rate);
    const auto left = pinnedProgramme (c.rate, 0), right = pinnedProgramme (c.rate, 1);
    const auto sidechain = pinnedProgramme (c.rate, 2);

    // The glide is set before any processing, and only for the glide case.
    if (c.glideMidway)
        engine.setGlideMs (20.0);
    // With an odd length, the second half is one sample longer.
    const size_t half = left.size() / 2;
    const Signal firstL (left.begin(), left.begin() + (long) half), firstR (right.begin(), right.begin() + (long) half);
    const Signal restL (left.begin() + (long) half, left.end()), restR (right.begin() + (long) half, right.end());
    const Signal firstS (sidechain.begin(), sidechain.begin() + (long) half), restS (sidechain.begin() + (long) half, sidechain.end());

    const auto a = run (engine, params, firstL, firstR, 100, c.externalSidechain ? &firstS : nullptr);
    if (c.glideMidway)
        params.setParam (greylag::paramId::threshold, 0.9, c.rate);
    const auto b = run (engine, params, restL, restR, 100, c.externalSidechain ? &restS : nullptr);

    // The FNV-1a 64-bit offset basis; each byte is XORed in, least significant first, then
    // multiplied by the FNV prime.
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto add = [&h] (const Signal& s)
    {
        for (double v : s)
        {
            auto bits = std::bit_cast<std::uint64_t> (v);
            for (int byte = 0; byte < 8; ++byte, bits >>= 8)
                h = (h ^ (bits & 0xffu)) * 0x100000001b3ull;
        }
    };
    // The order a then b, and left, right, gain within each, is part of the hash; changing it
    // changes every pinned value.
    for (const auto* out : { &a, &b })
    {
        add (out->left);
        add (out->right);
        add (out->gain);
    }
    return h;
}

} // namespace kwt7::test
