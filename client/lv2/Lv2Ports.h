#pragma once

#include <cstdint>

namespace kelderwick::lv2
{

// The plug-in's ports in index order. The entry and the metadata generator both count from here;
// the processor's parameters follow the fixed ports, one control input each, bypass last.
enum Port : uint32_t
{
    audioInLeft,
    audioInRight,
    audioOutLeft,
    audioOutRight,
    events,
    latency,
    freeWheeling,
    // The host's own on/off switch (lv2:enabled: 1 processes); it drives the bypass parameter.
    enabled,
    gainReduction,
    inputLevel,
    outputLevel,
    firstParameter
};

struct MeterPort
{
    Port index;
    const char* symbol;
    const char* name;
    float minimumDb;
    float maximumDb;
};

// Output controls a host can show: the limiter's gain reduction and the block's peak levels.
inline constexpr MeterPort meterPorts[] = {
    { gainReduction, "gainReduction", "Gain Reduction", -30.0f, 0.0f },
    { inputLevel, "inputLevel", "Input Level", -70.0f, 6.0f },
    { outputLevel, "outputLevel", "Output Level", -70.0f, 6.0f },
};

inline constexpr float levelFloorDb = -70.0f;

// Both the plug-in's and the UI's URIs hang off the plug-in's, which the build defines.
inline constexpr const char* pluginUri = KWT7_LV2_URI;
inline constexpr const char* uiUri = KWT7_LV2_URI "#ui";
inline constexpr const char* stateKeyUri = KWT7_LV2_URI "#state";
inline constexpr const char* factoryPresetUriPrefix = KWT7_LV2_URI "#preset-";

// The shared object's name inside the bundle, which the build gives it.
inline constexpr const char* binaryName = KWT7_LV2_BINARY;

} // namespace kelderwick::lv2
