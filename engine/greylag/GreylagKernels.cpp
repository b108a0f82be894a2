/*
 * Designs every tabled kernel once and serves its spectra by exact rate, and derives designs for
 * rates between tabled ones. The first call to bank() builds spectra and partitioned spectra for
 * all tabled rates with one shared transform and scratch. tabledKernel and tabledPartitionedKernel
 * find the table entry with findTabled and use its position in kTabledKernels to pick the matching
 * slot in the bank. deriveDesign takes its low end from the nearest tabled rate.
 */
#include "GreylagKernels.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace greylag
{
namespace
{
    struct KernelBank
    {
        // Heap storage keeps the large spectra out of static storage, and slot i belongs to
        // kTabledKernels[i].
        std::array<std::unique_ptr<KernelSpectra>, kTabledKernels.size()> spectra;
        std::array<std::unique_ptr<PartitionedSpectra>, kTabledKernels.size()> partitioned;

        KernelBank()
        {
            const Transform128 transform;
            auto scratch = std::make_unique<KernelDesignScratch>();
            for (size_t i = 0; i < kTabledKernels.size(); ++i)
            {
                spectra[i] = std::make_unique<KernelSpectra>();
                partitioned[i] = std::make_unique<PartitionedSpectra>();
                designKernel (designFor (kTabledKernels[i]), *spectra[i], *scratch, transform, partitioned[i].get());
            }
        }
    };

    const KernelBank& bank()
    {
        // A function-local static is built once, on its first call, and the language makes that
        // construction thread-safe.
        static const KernelBank instance;
        return instance;
    }

    double interpolate (double a, double b, double t) noexcept
    {
        return a + (b - a) * t;
    }
} // namespace

KernelDesign designFor (const TabledKernel& tabled) noexcept
{
    KernelDesign d;
    d.sampleRate = tabled.sampleRate;
    d.partitions = tabled.partitions;
    d.rateGainLog = tabled.rateGainLog;
    for (size_t i = 0; i < d.topDb.size(); ++i)
        d.topDb[i] = tabled.responseDb[4 + i];
    d.highPassHz = tabled.highPassHz;
    d.highPassQ = tabled.highPassQ;
    d.firstOrderHz = tabled.firstOrderHz;
    d.shelfHz = tabled.shelfHz;
    d.shelfDb = tabled.shelfDb;
    return d;
}

const TabledKernel* findTabled (double sampleRate) noexcept
{
    for (const auto& k : kTabledKernels)
        if (k.sampleRate == sampleRate)
            return &k;
    return nullptr;
}

KernelDesign deriveDesign (double sampleRate) noexcept
{
    size_t upper = 0;
    // Stops at the first tabled rate at or above sampleRate, or at the last entry.
    while (upper + 1 < kTabledKernels.size() && kTabledKernels[upper].sampleRate < sampleRate)
        ++upper;
    // For 60000 Hz, upper lands on 88200 and lower on 48000. Below 44100 or above 384000 both stay
    // on the end entry, so span is 0 and t is 0.
    const size_t lower = upper > 0 && kTabledKernels[upper].sampleRate >= sampleRate ? upper - 1 : upper;

    const auto& lo = kTabledKernels[lower];
    const auto& hi = kTabledKernels[upper];
    const double span = std::log (hi.sampleRate / lo.sampleRate);
    // t is the position on a log-frequency scale. For 60000 Hz, log(1.25) / log(1.8375) gives
    // about 0.37, so the low end comes from 48000.
    const double t = span > 0.0 ? std::clamp (std::log (sampleRate / lo.sampleRate) / span, 0.0, 1.0) : 0.0;
    const auto& nearest = t < 0.5 ? lo : hi;

    KernelDesign d = designFor (nearest);
    d.sampleRate = sampleRate;
    d.partitions = partitionsForRate (sampleRate);
    d.rateGainLog = interpolate (lo.rateGainLog, hi.rateGainLog, t);
    for (size_t i = 0; i < d.topDb.size(); ++i)
        d.topDb[i] = interpolate (lo.responseDb[4 + i], hi.responseDb[4 + i], t);
    return d;
}

KernelSet tabledKernel (double sampleRate) noexcept
{
    const auto* tabled = findTabled (sampleRate);
    if (tabled == nullptr)
        return {};
    // Pointer difference gives the entry's index in kTabledKernels, which matches its bank slot.
    return bank().spectra[(size_t) (tabled - kTabledKernels.data())]->set();
}

const PartitionedSpectra* tabledPartitionedKernel (double sampleRate) noexcept
{
    const auto* tabled = findTabled (sampleRate);
    if (tabled == nullptr)
        return nullptr;
    return bank().partitioned[(size_t) (tabled - kTabledKernels.data())].get();
}

} // namespace greylag
