#include "GreylagEngine.h"

#include "GreylagClones.h"
#include "GreylagKernels.h"
#include "GreylagTanh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace greylag
{
namespace
{
    // Sixteen floats; in narrower clones the compiler splits it into two or four registers.
    typedef float Lanes __attribute__ ((vector_size (64)));
    constexpr int kLanes = 16;
    constexpr int kVectors = kTransformSize / kLanes;

    // Nearly all of the engine's time is spent here, bound by cache bandwidth. The accumulator
    // stays in registers while the partitions stream past; one version per vector width is
    // chosen when the library loads. Every version does the same float arithmetic per bin.
    GREYLAG_VECTOR_CLONES void accumulateProducts (float* accRe, float* accIm, const float* delayRe,
                                                   const float* delayIm, const float* kernelRe, const float* kernelIm,
                                                   int partitions, int newestSlot, bool forward) noexcept
    {
        Lanes sumRe[kVectors] = {}, sumIm[kVectors] = {};

        for (int step = 0; step < partitions; ++step)
        {
            const int k = forward ? step : partitions - 1 - step;
            const int slot = newestSlot - k < 0 ? newestSlot - k + partitions : newestSlot - k;

            const auto* xr = reinterpret_cast<const Lanes*> (delayRe + slot * kTransformSize);
            const auto* xi = reinterpret_cast<const Lanes*> (delayIm + slot * kTransformSize);
            const auto* hr = reinterpret_cast<const Lanes*> (kernelRe + k * kTransformSize);
            const auto* hi = reinterpret_cast<const Lanes*> (kernelIm + k * kTransformSize);

            for (int v = 0; v < kVectors; ++v)
            {
                sumRe[v] += hr[v] * xr[v] - hi[v] * xi[v];
                sumIm[v] += hi[v] * xr[v] + hr[v] * xi[v];
            }
        }

        for (int v = 0; v < kVectors; ++v)
        {
            reinterpret_cast<Lanes*> (accRe)[v] = sumRe[v];
            reinterpret_cast<Lanes*> (accIm)[v] = sumIm[v];
        }
    }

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
            float h = kH0;
            h = h * t + kH1;
            h = h * t - kH2;
            h = h * t - kH3;
            h = h * t + kH4;
            h = h * t + kH5;
            h = h * t - kH6;
            h = h * t - kH7;
            h = h * t + kH8;
            h = h * t + kH9;
            out[i] = h * t * normalise + kH10;
        }
    }
} // namespace

Engine::Engine() : rateGain (std::exp (kRate48000)), kernel (tabledKernel (48000.0)) {}

void Engine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    if (const auto* tabled = findTabled (newSampleRate))
    {
        kernel = tabledKernel (newSampleRate);
        rateGain = std::exp (tabled->rateGainLog);
    }
    else if (newSampleRate >= kMinDerivedRate && newSampleRate <= kMaxDerivedRate)
    {
        const auto design = deriveDesign (newSampleRate);
        designKernel (design, derivedKernel, designScratch, transform);
        kernel = derivedKernel.set();
        rateGain = std::exp (design.rateGainLog);
    }
    else
    {
        // No kernel: the wet path is silent, the dry share of the mix remains.
        kernel = {};
        rateGain = std::exp (kRate48000);
    }

    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
    {
        const double w = 5.0 * std::numbers::pi / (double) (float) newSampleRate;
        dcCoefficient = (float) ((1.0 - w) / (1.0 + w));
    }

    updateGlideSamples();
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
    sweepForward = true;
    for (auto& c : channels)
    {
        c.inputBlock.fill (0.0f);
        c.outputBlock.fill (0.0f);
        c.overlapTail.fill (0.0f);
        c.delayLine.fill (0.0f);
        c.nextSlot = 0;
        c.blockPosition = 0;
        c.dryPosition = 0;
        c.dcPreviousInput = 0.0f;
        c.dcPreviousOutput = 0.0f;
        c.detectorState = 0.0f;
        c.envelope = 0.0f;
        c.envelope2 = 0.0f;
    }
}

namespace
{
    // The coefficients of one call, read once.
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

    // A channel's per-sample state, held in locals while a run of samples is processed.
    struct Running
    {
        explicit Running (const Channel& c) noexcept
            : dryPosition (c.dryPosition),
              detector (c.detectorState),
              env (c.envelope),
              env2 (c.envelope2),
              dcIn (c.dcPreviousInput),
              dcOut (c.dcPreviousOutput),
              z1 (c.highPassZ1),
              z2 (c.highPassZ2)
        {
        }

        void storeInto (Channel& c) const noexcept
        {
            c.dryPosition = dryPosition;
            c.detectorState = detector;
            c.envelope = env;
            c.envelope2 = env2;
            c.dcPreviousInput = dcIn;
            c.dcPreviousOutput = dcOut;
            c.highPassZ1 = z1;
            c.highPassZ2 = z2;
        }

        int dryPosition;
        float detector, env, env2, dcIn, dcOut;
        double z1, z2;
    };

