/*
 * Designs a limiter kernel for any sample rate: a cascade of a second-order high pass, a
 * first-order high pass and a first-order low shelf (the low end), convolved with a short
 * minimum-phase FIR whose magnitude follows a monotone cubic curve (the top end). The top curve is
 * the design's table minus the rate gain and minus the low end's own response, so the cascade
 * lands on the table. render produces the response sample by sample and hands each to a sink;
 * designKernel cuts it into zero-padded partition spectra, and impulseResponse and magnitudeDb
 * turn designs or kernels back into time and frequency responses.
 */
#include "GreylagKernelDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

namespace greylag
{
namespace
{
    constexpr double kPi = std::numbers::pi;
    constexpr double kMinLevelDb = -100.0;
    constexpr double kTopLengthSeconds = 0.001;

    // Natural log of the amplitude, the unit the cepstrum works in: 20 dB gives ln 10, about
    // 2.303.
    double dbToLog (double db) noexcept
    {
        return db * std::numbers::ln10 / 20.0;
    }

    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        // Transposed direct form with the leading denominator coefficient already divided out, so
        // a0 is taken as 1.
        double tick (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x + z2 - a1 * y;
            z2 = b2 * x - a2 * y;
            return y;
        }

        // The response at w radians per sample, evaluated on the unit circle with z^-1 = e^-jw.
        double magnitude (double w) const noexcept
        {
            const std::complex<double> z1inv = std::polar (1.0, -w);
            const auto z2inv = z1inv * z1inv;
            return std::abs ((b0 + b1 * z1inv + b2 * z2inv) / (1.0 + a1 * z1inv + a2 * z2inv));
        }
    };

