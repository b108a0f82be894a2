// Fits the low end of each tabled kernel's design to its tabled response and prints the
// design constants for engine/greylag/GreylagKernels.h, with the response they give.
//
//   kwt7_kernel_design            fit from the current constants and print
//   kwt7_kernel_design --check    only print the response of the current constants

#include <greylag/GreylagKernels.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

using namespace greylag;

namespace
{
// The fit matches only the first kLowPoints entries of kResponseHz, so four residuals steer five
// parameters, and the normal equations are singular without the damping added in fitLowEnd.
constexpr int kLowPoints = 4;
constexpr int kParams = 5;

struct Fit
{
    // Frequencies and Q are fitted as natural logs, so a step is a ratio and exp always gives a
    // positive value; shelfDb is fitted as it stands.
    std::array<double, kParams> u {}; // ln highPassHz, ln highPassQ, ln firstOrderHz, ln shelfHz, shelfDb
};

// Starts from designFor, so every field the fit does not touch keeps the tabled design's value;
// only the five low-end fields are replaced.
KernelDesign toDesign (const TabledKernel& t, const Fit& f)
{
    auto d = designFor (t);
    d.highPassHz = std::exp (f.u[0]);
    d.highPassQ = std::exp (f.u[1]);
    d.firstOrderHz = std::exp (f.u[2]);
    d.shelfHz = std::exp (f.u[3]);
    d.shelfDb = f.u[4];
    return d;
}

// Converts the tabled natural-log rate gain to decibels: 20 / ln 10 is about 8.686, so a
// rateGainLog of 0.1 adds about 0.87 dB.
double rateDb (const TabledKernel& t)
{
    return t.rateGainLog * 20.0 / std::numbers::ln10;
}

// Each residual is the kernel's level in dB at one low response point, with the rate gain added,
// minus the tabled level there; zero means an exact match.
std::array<double, kLowPoints> lowResiduals (const TabledKernel& t, const Fit& f)
{
    const auto ir = impulseResponse (toDesign (t, f));
    std::array<double, kLowPoints> r {};
    for (int i = 0; i < kLowPoints; ++i)
        r[(size_t) i] = magnitudeDb (ir, kResponseHz[(size_t) i], t.sampleRate) + rateDb (t) - t.responseDb[(size_t) i];
    return r;
}

// Sum of the squared dB errors; fitLowEnd stops once it falls to 1e-8.
double cost (const std::array<double, kLowPoints>& r)
{
    double c = 0.0;
    for (double v : r)
        c += v * v;
    return c;
}

// Levenberg-Marquardt on the low-end parameters against four residuals, numeric Jacobian.
Fit fitLowEnd (const TabledKernel& t)
{
    Fit fit;
    fit.u = { std::log (t.highPassHz), std::log (t.highPassQ), std::log (t.firstOrderHz), std::log (t.shelfHz),
              t.shelfDb };
    auto r = lowResiduals (t, fit);
    double lambda = 1e-2;

    // At most 60 outer iterations, each of which rebuilds the Jacobian at the current fit.
    for (int iteration = 0; iteration < 60 && cost (r) > 1e-8; ++iteration)
    {
        double j[kLowPoints][kParams];
        // Forward differences with a step of 1e-5 in each parameter, which costs one extra impulse
        // response per parameter.
        for (int p = 0; p < kParams; ++p)
        {
            Fit probe = fit;
            probe.u[(size_t) p] += 1e-5;
            const auto rp = lowResiduals (t, probe);
            for (int i = 0; i < kLowPoints; ++i)
                j[i][p] = (rp[(size_t) i] - r[(size_t) i]) / 1e-5;
        }

        // Up to ten tries per iteration, each with lambda ten times larger; if none lowers the
        // cost, the fit stays as it was and the next iteration starts from the same point with the
        // larger lambda.
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            // Solve (J^T J + lambda diag) delta = -J^T r by Gaussian elimination.
            double a[kParams][kParams + 1] {};
            for (int p = 0; p < kParams; ++p)
            {
                for (int q = 0; q < kParams; ++q)
                    for (int i = 0; i < kLowPoints; ++i)
                        a[p][q] += j[i][p] * j[i][q];
                // Scales the diagonal by 1 + lambda; the tiny constant keeps a pivot nonzero when
                // a parameter moves no residual at all.
                a[p][p] *= 1.0 + lambda;
                a[p][p] += 1e-12;
                for (int i = 0; i < kLowPoints; ++i)
                    a[p][kParams] -= j[i][p] * r[(size_t) i];
            }
            // Gauss-Jordan with partial pivoting: each column is cleared from every other row, so
            // the matrix ends diagonal and each unknown is its right-hand side divided by its
            // diagonal entry.
            for (int c = 0; c < kParams; ++c)
            {
                int pivot = c;
                for (int row = c + 1; row < kParams; ++row)
                    if (std::fabs (a[row][c]) > std::fabs (a[pivot][c]))
                        pivot = row;
                for (int col = 0; col <= kParams; ++col)
                    std::swap (a[c][col], a[pivot][col]);
                for (int row = 0; row < kParams; ++row)
                    if (row != c)
                    {
                        const double factor = a[row][c] / a[c][c];
                        for (int col = c; col <= kParams; ++col)
                            a[row][col] -= factor * a[c][col];
                    }
            }

            Fit next = fit;
            for (int p = 0; p < kParams; ++p)
                next.u[(size_t) p] += a[p][kParams] / a[p][p];
            // Q is held to 0.3 .. 3, the first-order corner to 0.05 .. 20 Hz and the shelf to 20
            // .. 600 Hz; the high-pass frequency and the shelf gain are left free.
            next.u[1] = std::clamp (next.u[1], std::log (0.3), std::log (3.0));
            next.u[2] = std::clamp (next.u[2], std::log (0.05), std::log (20.0));
            next.u[3] = std::clamp (next.u[3], std::log (20.0), std::log (600.0));

            const auto rn = lowResiduals (t, next);
            // An accepted step multiplies lambda by 0.3, down to a floor of 1e-6.
            if (cost (rn) < cost (r))
            {
                fit = next;
                r = rn;
                lambda = std::max (1e-6, lambda * 0.3);
                break;
            }
            lambda *= 10.0;
        }
    }
    return fit;
}

