#include "GreylagEngine.h"

#include "GreylagClones.h"
#include "GreylagKernels.h"
#include "GreylagTanh.h"
#include "GreylagTubeCurve.h"
#include "GreylagTwoLanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace greylag
{
namespace
{
    // The tube stage of a run of samples: a soft saturator and the harmonic polynomial in
    // Horner form, single precision throughout. Samples are independent, so the polynomial
    // runs vectorised (lane by lane the arithmetic is the scalar one).
    //
    // Each sample leaves divided by the input gain it was driven with, so that the wet path
    // keeps its level at small amplitudes. Dividing here rather than after the long filter
    // matters when the gain moves: the filter's output still holds samples driven at the old
    // gain, and dividing those by a new, much smaller gain would burst by the ratio of the two.
    // The constant term, the stage's resting offset, is left undivided: the DC blocker removes
    // it, but divided by a low drive it would start every reset or gain move with a thump.
    GREYLAG_VECTOR_CLONES void tubeStage (const double* __restrict in, float* __restrict out, int n,
                                          double inputGain) noexcept
    {
        const auto normalise = (float) (1.0 / inputGain);
        for (int i = 0; i < n; ++i)
            out[i] = (float) (inputGain * in[i] * kInScale);

        for (int i = 0; i < n; ++i)
            out[i] = tanhSingle (out[i]);

        for (int i = 0; i < n; ++i)
        {
            const float t = out[i];
            out[i] = harmonics (t) * t * normalise + kH10;
        }
    }
} // namespace

Engine::Engine()
    : rateGain (std::exp (kRate48000)),
      kernel (tabledKernel (48000.0)),
      partitioned (tabledPartitionedKernel (48000.0))
{
}

void Engine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    if (const auto* tabled = findTabled (newSampleRate))
    {
        kernel = tabledKernel (newSampleRate);
        partitioned = tabledPartitionedKernel (newSampleRate);
        rateGain = std::exp (tabled->rateGainLog);
    }
    else if (newSampleRate >= kMinDerivedRate && newSampleRate <= kMaxDerivedRate)
    {
        const auto design = deriveDesign (newSampleRate);
        designKernel (design, derivedKernel, designScratch, transform, &derivedPartitioned);
        kernel = derivedKernel.set();
        partitioned = &derivedPartitioned;
        rateGain = std::exp (design.rateGainLog);
    }
    else
    {
        // No kernel: the wet path is silent, the dry share of the mix remains.
        kernel = {};
        derivedPartitioned.plan = {};
        partitioned = &derivedPartitioned;
        rateGain = std::exp (kRate48000);
    }

    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
    {
        const double w = 5.0 * std::numbers::pi / (double) (float) newSampleRate;
        dcCoefficient = (float) ((1.0 - w) / (1.0 + w));
    }

    highFactor = highFactorFor (newSampleRate);
    highDelay = highDelayFor (highFactor);
    for (auto& c : channels)
        c.oversampledTube.setFactor (highFactor);

    updateGlideSamples();
    if (replacement != nullptr)
        replacement->prepare (kernel);
    clearState();
}

void Engine::setQuality (Quality newQuality) noexcept
{
    if (newQuality == quality)
        return;
    quality = newQuality;
    // The High stage has not run while Standard played alone: its filters hold stale samples
    // until they have seen their whole length of the input again.
    if (highTarget() && highShare == 0.0f)
        warmLeft = 2 * kBlockSamples;
    else
        warmLeft = 0;
}

int Engine::latencySamples() const noexcept
{
    return kBlockSamples + (highTarget() ? highDelay : 0);
}

void Engine::setConvolution (BlockConvolution* newReplacement) noexcept
{
    replacement = newReplacement;
    if (replacement != nullptr)
        replacement->prepare (kernel);
    clearState();
}

void Engine::setGlideMs (double milliseconds) noexcept
{
    glideMs = milliseconds;
    updateGlideSamples();
}

void Engine::updateGlideSamples() noexcept
{
    const double samples = glideMs * 0.001 * sampleRate;
    glideSamples = samples >= 1.0 && samples < 1.0e7 ? (int) std::lround (samples) : 0;
}

Engine::Levels Engine::levelsOf (const Params& p) noexcept
{
    return { p.inputGain, p.outputGain, p.mix, (double) p.thresholdLevel, (double) p.dcShare };
}