    // All coefficients are divided by a0 so that tick and magnitude can assume a0 = 1.
    Section highPass2 (double hz, double q, double sampleRate) noexcept
    {
        const double w0 = 2.0 * kPi * hz / sampleRate;
        const double c = std::cos (w0);
        const double alpha = std::sin (w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        Section s;
        s.b0 = 0.5 * (1.0 + c) / a0;
        s.b1 = -(1.0 + c) / a0;
        s.b2 = s.b0;
        s.a1 = -2.0 * c / a0;
        s.a2 = (1.0 - alpha) / a0;
        return s;
    }

    // Bilinear first-order high pass with a prewarped k; b2 and a2 stay 0. At hz = sampleRate / 4,
    // k = 1, so a1 = 0 and b0 = 0.5.
    Section highPass1 (double hz, double sampleRate) noexcept
    {
        const double k = std::tan (kPi * hz / sampleRate);
        Section s;
        s.b0 = 1.0 / (1.0 + k);
        s.b1 = -s.b0;
        s.a1 = (k - 1.0) / (k + 1.0);
        return s;
    }

    // Gain g at DC and 1 at Nyquist: at z = 1 the ratio reduces to (2gk/(1+k)) / (2k/(1+k)) = g.
    // With gainDb = 6, g is about 1.995.
    Section lowShelf1 (double hz, double gainDb, double sampleRate) noexcept
    {
        const double g = std::pow (10.0, gainDb / 20.0);
        const double k = std::tan (kPi * hz / sampleRate);
        Section s;
        s.b0 = (1.0 + g * k) / (1.0 + k);
        s.b1 = (g * k - 1.0) / (1.0 + k);
        s.a1 = (k - 1.0) / (k + 1.0);
        return s;
    }

    // The long low end, scaled so that its impulse response starts at exactly 1.
    struct LowEnd
    {
        std::array<Section, 3> sections;
        double scale = 1.0;

        LowEnd (const KernelDesign& d, double sampleRate) noexcept
            : sections { highPass2 (d.highPassHz, d.highPassQ, sampleRate), highPass1 (d.firstOrderHz, sampleRate),
                         lowShelf1 (d.shelfHz, d.shelfDb, sampleRate) }
        {
            // With zero state, the cascade's first output for a unit impulse is the product of the
            // b0s, so dividing by it makes that sample exactly 1.
            double first = 1.0;
            for (auto& s : sections)
                first *= s.b0;
            scale = 1.0 / first;
        }

        double tick (double x) noexcept
        {
            for (auto& s : sections)
                x = s.tick (x);
            return x * scale;
        }

        double magnitudeDb (double hz, double sampleRate) const noexcept
        {
            const double w = 2.0 * kPi * hz / sampleRate;
            double m = scale;
            for (auto& s : sections)
                m *= s.magnitude (w);
            return 20.0 * std::log10 (m);
        }
    };

    // The top end's magnitude: a monotone cubic through the points in log frequency, flat
    // below the first, continued on its last slope above the last, plus an optional dip
    // towards the Nyquist frequency.
    struct TopCurve
    {
        // x is the natural log of each point's frequency, y its level in dB and m the slope in dB
        // per log unit; room for five points.
        std::array<double, 5> x {}, y {}, m {};
        int count = 0;
        double nyquist = 0.0;
        double dipStartHz = 0.0;
        double dipDb = 0.0;

        void addPoint (double hz, double db) noexcept
        {
            x[(size_t) count] = std::log (hz);
            y[(size_t) count] = db;
            ++count;
        }

        // End slopes take the adjacent secant; inner slopes take the harmonic mean of the two
        // neighbouring secants, or 0 where they differ in sign or one is flat, which keeps each
        // segment monotone. Secants 2 and 6 give 2 / (0.5 + 0.1667) = 3.
        void finish() noexcept
        {
            if (count < 2)
            {
                m.fill (0.0);
                return;
            }

            std::array<double, 5> secant {};
            for (int i = 0; i + 1 < count; ++i)
                secant[(size_t) i] = (y[(size_t) i + 1] - y[(size_t) i]) / (x[(size_t) i + 1] - x[(size_t) i]);

            m[0] = secant[0];
            m[(size_t) count - 1] = secant[(size_t) count - 2];
            for (int i = 1; i + 1 < count; ++i)
            {
                const double a = secant[(size_t) i - 1], b = secant[(size_t) i];
                m[(size_t) i] = (a * b <= 0.0) ? 0.0 : 2.0 / (1.0 / a + 1.0 / b);
            }
        }

        // Raised cosine from 0 at dipStartHz to 1 at nyquist; halfway between them it is 0.5. Zero
        // everywhere while dipStartHz is 0.
        double dipShape (double hz) const noexcept
        {
            if (dipStartHz <= 0.0 || hz <= dipStartHz)
                return 0.0;
            const double t = std::min (1.0, (hz - dipStartHz) / (nyquist - dipStartHz));
            return 0.5 - 0.5 * std::cos (kPi * t);
        }

        // Cubic Hermite interpolation on the segment holding lx, with the tangents from finish
        // scaled by the segment width h. At or below the first point, or with fewer than two
        // points, the level is y[0].
        double shapeDb (double hz) const noexcept
        {
            const int last = count - 1;
            if (hz <= 0.0 || std::log (hz) <= x[0] || count < 2)
                return y[0];

            const double lx = std::log (hz);
            if (lx >= x[(size_t) last])
                return y[(size_t) last] + m[(size_t) last] * (lx - x[(size_t) last]);

            int i = 0;
            while (lx > x[(size_t) i + 1])
                ++i;
            const double h = x[(size_t) i + 1] - x[(size_t) i];
            const double t = (lx - x[(size_t) i]) / h;
            const double t2 = t * t, t3 = t2 * t;
            return (2 * t3 - 3 * t2 + 1) * y[(size_t) i] + (t3 - 2 * t2 + t) * h * m[(size_t) i] +
                   (-2 * t3 + 3 * t2) * y[(size_t) i + 1] + (t3 - t2) * h * m[(size_t) i + 1];
        }

        // Floored at -100 dB so the log spectrum in designTop stays finite.
        double levelDb (double hz) const noexcept
        {
            return std::max (kMinLevelDb, shapeDb (hz) + dipDb * dipShape (hz));
        }
    };

    // In-place complex transform of a power-of-two size, double precision, for the design only.
    void transform (double* re, double* im, int n, bool inverse) noexcept
    {
        // Bit-reversal permutation: j tracks the bit-reversed index of i, and each pair is swapped
        // once because of the i < j test.
        for (int i = 1, j = 0; i < n; ++i)
        {
            int bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
            {
                std::swap (re[i], re[j]);
                std::swap (im[i], im[j]);
            }
        }

        // Forward uses the negative exponent, inverse the positive one with the 1/n scaling at the
        // end, so forward then inverse returns the input.
        const double sign = inverse ? 1.0 : -1.0;
        // Radix-2 butterflies, doubling the length each pass; the twiddle is computed once per k
        // and reused across every group.
        for (int length = 2; length <= n; length <<= 1)
        {
            const int half = length / 2;
            for (int k = 0; k < half; ++k)
            {
                const double angle = sign * 2.0 * kPi * k / length;
                const double wRe = std::cos (angle), wIm = std::sin (angle);
                for (int start = 0; start < n; start += length)
                {
                    const int a = start + k, b = a + half;
                    const double vRe = re[b] * wRe - im[b] * wIm;
                    const double vIm = re[b] * wIm + im[b] * wRe;
                    re[b] = re[a] - vRe;
                    im[b] = im[a] - vIm;
                    re[a] += vRe;
                    im[a] += vIm;
                }
            }
        }

        if (inverse)
            for (int i = 0; i < n; ++i)
            {
                re[i] /= n;
                im[i] /= n;
            }
    }

    TopCurve makeTopCurve (const KernelDesign& d, const LowEnd& low, double sampleRate) noexcept
    {
        // rateGainLog is a natural-log gain; ln 10 / 20 converts it to dB, so a value of -ln 10 /
        // 20 gives -1 dB.
        const double rateDb = d.rateGainLog * 20.0 / std::numbers::ln10;
        const double nyquist = 0.5 * sampleRate;

        TopCurve curve;
        curve.nyquist = nyquist;
        // Each point is the level the top end must supply so that top times low end gives the
        // table's level relative to the rate gain. Points at or above Nyquist are dropped.
        curve.addPoint (kMidHz, -rateDb - low.magnitudeDb (kMidHz, sampleRate));
        for (size_t i = 0; i < kTopHz.size(); ++i)
            if (kTopHz[i] < nyquist)
                curve.addPoint (kTopHz[i], d.topDb[i] - rateDb - low.magnitudeDb (kTopHz[i], sampleRate));
        curve.finish();

        // Above the last tabled point the response is free: shape it so that the geometric mean
        // of the magnitude is 1, which makes the minimum-phase response start at exactly 1.
        if (kTopHz.back() < nyquist)
        {
            curve.dipStartHz = kTopHz.back();
            constexpr int n = KernelDesignScratch::kCepstrumSize;
            double meanDb = 0.0, meanShape = 0.0;
            for (int k = 0; k <= n / 2; ++k)
            {
                // Bins 0 and n/2 occur once in the full spectrum, every other bin twice (itself
                // and its mirror), so the weighted sum is the mean over all n bins.
                const double weight = (k == 0 || k == n / 2) ? 1.0 : 2.0;
                const double hz = k * sampleRate / n;
                meanDb += weight * curve.shapeDb (hz);
                meanShape += weight * curve.dipShape (hz);
            }
            // The dip depth makes the weighted sum of shapeDb + dipDb * dipShape zero, limited to
            // between -60 and 0 dB.
            curve.dipDb = std::clamp (-meanDb / meanShape, -60.0, 0.0);
        }
        return curve;
    }

    // Minimum-phase impulse response of the top curve by the folded cepstrum.
    int designTop (const TopCurve& curve, double sampleRate, KernelDesignScratch& s) noexcept
    {
        constexpr int n = KernelDesignScratch::kCepstrumSize;
        double* re = s.re.data();
        double* im = s.im.data();

        // Log magnitude on bins 0 to n/2, mirrored into the upper half, so the spectrum is real
        // and even and its cepstrum real.
        for (int k = 0; k <= n / 2; ++k)
        {
            re[k] = dbToLog (curve.levelDb (k * sampleRate / n));
            if (k > 0 && k < n / 2)
                re[n - k] = re[k];
        }
        std::fill (s.im.begin(), s.im.end(), 0.0);

        // The inverse transform gives the real cepstrum.
        transform (re, im, n, true);
        // Folding: doubling the causal part, zeroing the anticausal part and keeping bins 0 and
        // n/2 gives the cepstrum of the minimum-phase response with the same magnitude.
        for (int i = 1; i < n / 2; ++i)
            re[i] *= 2.0;
        for (int i = n / 2 + 1; i < n; ++i)
            re[i] = 0.0;
        std::fill (s.im.begin(), s.im.end(), 0.0);

        // The forward transform yields the complex log spectrum, real part log magnitude and
        // imaginary part phase; exp turns it back into a spectrum.
        transform (re, im, n, false);
        for (int k = 0; k < n; ++k)
        {
            const double magnitude = std::exp (re[k]);
            re[k] = magnitude * std::cos (im[k]);
            im[k] = magnitude * std::sin (im[k]);
        }
        transform (re, im, n, true);

        // One millisecond of taps: 48000 Hz gives 48, kept between 8 and kMaxTopTaps.
        const int taps =
            std::clamp ((int) std::lround (kTopLengthSeconds * sampleRate), 8, KernelDesignScratch::kMaxTopTaps);
        std::copy (re, re + taps, s.top.begin());
        return taps;
    }

    // Feeds every sample of the design's impulse response to sink (index, value).
    template <typename Sink>
    void render (const KernelDesign& d, KernelDesignScratch& s, Sink&& sink) noexcept
    {
        const double sampleRate = d.sampleRate;
        LowEnd low (d, sampleRate);
        const auto curve = makeTopCurve (d, low, sampleRate);
        const int taps = designTop (curve, sampleRate, s);

        // The mask assumes kMaxTopTaps is a power of two; the ring holds the last kMaxTopTaps
        // low-end samples, enough for any tap count designTop returns.
        constexpr int historyMask = KernelDesignScratch::kMaxTopTaps - 1;
        s.lowHistory.fill (0.0);

        const int length = d.partitions * kBlockSamples;
        for (int i = 0; i < length; ++i)
        {
            // The low end is driven by a unit impulse, one output per step.
            s.lowHistory[(size_t) (i & historyMask)] = low.tick (i == 0 ? 1.0 : 0.0);

            double sum = 0.0;
            // Direct convolution of the top FIR with the low-end history; j <= i keeps early sums
            // from reaching before the first sample. The first output is top[0] times 1.
            for (int j = 0; j < taps && j <= i; ++j)
                sum += s.top[(size_t) j] * s.lowHistory[(size_t) ((i - j) & historyMask)];
            sink (i, sum);
        }
    }
} // namespace

int partitionsForRate (double sampleRate) noexcept
{
    // About 93 ms of response in whole blocks: with 64-sample blocks, 48000 Hz gives 4464 / 64 =
    // 69.75, rounded to 70.
    return std::clamp ((int) std::lround (sampleRate * 0.093 / kBlockSamples), 1, kMaxPartitions);
}

void designKernel (const KernelDesign& design, KernelSpectra& out, KernelDesignScratch& scratch,
                   const Transform128& transform128, PartitionedSpectra* partitioned) noexcept
{
    // The clamped count also goes to render, so the sink never writes past the kMaxPartitions
    // spectra in out.
    out.partitions = std::clamp (design.partitions, 0, kMaxPartitions);
    KernelDesign d = design;
    d.partitions = out.partitions;

    // The same samples also go to writer, laid out by the plan for this rate and count.
    PartitionedSpectraWriter writer (partitioned, planFor (d.sampleRate, out.partitions));

    render (d, scratch,
            [&] (int index, double value)
            {
                writer.add (index, value);

                const int partition = index / kBlockSamples;
                const int position = index % kBlockSamples;
                float* re = out.re.data() + partition * kTransformSize;
                float* im = out.im.data() + partition * kTransformSize;

                // Each block's arrays are cleared at its first sample, leaving the upper half zero
                // as padding, and transformed once its last sample arrives; the length is a whole
                // number of blocks, so every block gets transformed.
                if (position == 0)
                {
                    std::fill (re, re + kTransformSize, 0.0f);
                    std::fill (im, im + kTransformSize, 0.0f);
                }
                re[position] = (float) value;
                if (position == kBlockSamples - 1)
                    transform128.forward (re, im);
            });
    writer.finish();
}

std::vector<double> impulseResponse (const KernelDesign& design)
{
    auto scratch = std::make_unique<KernelDesignScratch>();
    std::vector<double> out ((size_t) design.partitions * kBlockSamples);
    render (design, *scratch, [&] (int index, double value) { out[(size_t) index] = value; });
    return out;
}

// Each partition spectrum is inverted and only its first kBlockSamples samples are kept, dropping
// the padded half; concatenating them rebuilds the time response.
std::vector<double> impulseResponse (const KernelSet& kernel)
{
    const Transform128 transform128;
    std::vector<double> out;
    out.reserve ((size_t) kernel.partitions * kBlockSamples);

    std::array<float, kTransformSize> re {}, im {};
    for (int p = 0; p < kernel.partitions; ++p)
    {
        std::copy_n (kernel.re + p * kTransformSize, kTransformSize, re.begin());
        std::copy_n (kernel.im + p * kTransformSize, kTransformSize, im.begin());
        transform128.inverse (re.data(), im.data());
        out.insert (out.end(), re.begin(), re.begin() + kBlockSamples);
    }
    return out;
}

double magnitudeDb (const std::vector<double>& impulse, double frequencyHz, double sampleRate)
{
    // Direct sum over every sample at one frequency, so the cost grows with the response's length.
    const double w = 2.0 * kPi * frequencyHz / sampleRate;
    std::complex<double> sum;
    for (size_t i = 0; i < impulse.size(); ++i)
        sum += impulse[i] * std::polar (1.0, -w * (double) i);
    return 20.0 * std::log10 (std::abs (sum));
}

} // namespace greylag
