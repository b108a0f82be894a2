#pragma once

// Written by tools/HalfbandDesign.cpp: linear-phase half-band filters (Kaiser window) for the
// tube stage's oversampling. Each has a centre tap of 1/2, zeros at even offsets from it and
// the side taps below at offsets 1, 3, 5 ... on both sides.

#include <array>

namespace greylag
{

// host rate <-> 2x: centre at tap 40; passband to 0.210 of its rate within 0.00009 dB, stopband from 0.290 at -99.7 dB.
inline constexpr int kStageOneCenter = 40;
inline constexpr std::array<float, 20> kStageOneTaps {
    3.173675549e-01f,
    -1.033062850e-01f,
    5.909833381e-02f,
    -3.928313121e-02f,
    2.773639391e-02f,
    -2.008141430e-02f,
    1.464253296e-02f,
    -1.063572644e-02f,
    7.637158728e-03f,
    -5.388656972e-03f,
    3.715878986e-03f,
    -2.490733418e-03f,
    1.613230173e-03f,
    -1.002497319e-03f,
    5.922591685e-04f,
    -3.284459650e-04f,
    1.677303463e-04f,
    -7.637065365e-05f,
    2.906914212e-05f,
    -7.744558487e-06f,
};

// 2x <-> 4x: centre at tap 16; passband to 0.145 of its rate within 0.00010 dB, stopband from 0.355 at -98.6 dB.
inline constexpr int kStageTwoCenter = 16;
inline constexpr std::array<float, 8> kStageTwoTaps {
    3.124613989e-01f,
    -8.968105296e-02f,
    3.961452300e-02f,
    -1.753142587e-02f,
    6.902243377e-03f,
    -2.208622297e-03f,
    5.006060757e-04f,
    -5.467208545e-05f,
};

} // namespace greylag
