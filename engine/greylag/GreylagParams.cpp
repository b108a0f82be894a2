/*
 * Turns normalised 0..1 control values into the engine's ready-to-use gains, filter coefficients
 * and time coefficients at a given sample rate.
 */
#include "GreylagParams.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace greylag
{

float timeCoefficient (float timeMs, double sampleRate) noexcept
{
    // Gives the per-sample coefficient of a one-pole smoother. At 48 kHz, 0.2 ms is 9.6 samples,
    // giving about 0.90108, and 300 ms gives about 0.99993.
    return (float) std::exp (-1.0 / ((double) timeMs * 0.001 * sampleRate));
}

void Params::setParam (int id, double v, double sampleRate) noexcept
{
    switch (id)
    {
        case paramId::inputGain:
            // The exponent 96 v − 84 runs from −84 at v = 0 to +12 at v = 1.
            inputGain = std::exp ((96.0 * v - 84.0) * kDbToGain);
            break;

        case paramId::threshold:
            // Runs from 1 at v = 0 to 0.01 at v = 1.
            thresholdLevel = (float) std::pow (10.0, -2.0 * v);
            break;

        case paramId::output:
            outputGain = std::exp ((40.0 * v - 20.0) * kDbToGain);
            break;

        case paramId::sidechainFilter:
        {
            sidechainFilterControl = v;
            sidechainFilterOn = v != 0.0;
            const double f = 1000.0 * v;

            // Bilinear second-order high-pass at f = 1000 v Hz with Q 0.707. At v = 0, k is 0 and
            // the coefficients become 1, −2, 1, −2, 1.
            const double k = std::tan (std::numbers::pi * f / sampleRate);
            const double norm = 1.0 / (1.0 + k / 0.707 + k * k);
            b0 = norm;
            b1 = -2.0 * norm;
            b2 = norm;
            a1 = 2.0 * (k * k - 1.0) * norm;
            a2 = (1.0 - k / 0.707 + k * k) * norm;

            const double kd = std::tan (std::numbers::pi * (f + 20.0) / sampleRate);
            // Uses a cutoff 20 Hz above f. At v = 0 and 48 kHz, this gives about −0.99739.
            detectorCoefficient = (float) ((kd - 1.0) / (kd + 1.0));
            break;
        }

        case paramId::dcThreshold:
            dcShare = (float) (0.5 * v);
            break;

        case paramId::mix:
            mix = v;
            break;

        case paramId::timeConstant:
        {
            // Adding 0.5 before truncation rounds to the nearest of the six positions: v = 0.5
            // gives index 3, and v = 1 gives 5.5, clamped to 5.
            const double position = v * 5.0 + 0.5;
            const int index = position >= 0.0 ? (int) std::min (position, 5.0) : 0; // NaN gives 0
            const auto& tc = tcTimes[(size_t) index];
            attack = timeCoefficient (tc.attackMs, sampleRate);
            release = timeCoefficient (tc.releaseMs, sampleRate);
            twoStage = tc.twoStage;
            release2 = tc.twoStage ? timeCoefficient (tc.release2Ms, sampleRate) : 0.0f;
            break;
        }

        case paramId::on:
            on = v >= 0.5;
            break;

        case paramId::externalSidechain:
            externalSidechain = v >= 0.5;
            break;

        default:
            break;
    }
}

} // namespace greylag
