#pragma once

#include "GreylagConstants.h"

namespace greylag
{

// The harmonic polynomial of the tube stage in Horner form, single precision throughout, up to
// its last multiplication by t and its constant term: the stage's output is harmonics (t) * t,
// scaled, plus kH10. Its even terms give the stage its asymmetry.
inline float harmonics (float t) noexcept
{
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
    return h;
}

} // namespace greylag
