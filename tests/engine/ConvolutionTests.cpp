// The engine's partitioned convolution against the uniform one it replaced and against an exact
// convolution in double precision.

#include "EngineHarness.h"
#include "PinnedOutput.h"

#include <greylag/GreylagKernels.h>
#include <greylag/GreylagRealTransform.h>
#include <greylag/GreylagUniformConvolution.h>

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <map>
#include <string>

using namespace greylag;
using namespace kwt7::test;

namespace
{
// The list includes 64000 and 250000 Hz alongside the common rates. designAt handles any rate with
// no table entry through deriveDesign.
constexpr double kRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 64000.0, 250000.0 };

// Full-scale noise with a low and a high tone, the sum kept within full scale.
Signal noiseAndTones (double rate, int length, std::uint32_t seed)
{
    Signal s ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        // A 32-bit linear congruential step. The top 24 bits give noise in [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        const double noise = (seed >> 8) / 8388608.0 - 1.0;
        const double t = i / rate;
        // The weights 0.5 + 0.3 + 0.2 add up to 1, so the sum never leaves [-1, 1].
        s[(size_t) i] = 0.5 * noise + 0.3 * std::sin (2.0 * std::numbers::pi * 55.0 * t)
                        + 0.2 * std::sin (2.0 * std::numbers::pi * 3163.0 * t);
    }
    return s;
}

// Walks the length of a, so b must be at least as long.
double largestDifference (const Signal& a, const Signal& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max (d, std::fabs (a[i] - b[i]));
    return d;
}

KernelDesign designAt (double rate)
{
    const auto* tabled = findTabled (rate);
    // A rate found in the table uses its tabled design; any other rate has its design derived from
    // the rate.
    return tabled != nullptr ? designFor (*tabled) : deriveDesign (rate);
}
} // namespace

TEST (RealTransform, MatchesTheDiscreteTransformAndInvertsIt)
{
    const auto& transform = realTransform();
    for (int size : { 16, 128, 512, 1024, 2048 })
    {
        SCOPED_TRACE (size);
        // re and im hold size / 2 floats each. Bin 0's real part is in re[0] and the bin at size /
        // 2 is in im[0]. Every other bin sits at positionOfBin.
        std::vector<float> x ((size_t) size), back ((size_t) size), re ((size_t) size / 2), im ((size_t) size / 2);
        std::uint32_t seed = 17u + (std::uint32_t) size;
        for (auto& v : x)
        {
            seed = seed * 1664525u + 1013904223u;
            v = (float) ((seed >> 8) / 8388608.0 - 1.0);
        }

        transform.forward (x.data(), re.data(), im.data(), size);

        double worst = 0.0, scale = 0.0;
        for (int k = 0; k <= size / 2; ++k)
        {
            std::complex<double> exact;
            for (int n = 0; n < size; ++n)
                exact += (double) x[(size_t) n] * std::polar (1.0, 2.0 * std::numbers::pi * k * n / size);
            const auto at = (size_t) RealTransform::positionOfBin (k, size);
            const std::complex<double> got = k == 0 ? std::complex<double> (re[0], 0.0)
                                             : k == size / 2 ? std::complex<double> (im[0], 0.0)
                                                             : std::complex<double> (re[at], im[at]);
            worst = std::max (worst, std::abs (got - exact));
            scale = std::max (scale, std::abs (exact));
        }
        // The error is measured relative to the largest exact bin magnitude, not bin by bin.
        EXPECT_LT (worst / scale, 2e-6);

        // Run in two halves, each direction gives the whole transform's bits.
        std::vector<float> halvesRe ((size_t) size / 2), halvesIm ((size_t) size / 2);
        // The two part calls together must produce exactly the same bits as the whole call, not
        // just values within tolerance.
        transform.forward (x.data(), halvesRe.data(), halvesIm.data(), size, TransformPart::firstHalf);
        transform.forward (x.data(), halvesRe.data(), halvesIm.data(), size, TransformPart::secondHalf);
        EXPECT_EQ (halvesRe, re);
        EXPECT_EQ (halvesIm, im);
        std::vector<float> halvesBack ((size_t) size);
        transform.inverse (halvesRe.data(), halvesIm.data(), halvesBack.data(), size, TransformPart::firstHalf);
        transform.inverse (halvesRe.data(), halvesIm.data(), halvesBack.data(), size, TransformPart::secondHalf);

        transform.inverse (re.data(), im.data(), back.data(), size);
        EXPECT_EQ (halvesBack, back);
        // The inverse gives x back with no scaling by the caller, within 2e-6.
        for (int n = 0; n < size; ++n)
            ASSERT_NEAR (back[(size_t) n], x[(size_t) n], 2e-6) << n;

        // A signal whose second half is zeros: the padded transform, whole or in halves, gives the
        // full transform's bits.
        std::fill (x.begin() + size / 2, x.end(), 0.0f);
        // The full transform of the zero-padded x is the baseline that forwardPadded must match
        // bit for bit.
        transform.forward (x.data(), re.data(), im.data(), size);
        std::vector<float> paddedRe ((size_t) size / 2), paddedIm ((size_t) size / 2);
        transform.forwardPadded (x.data(), paddedRe.data(), paddedIm.data(), size);
        EXPECT_EQ (paddedRe, re);
        EXPECT_EQ (paddedIm, im);
        transform.forwardPadded (x.data(), halvesRe.data(), halvesIm.data(), size, TransformPart::firstHalf);
        transform.forwardPadded (x.data(), halvesRe.data(), halvesIm.data(), size, TransformPart::secondHalf);
        EXPECT_EQ (halvesRe, re);
        EXPECT_EQ (halvesIm, im);
    }
}