// Gains glide in equal steps of decibels, blends in equal steps of their value.
void Engine::startGlide (const Levels& to) noexcept
{
    const auto ratio = [this] (double from, double target)
    {
        const bool positive = from > 0.0 && target > 0.0 && std::isfinite (from) && std::isfinite (target);
        return positive ? std::pow (target / from, 1.0 / glideSamples) : 1.0;
    };

    glideTarget = to;
    glideLeft = glideSamples;
    glideStep.inputGain = ratio (glideNow.inputGain, to.inputGain);
    glideStep.outputGain = ratio (glideNow.outputGain, to.outputGain);
    glideStep.thresholdLevel = ratio (glideNow.thresholdLevel, to.thresholdLevel);
    glideStep.mix = (to.mix - glideNow.mix) / glideSamples;
    glideStep.dcShare = (to.dcShare - glideNow.dcShare) / glideSamples;
}

// The last step lands exactly on the target, so a finished glide gives the same arithmetic as
// settings that never moved.
void Engine::glideOneSample() noexcept
{
    if (--glideLeft <= 0)
    {
        glideLeft = 0;
        glideNow = glideTarget;
        return;
    }
    glideNow.inputGain *= glideStep.inputGain;
    glideNow.outputGain *= glideStep.outputGain;
    glideNow.thresholdLevel *= glideStep.thresholdLevel;
    glideNow.mix += glideStep.mix;
    glideNow.dcShare += glideStep.dcShare;
}

void Engine::clearState() noexcept
{
    glideStarted = false;
    glideLeft = 0;
    if (replacement != nullptr)
        replacement->clear();
    for (auto& c : channels)
    {
        c.inputBlock.fill (0.0f);
        c.outputBlock.fill (0.0f);
        const bool second = &c == &channels[1];
        const auto& plan = partitioned->plan;
        c.convolver.clear (second ? plan.secondChannelPhase : 0, second ? plan.farSecondChannelPhase : 0);
        c.blockPosition = 0;
        c.dryPosition = 0;
        c.dcPreviousInput = 0.0f;
        c.dcPreviousOutput = 0.0f;
        c.detectorState = 0.0f;
        c.envelope = 0.0f;
        c.envelope2 = 0.0f;
        c.oversampledTube.clear();
        c.dryLead.fill (0.0);
    }
    dryLeadPosition = 0;
    // Cleared state has nothing to fade from.
    highShare = highTarget() ? 1.0f : 0.0f;
    warmLeft = 0;
}

namespace
{
    // The coefficients of one run of samples, worked out once.
    struct Coefficients
    {
        explicit Coefficients (const Params& p, double rateGain, float dcCoefficient) noexcept
            : params (p),
              dcLevel (p.dcShare * p.thresholdLevel),
              wetScale (p.makeup * p.outputGain),
              attackComplement (1.0f - p.attack),
              releaseComplement (1.0f - p.release),
              release2Complement (1.0f - p.release2),
              rateGain (rateGain),
              r (dcCoefficient)
        {
        }

        const Params& params;
        float dcLevel;
        double wetScale;
        float attackComplement, releaseComplement, release2Complement;
        double rateGain;
        float r;
    };

    // Both channels' per-sample state, one lane each, held in locals while a run of samples is
    // processed.
    struct Running
    {
        Running (const Channel& l, const Channel& r) noexcept
            : dryPosition (l.dryPosition),
              detector { l.detectorState, r.detectorState },
              env { l.envelope, r.envelope },
              env2 { l.envelope2, r.envelope2 },
              dcIn { l.dcPreviousInput, r.dcPreviousInput },
              dcOut { l.dcPreviousOutput, r.dcPreviousOutput },
              z1 { l.highPassZ1, r.highPassZ1 },
              z2 { l.highPassZ2, r.highPassZ2 }
        {
        }

        void storeInto (Channel& c, int lane) const noexcept
        {
            c.dryPosition = dryPosition;
            c.detectorState = detector[lane];
            c.envelope = env[lane];
            c.envelope2 = env2[lane];
            c.dcPreviousInput = dcIn[lane];
            c.dcPreviousOutput = dcOut[lane];
            c.highPassZ1 = z1[lane];
            c.highPassZ2 = z2[lane];
        }

