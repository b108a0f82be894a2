#pragma once

namespace greylag
{

inline constexpr int kBlockSamples = 64;
inline constexpr int kTransformSize = 128;
inline constexpr int kMaxPartitions = 558;

inline constexpr double kInScale = 0.095;

// Harmonic polynomial of the tube stage, highest power first (signs applied in the Horner steps).
inline constexpr float kH0 = 0.428443968296051f;
inline constexpr float kH1 = 41.619327545166016f;
inline constexpr float kH2 = 1.2633328437805176f;
inline constexpr float kH3 = 94.16663360595703f;
inline constexpr float kH4 = 1.1503260135650635f;
inline constexpr float kH5 = 72.8733139038086f;
inline constexpr float kH6 = 0.33976301550865173f;
inline constexpr float kH7 = 22.722976684570312f;
inline constexpr float kH8 = 0.018826164305210114f;
inline constexpr float kH9 = 3.244933843612671f;
inline constexpr float kH10 = 3.623709926614538e-05f;

inline constexpr double kDbToGain = 0.1151292546497;
inline constexpr double kMakeup = 3.2734069487883053;

// Level of each rate's kernel, as natural logarithms of a linear gain.
inline constexpr double kRate44100 = -0.28782313662425;
inline constexpr double kRate48000 = -0.35690068941407;
inline constexpr double kRate88200 = -0.77136600615299;
inline constexpr double kRate96000 = -0.85195648440778;
inline constexpr double kRate192000 = -1.42760275765628;
inline constexpr double kRate384000 = -2.06081365822963;

} // namespace greylag