// The stepped transform of a padded signal against the discrete transform, and its inverse added
// into a ring across the wrap; a kernel's far partitions are made by it, so it must match the
// spectrum's packing exactly.
TEST (RealTransform, SteppedTransformMatchesTheDiscreteTransformAndAddsItsInverseToARing)
{
    constexpr int size = kSteppedTransform, half = size / 2;
    const auto& transform = realTransform();
    std::vector<float> x ((size_t) half), re ((size_t) half), im ((size_t) half);
    std::uint32_t seed = 5u;
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float) ((seed >> 8) / 8388608.0 - 1.0);
    }
    // Even samples go into re and odd samples into im. Entries from half / 2 upward stay zero,
    // which is the padding.
    for (int k = 0; k < half / 2; ++k)
    {
        re[(size_t) k] = x[(size_t) (2 * k)];
        im[(size_t) k] = x[(size_t) (2 * k + 1)];
    }
    // Only after all kForwardSteps steps do re and im hold the spectrum.
    for (int step = 0; step < RealTransform::kForwardSteps; ++step)
        transform.forwardStep (re.data(), im.data(), step);

    double worst = 0.0, scale = 0.0;
    // A size-point transform of a half-length input gives bins 0 to half.
    for (int k = 0; k <= half; ++k)
    {
        std::complex<double> exact;
        for (int n = 0; n < half; ++n)
            exact += (double) x[(size_t) n] * std::polar (1.0, 2.0 * std::numbers::pi * k * n / size);
        const auto at = (size_t) RealTransform::positionOfBin (k, size);
        const std::complex<double> got = k == 0      ? std::complex<double> (re[0], 0.0)
                                         : k == half ? std::complex<double> (im[0], 0.0)
                                                     : std::complex<double> (re[at], im[at]);
        worst = std::max (worst, std::abs (got - exact));
        scale = std::max (scale, std::abs (exact));
    }
    EXPECT_LT (worst / scale, 2e-6);

    // start is 192 samples before the ring's end, so most of the inverse wraps round to index 0.
    constexpr int start = size - 3 * 64;
    // The ring is prefilled with 0.25, so the check shows that inverseStep adds into the ring
    // instead of overwriting it.
    std::vector<float> ring ((size_t) size, 0.25f);
    for (int step = 0; step < RealTransform::kInverseSteps; ++step)
        transform.inverseStep (re.data(), im.data(), step, ring.data(), size, start);
    for (int n = 0; n < size; ++n)
    {
        // The first half returns x and the padded half returns zeros, each on top of the 0.25.
        const float expected = 0.25f + (n < half ? x[(size_t) n] : 0.0f);
        ASSERT_NEAR (ring[(size_t) ((start + n) % size)], expected, 2e-6) << n;
    }
    // After the inverse steps, re and im are expected to be zero.
    EXPECT_EQ (re, std::vector<float> ((size_t) half, 0.0f));
    EXPECT_EQ (im, std::vector<float> ((size_t) half, 0.0f));
}