    // Everything after the convolution for one sample of one channel: gain computer, dry path,
    // mix and DC blocker. Returns the output sample and sets the gain.
    inline __attribute__ ((always_inline)) double finishSample (Running& s, Channel& c, const Coefficients& k, double x,
                                                                double y, const double* sidechain, double fixedGain,
                                                                double& g) noexcept
    {
        const Params& p = k.params;
        const double y2 = y * k.rateGain; // already divided by the input gain

        g = fixedGain;
        if (p.active)
        {
            // The detector hears the stage at the level it is driven.
            double d0 = sidechain != nullptr ? *sidechain : y2 * p.inputGain;

            if (p.sidechainFilterOn)
            {
                const double v = (float) d0;
                const double filtered = p.b0 * v + s.z1;
                s.z1 = p.b1 * v + s.z2 - p.a1 * filtered;
                s.z2 = p.b2 * v - p.a2 * filtered;
                d0 = filtered;
            }

            const float dIn = (float) d0;
            const float a = p.detectorCoefficient * (s.detector + dIn);
            s.detector = dIn - p.detectorCoefficient * a;
            const float e = std::max (0.0f, std::fabs (a) - k.dcLevel);

            // Attack while the level rises above the envelope, release otherwise. Selected
            // without a branch: on real material the choice changes too often to predict.
            const bool rising = e > s.env;
            const float coefficient = rising ? p.attack : p.release;
            const float complement = rising ? k.attackComplement : k.releaseComplement;
            s.env = coefficient * s.env + complement * e;
            if (p.twoStage)
            {
                const float coefficient2 = rising ? p.attack : p.release2;
                const float complement2 = rising ? k.attackComplement : k.release2Complement;
                s.env2 = coefficient2 * s.env2 + complement2 * e;
            }

            const float combined = p.twoStage ? 0.6f * s.env + 0.4f * s.env2 : s.env;
            g = 1.0f / (1.0f + combined / p.thresholdLevel);
        }

        const double dry = c.dryDelay[(size_t) s.dryPosition];
        c.dryDelay[(size_t) s.dryPosition] = x * p.dryGain;
        s.dryPosition = (s.dryPosition + 1) % kBlockSamples;

        if (! p.on)
            return x;

        const double wet = k.wetScale * g * y2;
        const float m = (float) (p.mix * wet + (1.0 - p.mix) * dry);
        const float out = m - s.dcIn + k.r * s.dcOut;
        s.dcIn = m;
        s.dcOut = out;
        return out;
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
        const Coefficients k (*now, rateGain, dcCoefficient);

        // The tube stage comes first for the whole segment: it feeds only the convolution's
        // input block, which is not read until the block is full.
        tubeStage (inL + done, left.inputBlock.data() + start, segment, now->inputGain);
        tubeStage (inR + done, right.inputBlock.data() + start, segment, now->inputGain);

        // Both channels in one loop: their recursions are independent and overlap in the CPU.
        Running l (left), r (right);
        for (int i = 0; i < segment; ++i)
        {
            const int at = done + i;
            double gainL, gainR;
            outL[at] = finishSample (l, left, k, inL[at], left.outputBlock[(size_t) (start + i)],
                                     scL != nullptr ? scL + at : nullptr, fixedGainL, gainL);
            outR[at] = finishSample (r, right, k, inR[at], right.outputBlock[(size_t) (start + i)],
                                     scR != nullptr ? scR + at : nullptr, fixedGainR, gainR);

            if (gainTrace.samples != nullptr && gainTrace.count < gainTrace.capacity)
                gainTrace.samples[gainTrace.count++] = gainL;
        }
        l.storeInto (left);
        r.storeInto (right);

        done += segment;
        left.blockPosition = right.blockPosition = start + segment;
        if (start + segment == kBlockSamples)
        {
            left.blockPosition = right.blockPosition = 0;
            convolve (left, kernel);
            convolve (right, kernel);
        }
    }
}

void Engine::convolve (Channel& c, const KernelSet& k) noexcept
{
    const int partitions = k.partitions;
    const int slot = c.nextSlot;

    float* xr = c.slotRe (slot);
    float* xi = c.slotIm (slot);
    std::copy (c.inputBlock.begin(), c.inputBlock.end(), xr);
    std::fill (xr + kBlockSamples, xr + kTransformSize, 0.0f);
    std::fill (xi, xi + kTransformSize, 0.0f);
    transform.forward (xr, xi);

    alignas (64) float accRe[kTransformSize] = {};
    alignas (64) float accIm[kTransformSize] = {};
    if (partitions > 0)
        accumulateProducts (accRe, accIm, c.slotRe (0), c.slotIm (0), k.re, k.im, partitions, slot, sweepForward);

    // Alternate the sweep so the next one starts where this one left the cache warm.
    sweepForward = ! sweepForward;
    c.nextSlot = partitions > 0 ? (slot + 1) % partitions : 0;

    transform.inverse (accRe, accIm);
    for (int j = 0; j < kBlockSamples; ++j)
    {
        c.outputBlock[(size_t) j] = c.overlapTail[(size_t) j] + accRe[j];
        c.overlapTail[(size_t) j] = accRe[kBlockSamples + j];
    }
}

} // namespace greylag
