#pragma once

#include "GreylagConstants.h"

#include <array>

namespace greylag
{

// One position of the time-constant switch; times in milliseconds.
struct TimeConstant
{
    float attackMs;
    float releaseMs;
    float release2Ms;
    bool twoStage;
};

inline constexpr std::array<TimeConstant, 6> tcTimes { {
    { 0.2f, 300.0f, 0.0f, false },
    { 0.2f, 800.0f, 0.0f, false },
    { 0.4f, 2000.0f, 0.0f, false },
    { 0.8f, 5000.0f, 0.0f, false },
    { 0.2f, 2000.0f, 10000.0f, true },
    { 0.4f, 300.0f, 25000.0f, true },
} };

namespace paramId
{
    inline constexpr int inputGain = 0;
    inline constexpr int threshold = 1;
    inline constexpr int output = 2;
    inline constexpr int sidechainFilter = 3;
    inline constexpr int dcThreshold = 4;
    inline constexpr int mix = 5;
    inline constexpr int unused = 6;
    inline constexpr int timeConstant = 7;
    inline constexpr int on = 8;
    inline constexpr int externalSidechain = 9;
} // namespace paramId

// Ready-to-use coefficients of the engine, filled from normalised control values.
struct Params
{
    double inputGain = 0.501187;
    double outputGain = 1.0;
    double mix = 1.0;
    double makeup = kMakeup;
    float dryGain = 1.0f;
    bool on = true;
    bool active = false;
    float detectorCoefficient = -0.99738544f;
    float dcShare = 0.25f;
    float thresholdLevel = 1.0f;
    float attack = 0.90107512f;
    float release = 0.99993056f;
    float release2 = 0.0f;
    bool twoStage = false;
    bool externalSidechain = false;
    bool sidechainFilterOn = false;
    double b0 = 1.0, b1 = -2.0, b2 = 1.0, a1 = -2.0, a2 = 1.0;
    double sidechainFilterControl = 0.0;

    // v is normalised 0..1; unknown ids are ignored.
    void setParam (int id, double v, double sampleRate) noexcept;
};

// (float) exp (-1 / (t' * 0.001 * sampleRate)), t' being t in single precision.
float timeCoefficient (float timeMs, double sampleRate) noexcept;

} // namespace greylag