// Every rate's plan covers its kernel, fits the spectra's room, and where it has a far tail,
// gives that tail's output inside the far cycle with phases left for its products.
TEST (Partitions, PlansCoverTheKernelAndFitAtEveryRate)
{
    // 132000 and 768000 Hz are added here to reach rates above those that kRates covers.
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0, 64000.0, 250000.0,
                         132000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        const int partitions = partitionsForRate (rate);
        const auto plan = planFor (rate, partitions);
        // Samples covered by the head, tail and far partitions together, which must reach
        // partitions * kBlockSamples.
        const int covered = plan.headPartitions * kBlockSamples + plan.tailPartitions * plan.tailBlockSamples
                            + plan.farPartitions * PartitionPlan::kFarBlockSamples;
        EXPECT_GE (covered, partitions * kBlockSamples);
        EXPECT_LE (plan.spectraFloats(), PartitionedSpectra::kTailFloats);
        EXPECT_LE (plan.headPartitions, PartitionPlan::kMaxHeadPartitions);
        // From 132000 Hz up, the plan needs a far tail of at least two partitions. Its due phase
        // must lie strictly inside the cycle. Every far item must have started by that phase, and
        // the bins must start again at 0 after it and reach kFarBlockSamples by the last phase.
        if (rate >= 132000.0)
        {
            EXPECT_GE (plan.farPartitions, 2);
            EXPECT_GT (plan.farDuePhase, 0);
            EXPECT_LT (plan.farDuePhase, PartitionPlan::kFarPhases - 1);
            EXPECT_EQ (plan.farItemStart[(size_t) plan.farDuePhase], PartitionPlan::kFarItems);
            EXPECT_EQ (plan.farBinStart[(size_t) plan.farDuePhase + 1], 0);
            EXPECT_EQ (plan.farBinStart[(size_t) PartitionPlan::kFarPhases], PartitionPlan::kFarBlockSamples);
        }
    }
}

// The engine with its own convolution and with the uniform reference, on full-scale material with
// the gain computer working hard: the outputs differ by float rounding only.
TEST (Convolution, EngineMatchesTheUniformReferenceAtEveryRateAndTimeConstant)
{
    // One reference object is reused by every engine in the loop.
    UniformConvolution reference;
    for (double rate : kRates)
    {
        const int length = (int) (rate * 0.25);
        const auto left = noiseAndTones (rate, length, 1u);
        const auto right = noiseAndTones (rate, length, 2u);
        for (int position = 0; position < 6; ++position)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, time constant " << position + 1);
            // position / 5.0 runs from 0 to 1 in steps of 0.2, giving the six time constants,
            // which the trace labels 1 to 6.
            const auto params = activeParams (rate, 78.0 / 96.0, 0.5, position / 5.0);

            auto engine = preparedEngine (rate);
            const auto ours = run (*engine, params, left, right, 100);
            // The same engine and parameters are used, with only the convolution swapped.
            engine->setConvolution (&reference);
            const auto theirs = run (*engine, params, left, right, 100);

            const double peak = std::max (kwt7::test::peak (theirs.left), kwt7::test::peak (theirs.right));
            // The tolerance scales with the reference output's peak, so quiet rates are not held
            // to an absolute bound.
            EXPECT_LE (largestDifference (ours.left, theirs.left), 4e-6 * peak);
            EXPECT_LE (largestDifference (ours.right, theirs.right), 4e-6 * peak);
        }
    }
}