void report (const TabledKernel& t, const KernelDesign& d)
{
    const auto ir = impulseResponse (d);
    // Samples within 0.2 ms: at 48000 Hz this is 9, and because the test is i <= window, 10
    // samples are counted.
    const int window = (int) (0.0002 * t.sampleRate);
    double early = 0.0, total = 0.0;
    for (size_t i = 0; i < ir.size(); ++i)
    {
        total += ir[i] * ir[i];
        if ((int) i <= window)
            early += ir[i] * ir[i];
    }

    std::printf ("%6.0f Hz  h[0] %.9f  energy in 0.2 ms %.4f %%\n", t.sampleRate, ir[0], 100.0 * early / total);
    std::printf ("   Hz      table   kernel\n");
    // The table column of this row is printed as 0.00, the table's reference level; the kernel
    // column is measured at kMidHz.
    std::printf ("   1250    %+5.2f   %+6.3f\n", 0.0, magnitudeDb (ir, kMidHz, t.sampleRate) + rateDb (t));
    for (size_t i = 0; i < kResponseHz.size(); ++i)
        std::printf ("   %-7.0f %+5.1f   %+6.3f\n", kResponseHz[i], t.responseDb[i],
                     magnitudeDb (ir, kResponseHz[i], t.sampleRate) + rateDb (t));

    std::printf ("   between the points:");
    // Frequencies off the tabled points, to show how the kernel behaves between them.
    for (double hz : { 3.0, 7.0, 14.0, 30.0, 50.0, 80.0, 300.0, 600.0, 2500.0 })
        std::printf ("  %g Hz %+.2f", hz, magnitudeDb (ir, hz, t.sampleRate) + rateDb (t));
    std::printf ("\n");
}
} // namespace

int main (int argc, char** argv)
{
    // Only an exact first argument of --check skips the fit; any other argument is ignored.
    const bool checkOnly = argc > 1 && std::strcmp (argv[1], "--check") == 0;

    for (const auto& tabled : kTabledKernels)
    {
        // In check mode the design is reported exactly as designFor gives it.
        auto design = designFor (tabled);
        if (! checkOnly)
        {
            const auto fit = fitLowEnd (tabled);
            design = toDesign (tabled, fit);
            std::printf ("fitted: %.9g, %.9g, %.9g, %.9g, %.9g\n", design.highPassHz, design.highPassQ,
                         design.firstOrderHz, design.shelfHz, design.shelfDb);
        }
        report (tabled, design);
    }
    return 0;
}