        int dryPosition; // the channels' dry delays move together
        Float2 detector, env, env2, dcIn, dcOut;
        Double2 z1, z2;
    };

    // What a run of samples reads and writes besides the channels.
    struct RunIo
    {
        const double* inL;
        const double* inR;
        const double* dryL; // the dry path's input: the input, or with High quality the input delayed to match
        const double* dryR;
        double* outL;
        double* outR;
        const double* sidechainL; // null: the detector hears the stage
        const double* sidechainR;
        Double2 fixedGain;
        double* trace; // the left gains, while room lasts
        int traceRoom;
    };

    // Everything after the convolution for a run of samples is done in passes: those where samples
    // are independent run vectorised over the run, one channel at a time; only the gain computer
    // and the DC blocker, whose every sample depends on the one before, step sample by sample, both
    // channels in the lanes of one register. Each sample gets the arithmetic it got in one pass.

    // The convolution's output at the rate's gain (already divided by the input gain), and the
    // detector's input: the stage at the level it is driven, or the sidechain, in single precision.
    GREYLAG_VECTOR_CLONES void scaleConvolved (const float* __restrict convolved, const double* __restrict sidechain,
                                               double rateGain, double inputGain, double* __restrict y2,
                                               float* __restrict detectorIn, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            y2[i] = (double) convolved[i] * rateGain;
        if (sidechain != nullptr)
            for (int i = 0; i < n; ++i)
                detectorIn[i] = (float) sidechain[i];
        else
            for (int i = 0; i < n; ++i)
                detectorIn[i] = (float) (y2[i] * inputGain);
    }

    // The gain computer: detector, envelopes and gain, for both channels. State and settings are
    // held in locals, so that the stores of the gains cannot touch them and nothing is reloaded
    // for each sample.
    template <bool sidechainFiltered, bool twoStage>
    inline __attribute__ ((always_inline)) void computeGainsOf (Running& state, const Coefficients& k,
                                                                const float* __restrict detectorInL,
                                                                const float* __restrict detectorInR,
                                                                float* __restrict gainL, float* __restrict gainR,
                                                                int n) noexcept
    {
        const Params& p = k.params;
        const double b0 = p.b0, b1 = p.b1, b2 = p.b2, a1 = p.a1, a2 = p.a2;
        const Float2 detectorCoefficient = both (p.detectorCoefficient), dcLevel = both (k.dcLevel);
        const Float2 attack = both (p.attack), release = both (p.release), release2 = both (p.release2);
        const Float2 attackComplement = both (k.attackComplement), releaseComplement = both (k.releaseComplement),
                     release2Complement = both (k.release2Complement);
        const Float2 thresholdLevel = both (p.thresholdLevel);
        Double2 z1 = state.z1, z2 = state.z2;
        Float2 detector = state.detector, env = state.env, env2 = state.env2;

        for (int i = 0; i < n; ++i)
        {
            Float2 dIn { detectorInL[i], detectorInR[i] };
            if constexpr (sidechainFiltered)
            {
                const Double2 v = widen (dIn);
                const Double2 filtered = b0 * v + z1;
                z1 = b1 * v + z2 - a1 * filtered;
                z2 = b2 * v - a2 * filtered;
                dIn = narrow (filtered);
            }

            const Float2 a = detectorCoefficient * (detector + dIn);
            detector = dIn - detectorCoefficient * a;
            const Float2 e = atLeastZero (absolute (a) - dcLevel);

            // Attack while the level rises above the envelope, release otherwise. Selected
            // without a branch: on real material the choice changes too often to predict.
            const Mask2 rising = e > env;
            const Float2 coefficient = select (rising, attack, release);
            const Float2 complement = select (rising, attackComplement, releaseComplement);
            env = coefficient * env + complement * e;
            if constexpr (twoStage)
            {
                const Float2 coefficient2 = select (rising, attack, release2);
                const Float2 complement2 = select (rising, attackComplement, release2Complement);
                env2 = coefficient2 * env2 + complement2 * e;
            }

            const Float2 combined = twoStage ? 0.6f * env + 0.4f * env2 : env;
            const Float2 g = 1.0f / (1.0f + combined / thresholdLevel);
            gainL[i] = g[0];
            gainR[i] = g[1];
        }

        state.z1 = z1;
        state.z2 = z2;
        state.detector = detector;
        state.env = env;
        state.env2 = env2;
    }

