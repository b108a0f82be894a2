/*
 * Reads a threshold and a ratio back from a measured transfer curve of (input, output) level pairs
 * with the quietest input first. The threshold comes from where the gain first sags, and the ratio
 * from the slope over the curve's top 6 dB.
 */
#include "HwTransferReading.h"

namespace kelderwick::hw
{

std::optional<float> measuredThresholdDb (const Curve& curve)
{
    if (curve.size() < 3)
        return std::nullopt;
    const float firstGain = curve[0].second - curve[0].first;
    for (size_t j = 1; j < curve.size(); ++j)
        if (curve[j].second - curve[j].first < firstGain - 1.0f)
            return curve[j - 1].first;
    return std::nullopt;
}

juce::String measuredRatio (const Curve& curve)
{
    if (curve.size() <= 2)
        return {};
    const auto last = curve.back();
    // Walks down from the loudest point to the first point at least 6 dB of input below it; 5.999
    // lets a point exactly 6 dB down count despite float rounding.
    for (auto p = curve.rbegin() + 1; p != curve.rend(); ++p)
    {
        if (p->first > last.first - 5.999f)
            continue;
        const float rise = last.second - p->second;
        if (rise <= 0.001f)
            return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1"));
        // Input span over output rise: 6 dB in giving 1.5 dB out reads 4.0:1, and 6 dB in giving
        // 0.5 dB out reads 12:1.
        const float ratio = (last.first - p->first) / rise;
        if (ratio < 1.1f)
            return {};
        return (ratio >= 10.0f ? juce::String (juce::roundToInt (ratio)) : juce::String (ratio, 1)) + ":1";
    }
    return {};
}

} // namespace kelderwick::hw