// Both convolutions of the same float input against the exact convolution with the kernel's
// impulse response in double precision: the engine's is no further from it than the reference's.
TEST (Convolution, IsNoFurtherFromTheExactConvolutionThanTheReference)
{
    for (double rate : kRates)
    {
        SCOPED_TRACE (rate);
        auto engine = preparedEngine (rate);
        const auto impulse = impulseResponse (designAt (rate));
        // 40 blocks plus a quarter of the impulse's length in blocks, so the comparison reaches
        // into the kernel's tail.
        const int blocks = 40 + (int) impulse.size() / kBlockSamples / 4;
        const int length = blocks * kBlockSamples;

        std::vector<float> input ((size_t) length);
        const auto signal = noiseAndTones (rate, length, 3u);
        for (int i = 0; i < length; ++i)
            input[(size_t) i] = (float) signal[(size_t) i];

        auto convolver = std::make_unique<Convolver>();
        // The convolver is cleared before its first block.
        convolver->clear();
        UniformConvolution reference;
        reference.prepare (engine->getKernel());
        std::vector<float> ours ((size_t) length), theirs ((size_t) length);
        for (int b = 0; b < blocks; ++b)
        {
            const int at = b * kBlockSamples;
            // Both convolutions take the same float blocks in order and carry their state from
            // block to block.
            convolver->process (input.data() + at, ours.data() + at, engine->getPartitionedKernel());
            reference.convolve (0, input.data() + at, theirs.data() + at);
        }

        double oursError = 0.0, theirsError = 0.0, oursSquares = 0.0, theirsSquares = 0.0;
        for (int n = 0; n < length; ++n)
        {
            double exact = 0.0;
            // An exact causal convolution in double precision of the same float input. The first
            // samples use only the part of the impulse that precedes them.
            for (int k = 0; k <= n && k < (int) impulse.size(); ++k)
                exact += impulse[(size_t) k] * input[(size_t) (n - k)];
            const double a = std::fabs (ours[(size_t) n] - exact), b = std::fabs (theirs[(size_t) n] - exact);
            oursError = std::max (oursError, a);
            theirsError = std::max (theirsError, b);
            oursSquares += a * a;
            theirsSquares += b * b;
        }
        // Both the worst error and the sum of squared errors must be no larger than the
        // reference's.
        EXPECT_LE (oursError, theirsError);
        EXPECT_LE (oursSquares, theirsSquares);
    }
}

// Everything around the convolution is as it was: with the reference convolution the engine
// gives the very bits it gave before the convolution was replaced.
TEST (Convolution, AroundTheReferenceConvolutionTheEngineKeepsItsBits)
{
    // One pinned hash per case name, recorded from the engine with the reference convolution.
    // map::at throws if pinnedCases has a name that is missing here.
    const std::map<std::string, std::uint64_t> before {
        { "tc1 44k1", 0xa0cccf3085fd6483ull },         { "tc2 48k", 0xa64aded97635e989ull },
        { "tc3 96k", 0x17794566c896bb4full },          { "tc4 64k", 0x6076a8ddc5a3492eull },
        { "tc5 48k", 0x5b99b71c9c8bf140ull },          { "tc6 384k", 0x0c8fc17b4fc06dd6ull },
        { "sidechain filter", 0x3ac927b2b7c52a88ull }, { "mix and output", 0xd0ff33b0a6acb51full },
        { "external sidechain", 0x828ccf9d5bb32492ull }, { "fixed gains", 0x1e415e403b58342cull },
        { "off", 0xc8f25edccf55df89ull },              { "glide", 0x674d35d498d297ccull },
    };

    UniformConvolution reference;
    for (const auto& c : pinnedCases())
    {
        auto engine = preparedEngine (c.rate);
        engine->setConvolution (&reference);
        // pinnedHash runs the pinned case on the engine and must reproduce the recorded value bit
        // for bit.
        EXPECT_EQ (pinnedHash (*engine, c), before.at (c.name)) << c.name;
    }
}