    // One version per vector width, as for the loops above: wider targets have three-operand
    // instructions and blends for the selections.
#define GREYLAG_COMPUTE_GAINS(name, sidechainFiltered, twoStage)                                                   \
    GREYLAG_VECTOR_CLONES void name (Running& state, const Coefficients& k, const float* detectorInL,               \
                                     const float* detectorInR, float* gainL, float* gainR, int n) noexcept          \
    {                                                                                                              \
        computeGainsOf<sidechainFiltered, twoStage> (state, k, detectorInL, detectorInR, gainL, gainR, n);         \
    }
    GREYLAG_COMPUTE_GAINS (computeGainsPlain, false, false)
    GREYLAG_COMPUTE_GAINS (computeGainsFiltered, true, false)
    GREYLAG_COMPUTE_GAINS (computeGainsTwoStage, false, true)
    GREYLAG_COMPUTE_GAINS (computeGainsFilteredTwoStage, true, true)
#undef GREYLAG_COMPUTE_GAINS

    template <bool sidechainFiltered, bool twoStage>
    void computeGains (Running& state, const Coefficients& k, const float* detectorInL, const float* detectorInR,
                       float* gainL, float* gainR, int n) noexcept
    {
        if constexpr (sidechainFiltered && twoStage)
            computeGainsFilteredTwoStage (state, k, detectorInL, detectorInR, gainL, gainR, n);
        else if constexpr (sidechainFiltered)
            computeGainsFiltered (state, k, detectorInL, detectorInR, gainL, gainR, n);
        else if constexpr (twoStage)
            computeGainsTwoStage (state, k, detectorInL, detectorInR, gainL, gainR, n);
        else
            computeGainsPlain (state, k, detectorInL, detectorInR, gainL, gainR, n);
    }

    // The dry path through its delay of 64 samples: dry := what the ring held, the ring := the input
    // times the dry gain, from the ring position on.
    GREYLAG_VECTOR_CLONES void delayDry (const double* __restrict dryIn, double* __restrict ring, int position,
                                         float dryGain, double* __restrict dry, int n) noexcept
    {
        const int first = std::min (n, kBlockSamples - position);
        for (int i = 0; i < first; ++i)
        {
            dry[i] = ring[position + i];
            ring[position + i] = dryIn[i] * dryGain;
        }
        for (int i = first; i < n; ++i)
        {
            dry[i] = ring[i - first];
            ring[i - first] = dryIn[i] * dryGain;
        }
    }

    // The wet path at its gain, mixed with the dry one in single precision; gain is null where the
    // fixed gain applies.
    GREYLAG_VECTOR_CLONES void mixWetAndDry (const double* __restrict y2, const float* __restrict gain,
                                             double fixedGain, const double* __restrict dry, double wetScale,
                                             double mix, float* __restrict mixed, int n) noexcept
    {
        if (gain != nullptr)
            for (int i = 0; i < n; ++i)
                mixed[i] = (float) (mix * (wetScale * (double) gain[i] * y2[i]) + (1.0 - mix) * dry[i]);
        else
            for (int i = 0; i < n; ++i)
                mixed[i] = (float) (mix * (wetScale * fixedGain * y2[i]) + (1.0 - mix) * dry[i]);
    }

