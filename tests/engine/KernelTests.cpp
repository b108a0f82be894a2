/*
 * Kernel tests check the convolution kernels. Each tabled kernel is tested for its length, its
 * first tap, how early its energy arrives and its response table. Only the six tabled rates are
 * found by lookup. Kernels derived for other rates through deriveDesign and designKernel are
 * checked against their neighbouring tables. Gains come as natural logs and are converted to dB
 * before the response comparisons.
 */
#include <greylag/GreylagKernels.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace greylag;

namespace
{
double rateDb (double rateGainLog)
{
    // Converts a natural-log gain to dB: ln-gain 0.1151 × 20 / ln 10 ≈ 1.0 dB.
    return rateGainLog * 20.0 / std::numbers::ln10;
}

double energyShareWithin (const std::vector<double>& ir, int samples)
{
    // Returns the share of the response's total energy that falls in its first samples.
    double early = 0.0, total = 0.0;
    for (size_t i = 0; i < ir.size(); ++i)
    {
        total += ir[i] * ir[i];
        if ((int) i < samples)
            early += ir[i] * ir[i];
    }
    return early / total;
}

std::vector<double> derivedImpulse (double sampleRate, double& rateGainDb)
{
    // Designs the kernel for this rate, passes the design's rate gain out in dB, and returns the
    // kernel's time response.
    const auto design = deriveDesign (sampleRate);
    rateGainDb = rateDb (design.rateGainLog);
    auto spectra = std::make_unique<KernelSpectra>();
    auto scratch = std::make_unique<KernelDesignScratch>();
    designKernel (design, *spectra, *scratch, Transform128());
    return impulseResponse (spectra->set());
}
} // namespace

TEST (Kernels, EveryTabledKernelMeetsItsResponseTable)
{
    for (const auto& tabled : kTabledKernels)
    {
        SCOPED_TRACE (tabled.sampleRate);
        const auto kernel = tabledKernel (tabled.sampleRate);
        // An ASSERT failure ends the whole test, so no later kernels are checked.
        ASSERT_EQ (kernel.partitions, tabled.partitions);

        const auto ir = impulseResponse (kernel);
        const double seconds = (double) ir.size() / tabled.sampleRate;
        // Each kernel lasts about 93 ms whatever the rate: at 48 kHz that is about 4464 samples.
        EXPECT_NEAR (seconds, 0.093, 0.001);
        EXPECT_NEAR (ir[0], 1.0, 1e-6);
        // At least 99% of the energy arrives within 0.2 ms plus one sample: at 48 kHz, (int)9.6 +
        // 1 = 10 samples.
        EXPECT_GE (energyShareWithin (ir, (int) (0.0002 * tabled.sampleRate) + 1), 0.99);

        const double gainDb = rateDb (tabled.rateGainLog);
        // Adding the rate gain cancels it, so the response at kMidHz must be 0 dB.
        EXPECT_NEAR (magnitudeDb (ir, kMidHz, tabled.sampleRate) + gainDb, 0.0, 0.1);
        for (size_t i = 0; i < kResponseHz.size(); ++i)
            EXPECT_NEAR (magnitudeDb (ir, kResponseHz[i], tabled.sampleRate) + gainDb, tabled.responseDb[i], 0.5)
                << kResponseHz[i] << " Hz";
    }
}

TEST (Kernels, OnlyTheSixRatesHaveTabledKernels)
{
    EXPECT_NE (findTabled (44100.0), nullptr);
    // Lookup is by exact rate, so 44100.5 finds nothing.
    EXPECT_EQ (findTabled (44100.5), nullptr);
    // A rate with no table yields a kernel with zero partitions.
    EXPECT_EQ (tabledKernel (32000.0).partitions, 0);
}

// Rates without a tabled kernel get one shaped like their neighbours'.
TEST (Kernels, DerivedKernelsFollowTheNeighbouringTables)
{
    // lowEndLike sets the first four response points; below and above bound the rest.
    struct Case
    {
        double sampleRate;
        const TabledKernel& lowEndLike;
        const TabledKernel& below;
        const TabledKernel& above;
    };
    const Case cases[] = {
        { 22050.0, kKernel44100, kKernel44100, kKernel44100 },
        { 32000.0, kKernel44100, kKernel44100, kKernel44100 },
        { 64000.0, kKernel48000, kKernel48000, kKernel88200 },
        { 176400.0, kKernel192000, kKernel96000, kKernel192000 },
        { 352800.0, kKernel384000, kKernel192000, kKernel384000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        double gainDb = 0.0;
        const auto ir = derivedImpulse (c.sampleRate, gainDb);
        // The length tolerance is 0.002 here, against 0.001 for tabled kernels.
        EXPECT_NEAR ((double) ir.size() / c.sampleRate, 0.093, 0.002);
        EXPECT_NEAR (magnitudeDb (ir, kMidHz, c.sampleRate) + gainDb, 0.0, 0.1);

        // The first four response points must match the lowEndLike table within 0.5 dB.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (magnitudeDb (ir, kResponseHz[i], c.sampleRate) + gainDb, c.lowEndLike.responseDb[i], 0.5)
                << kResponseHz[i] << " Hz";

        for (size_t i = 4; i < kResponseHz.size(); ++i)
        {
            // Points above 0.45 of the rate are skipped: at 22050 Hz, anything above 9922.5 Hz.
            if (kResponseHz[i] > 0.45 * c.sampleRate)
                continue;
            // The derived response must lie between the two neighbouring tables, with 0.5 dB of
            // slack.
            const double lo = std::min (c.below.responseDb[i], c.above.responseDb[i]);
            const double hi = std::max (c.below.responseDb[i], c.above.responseDb[i]);
            const double db = magnitudeDb (ir, kResponseHz[i], c.sampleRate) + gainDb;
            EXPECT_GE (db, lo - 0.5) << kResponseHz[i] << " Hz";
            EXPECT_LE (db, hi + 0.5) << kResponseHz[i] << " Hz";
        }
    }
}
