#pragma once

#include "GreylagKernelDesign.h"

#include <array>

namespace greylag
{

// Frequencies of the tabled response points; 1250 Hz (kMidHz) is 0 dB at every rate.
inline constexpr std::array<double, 8> kResponseHz { 5.0, 10.0, 20.0, 160.0, 5000.0, 10000.0, 16000.0, 20000.0 };

// One supported rate: its kernel's length, level and response, and the low-end design fitted
// to that response by tools/KernelDesign.cpp.
struct TabledKernel
{
    double sampleRate;
    int partitions;
    double rateGainLog;
    std::array<double, 8> responseDb; // at kResponseHz, rate gain included
    double highPassHz;
    double highPassQ;
    double firstOrderHz;
    double shelfHz;
    double shelfDb;
};

// clang-format off
inline constexpr TabledKernel kKernel44100  {  44100.0,  64, kRate44100,  { -18.9, -3.5, 0.5, 0.2, -0.2, -0.9, -2.4, -4.6 }, 11.4757, 1.94871, 17.9218, 600, 0.227158 };
inline constexpr TabledKernel kKernel48000  {  48000.0,  70, kRate48000,  { -18.3, -3.4, 0.6, 0.2, -0.3, -1.4, -3.3, -5.8 }, 11.3307, 1.75726, 16.2201, 600, 0.249666 };
inline constexpr TabledKernel kKernel88200  {  88200.0, 128, kRate88200,  {  -8.9, -1.2, 1.0, 0.2, -0.3, -1.2, -2.9, -4.3 }, 7.543, 0.522067, 1.25363, 45.9272, 2.38655 };
inline constexpr TabledKernel kKernel96000  {  96000.0, 140, kRate96000,  {  -8.7, -1.1, 1.0, 0.2, -0.4, -1.4, -3.4, -4.9 }, 7.41739, 0.525372, 1.18684, 45.9334, 2.31789 };
inline constexpr TabledKernel kKernel192000 { 192000.0, 279, kRate192000, {  -5.3,  0.4, 1.5, 0.2, -0.4, -1.3, -2.9, -3.7 }, 5.63565, 0.523563, 0.341118, 43.9321, 2.4799 };
inline constexpr TabledKernel kKernel384000 { 384000.0, 558, kRate384000, {  -3.8,  1.2, 1.7, 0.2, -0.4, -1.3, -2.6, -3.1 }, 4.26493, 0.519981, 1.60674, 43.8018, 2.4944 };
// clang-format on

inline constexpr std::array<TabledKernel, 6> kTabledKernels { kKernel44100, kKernel48000,  kKernel88200,
                                                              kKernel96000, kKernel192000, kKernel384000 };

// Rates between these without a tabled kernel get one derived from their neighbours.
inline constexpr double kMinDerivedRate = 22050.0;
inline constexpr double kMaxDerivedRate = 384000.0;

KernelDesign designFor (const TabledKernel& tabled) noexcept;

// The tabled kernel for exactly this rate, or nullptr.
const TabledKernel* findTabled (double sampleRate) noexcept;

// A design for a rate without a tabled kernel: the low end of the nearest tabled rate and a top
// end and level between the two neighbouring ones.
KernelDesign deriveDesign (double sampleRate) noexcept;

// The spectra of a tabled kernel; they are computed once, on first use of any of them.
// The engine touches them on construction so the audio thread never computes them.
// An empty set when the rate has no tabled kernel.
KernelSet tabledKernel (double sampleRate) noexcept;

// The same kernel in the engine's partitioning, or nullptr.
const PartitionedSpectra* tabledPartitionedKernel (double sampleRate) noexcept;

} // namespace greylag