    // A run of samples within one convolution block, with the settings' switches fixed so that
    // the loops carry no branch on them. Returns how many gains it traced.
    template <bool active, bool sidechainFiltered, bool twoStage, bool on>
    int finishRun (Channel& left, Channel& right, const Params& settings, double rateGain, float dcCoefficient,
                   const RunIo& io, int start, int n) noexcept
    {
        // State and settings in locals, so that the loops' stores cannot touch them and nothing is
        // reloaded for each sample.
        Running s (left, right);
        const Params p = settings;
        const Coefficients k (p, rateGain, dcCoefficient);

        alignas (64) std::array<double, kBlockSamples> y2L, y2R, dryL, dryR;
        alignas (64) std::array<float, kBlockSamples> detectorL, detectorR, gainL, gainR, mixedL, mixedR;

        scaleConvolved (left.outputBlock.data() + start, io.sidechainL, rateGain, p.inputGain, y2L.data(),
                        detectorL.data(), n);
        scaleConvolved (right.outputBlock.data() + start, io.sidechainR, rateGain, p.inputGain, y2R.data(),
                        detectorR.data(), n);
        if constexpr (active)
            computeGains<sidechainFiltered, twoStage> (s, k, detectorL.data(), detectorR.data(), gainL.data(),
                                                       gainR.data(), n);

        delayDry (io.dryL, left.dryDelay.data(), s.dryPosition, p.dryGain, dryL.data(), n);
        delayDry (io.dryR, right.dryDelay.data(), s.dryPosition, p.dryGain, dryR.data(), n);
        s.dryPosition = (s.dryPosition + n) % kBlockSamples;

        if constexpr (on)
        {
            mixWetAndDry (y2L.data(), active ? gainL.data() : nullptr, io.fixedGain[0], dryL.data(), k.wetScale, p.mix,
                          mixedL.data(), n);
            mixWetAndDry (y2R.data(), active ? gainR.data() : nullptr, io.fixedGain[1], dryR.data(), k.wetScale, p.mix,
                          mixedR.data(), n);

            // The DC blocker.
            for (int i = 0; i < n; ++i)
            {
                const Float2 m { mixedL[(size_t) i], mixedR[(size_t) i] };
                const Float2 out = m - s.dcIn + k.r * s.dcOut;
                s.dcIn = m;
                s.dcOut = out;
                io.outL[i] = (double) out[0];
                io.outR[i] = (double) out[1];
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                io.outL[i] = io.inL[i];
                io.outR[i] = io.inR[i];
            }
        }

        const int traced = std::min (n, io.traceRoom);
        for (int i = 0; i < traced; ++i)
            io.trace[i] = active ? (double) gainL[(size_t) i] : io.fixedGain[0];

        s.storeInto (left, 0);
        s.storeInto (right, 1);
        return traced;
    }

    using FinishRun = int (*) (Channel&, Channel&, const Params&, double, float, const RunIo&, int, int) noexcept;

    template <int... index>
    constexpr std::array<FinishRun, sizeof...(index)> finishRuns (std::integer_sequence<int, index...>) noexcept
    {
        return { &finishRun<(index & 1) != 0, (index & 2) != 0, (index & 4) != 0, (index & 8) != 0>... };
    }

    constexpr auto kFinishRuns = finishRuns (std::make_integer_sequence<int, 16> {});

    FinishRun finishRunFor (const Params& p) noexcept
    {
        return kFinishRuns[(size_t) ((p.active ? 1 : 0) | (p.sidechainFilterOn ? 2 : 0) | (p.twoStage ? 4 : 0)
                                     | (p.on ? 8 : 0))];
    }
} // namespace

void Engine::process (const double* inL, const double* inR, double* outL, double* outR, int n, const Params& params,
                      double fixedGainL, double fixedGainR, const double* sidechainL, const double* sidechainR) noexcept
{
    const auto wanted = levelsOf (params);
    if (! glideStarted || glideSamples == 0)
    {
        glideNow = glideTarget = wanted;
        glideLeft = 0;
        glideStarted = true;
    }
    else if (! (wanted == glideTarget))
    {
        startGlide (wanted);
    }

    // While gliding, the settings move sample by sample on a copy.
    Params gliding = params;
    const bool useSidechain = params.externalSidechain;
    const double* scL = useSidechain ? sidechainL : nullptr;
    const double* scR = useSidechain ? sidechainR : nullptr;
    auto& left = channels[0];
    auto& right = channels[1];

    for (int done = 0; done < n;)
    {
        const int start = left.blockPosition;
        int segment = std::min (n - done, kBlockSamples - start);

        const Params* now = &params;
        if (glideLeft > 0)
        {
            segment = 1;
            glideOneSample();
            gliding.inputGain = glideNow.inputGain;
            gliding.outputGain = glideNow.outputGain;
            gliding.mix = glideNow.mix;
            gliding.thresholdLevel = (float) glideNow.thresholdLevel;
            gliding.dcShare = (float) glideNow.dcShare;
            now = &gliding;
        }

        // The tube stage comes first for the whole segment: it feeds only the convolution's
        // input block, which is not read until the block is full.
        const double* dryL = inL + done;
        const double* dryR = inR + done;
        if (highShare > 0.0f || highTarget())
        {
            highTubeStage (inL + done, inR + done, start, segment, now->inputGain, dryL, dryR);
        }
        else
        {
            tubeStage (inL + done, left.inputBlock.data() + start, segment, now->inputGain);
            tubeStage (inR + done, right.inputBlock.data() + start, segment, now->inputGain);
        }

        // Both channels at once, one lane each.
        const bool tracing = gainTrace.samples != nullptr;
        const RunIo io { inL + done,
                         inR + done,
                         dryL,
                         dryR,
                         outL + done,
                         outR + done,
                         scL != nullptr ? scL + done : nullptr,
                         scR != nullptr ? scR + done : nullptr,
                         Double2 { fixedGainL, fixedGainR },
                         tracing ? gainTrace.samples + gainTrace.count : nullptr,
                         tracing ? gainTrace.capacity - gainTrace.count : 0 };
        gainTrace.count += finishRunFor (*now) (left, right, *now, rateGain, dcCoefficient, io, start, segment);

        done += segment;
        left.blockPosition = right.blockPosition = start + segment;
        if (start + segment == kBlockSamples)
        {
            left.blockPosition = right.blockPosition = 0;
            convolveBlocks();
        }
    }
}

