#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <vector>

// Drawing helpers of the face art generator: a float canvas with premultiplied alpha, seeded
// noise, blurs and the one light that every part is shaded by. Nothing here reads the clock or
// shares an image between threads, so the same inputs give the same pixels.
namespace kelderwick::faceart
{

struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f; // premultiplied

    static Rgba opaque (float r, float g, float b) noexcept { return { r, g, b, 1.0f }; }
    static Rgba of (juce::Colour c) noexcept;
    Rgba scaled (float k) const noexcept { return { r * k, g * k, b * k, a * k }; }
};

// src over dst.
inline Rgba over (Rgba src, Rgba dst) noexcept
{
    const float k = 1.0f - src.a;
    return { src.r + dst.r * k, src.g + dst.g * k, src.b + dst.b * k, src.a + dst.a * k };
}

struct Canvas
{
    Canvas() = default;
    Canvas (int w, int h, Rgba fill = {}) : width (w), height (h), px ((size_t) (w * h), fill) {}

    Rgba& at (int x, int y) noexcept { return px[(size_t) (y * width + x)]; }
    const Rgba& at (int x, int y) const noexcept { return px[(size_t) (y * width + x)]; }

    void drawOver (const Canvas& src, int dx, int dy);

    int width = 0, height = 0;
    std::vector<Rgba> px;
};

// One coverage value per pixel, 0..1.
struct Mask
{
    Mask() = default;
    Mask (int w, int h) : width (w), height (h), v ((size_t) (w * h), 0.0f) {}

    float& at (int x, int y) noexcept { return v[(size_t) (y * width + x)]; }
    float at (int x, int y) const noexcept { return v[(size_t) (y * width + x)]; }

    int width = 0, height = 0;
    std::vector<float> v;
};

// What juce::Graphics draws (text, ticks, outlines) as coverage: the alpha of whatever it paints.
Mask rasterise (int width, int height, const std::function<void (juce::Graphics&)>& paint);

// Three box blurs of the given radius, approximately a Gaussian.
void blur (Mask& mask, int radius);

// Half the size, each pixel the mean of four.
Canvas downsample (const Canvas& big);

// The canvas as an ARGB image, with +/- half a level of dither from the seed.
juce::Image toImage (const Canvas& canvas, uint32_t seed);

// Seeded white noise in 0..1 from integer coordinates; the same on every machine.
float hashNoise (int x, int y, uint32_t seed) noexcept;

// Smooth value noise in 0..1 with the given feature size in pixels.
float valueNoise (float x, float y, float size, uint32_t seed) noexcept;

// The key light, upper left and in front of the panel, and the view along the panel's normal.
// Coordinates: x right, y down, z out of the panel.
struct Light
{
    static constexpr float lx = -0.52f, ly = -0.56f, lz = 0.645f;      // unit vector
    static constexpr float hx = -0.2867f, hy = -0.3087f, hz = 0.9069f; // half vector with the view
};

// Lambert and Blinn-Phong terms for a unit normal.
struct Shade
{
    float diffuse = 0.0f;
    float nDotH = 0.0f;
};
Shade shadeNormal (float nx, float ny, float nz) noexcept;

// The normal of a height field in pixels, stored row by row (w x h), by central differences.
void normalAt (const std::vector<float>& height, int w, int h, int x, int y, float& nx, float& ny, float& nz) noexcept;

inline float smoothstep (float e0, float e1, float x) noexcept
{
    const float t = juce::jlimit (0.0f, 1.0f, (x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

constexpr float degToRad = 0.017453292f;

} // namespace kelderwick::faceart