// The oversampled tube stage for a run within one convolution block, and the dry path's input
// delayed to match it. While the stages are switched, both run and cross over sample by sample.
void Engine::highTubeStage (const double* inL, const double* inR, int start, int n, double inputGain,
                            const double*& dryL, const double*& dryR) noexcept
{
    const float target = highTarget() ? 1.0f : 0.0f;
    const bool steady = highShare == target && warmLeft == 0;

    std::array<float, kBlockSamples> share;
    for (int i = 0; i < n; ++i)
    {
        if (warmLeft > 0)
            --warmLeft;
        else if (highShare < target)
            highShare = std::min (target, highShare + 1.0f / kQualityFadeSamples);
        else if (highShare > target)
            highShare = std::max (target, highShare - 1.0f / kQualityFadeSamples);
        share[(size_t) i] = highShare;
    }

    const auto normalise = (float) (1.0 / inputGain);
    for (int c = 0; c < 2; ++c)
    {
        auto& channel = channels[(size_t) c];
        const double* in = c == 0 ? inL : inR;
        auto& dry = c == 0 ? dryScratchL : dryScratchR;

        std::array<float, kBlockSamples> driven, high;
        for (int i = 0; i < n; ++i)
            driven[(size_t) i] = (float) (inputGain * in[i] * kInScale);
        channel.oversampledTube.process (driven.data(), high.data(), n);
        for (int i = 0; i < n; ++i)
            high[(size_t) i] = high[(size_t) i] * normalise + kH10;

        for (int i = 0; i < n; ++i)
        {
            const int position = (dryLeadPosition + i) % kBlockSamples;
            dry[(size_t) i] = channel.dryLead[(size_t) ((position - highDelay + kBlockSamples) % kBlockSamples)];
            channel.dryLead[(size_t) position] = in[i];
        }

        float* block = channel.inputBlock.data() + start;
        if (steady && target == 1.0f)
        {
            std::copy (high.begin(), high.begin() + n, block);
            continue;
        }

        tubeStage (in, block, n, inputGain);
        for (int i = 0; i < n; ++i)
        {
            const float a = share[(size_t) i];
            block[i] += a * (high[(size_t) i] - block[i]);
            dry[(size_t) i] = in[i] + a * (dry[(size_t) i] - in[i]);
        }
    }
    dryLeadPosition = (dryLeadPosition + n) % kBlockSamples;
    dryL = dryScratchL.data();
    dryR = dryScratchR.data();
}

void Engine::convolveBlocks() noexcept
{
    for (int i = 0; i < 2; ++i)
    {
        auto& c = channels[(size_t) i];
        if (replacement != nullptr)
            replacement->convolve (i, c.inputBlock.data(), c.outputBlock.data());
        else
            c.convolver.process (c.inputBlock.data(), c.outputBlock.data(), *partitioned);
    }
}

} // namespace greylag
