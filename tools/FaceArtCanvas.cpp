/*
 * Implements the drawing helpers: premultiplied colour conversion and compositing, coverage masks
 * rasterised from juce::Graphics, separable mask blurs, 2x downsampling, conversion to a dithered
 * 8-bit image, and the noise and lighting math used for shading. Work happens on float canvases
 * and masks, and toImage is the step that quantises to bytes. Noise comes only from integer
 * coordinates and a seed, so the same inputs give the same values.
 */
#include "FaceArtCanvas.h"

#include <cmath>

namespace kelderwick::faceart
{

Rgba Rgba::of (juce::Colour c) noexcept
{
    // Premultiplies the channels by alpha, as over expects: red 1 at alpha 0.5 gives r 0.5, a 0.5.
    const float a = c.getFloatAlpha();
    return { c.getFloatRed() * a, c.getFloatGreen() * a, c.getFloatBlue() * a, a };
}

// Places src with its top-left at (dx, dy) and clips rows and columns to this canvas, so any
// overhang is cut off rather than wrapped.
void Canvas::drawOver (const Canvas& src, int dx, int dy)
{
    for (int y = 0; y < src.height; ++y)
    {
        const int ty = y + dy;
        if (ty < 0 || ty >= height)
            continue;
        for (int x = 0; x < src.width; ++x)
        {
            const int tx = x + dx;
            if (tx >= 0 && tx < width)
                at (tx, ty) = over (src.at (x, y), at (tx, ty));
        }
    }
}

Mask rasterise (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        paint (g);
    }
    // The image was cleared to transparent, so unpainted pixels read as zero coverage; colour is
    // ignored and only alpha is kept.
    Mask mask (width, height);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.at (x, y) = data.getPixelColour (x, y).getFloatAlpha();
    return mask;
}

namespace
{
    // One running-sum box filter of width 2*radius+1, with the end samples repeated past both ends
    // by clamping the index. The sum starts as the window around index 0, and each step adds the
    // sample entering at i+radius+1 and drops the one leaving at i-radius, so the cost does not
    // grow with the radius. Example: radius 1 on {0,3,6} gives {1,3,5}.
    void boxPass (std::vector<float>& line, std::vector<float>& scratch, int radius)
    {
        const int n = (int) line.size();
        const float norm = 1.0f / (float) (2 * radius + 1);
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            sum += line[(size_t) juce::jlimit (0, n - 1, i)];
        for (int i = 0; i < n; ++i)
        {
            scratch[(size_t) i] = sum * norm;
            sum += line[(size_t) juce::jlimit (0, n - 1, i + radius + 1)];
            sum -= line[(size_t) juce::jlimit (0, n - 1, i - radius)];
        }
        // The swap leaves the result in line and hands the old buffer to scratch for the next
        // pass; both must be the same size.
        line.swap (scratch);
    }
} // namespace

// Box filters are separable, so rows are blurred first and then columns, three passes each. One
// pair of buffers is reused and resized once per direction. A radius of 0 or below leaves the mask
// unchanged.
void blur (Mask& mask, int radius)
{
    if (radius <= 0)
        return;
    std::vector<float> line, scratch;
    line.resize ((size_t) mask.width);
    scratch.resize ((size_t) mask.width);
    for (int y = 0; y < mask.height; ++y)
    {
        for (int x = 0; x < mask.width; ++x)
            line[(size_t) x] = mask.at (x, y);
        for (int pass = 0; pass < 3; ++pass)
            boxPass (line, scratch, radius);
        for (int x = 0; x < mask.width; ++x)
            mask.at (x, y) = line[(size_t) x];
    }
    line.resize ((size_t) mask.height);
    scratch.resize ((size_t) mask.height);
    for (int x = 0; x < mask.width; ++x)
    {
        for (int y = 0; y < mask.height; ++y)
            line[(size_t) y] = mask.at (x, y);
        for (int pass = 0; pass < 3; ++pass)
            boxPass (line, scratch, radius);
        for (int y = 0; y < mask.height; ++y)
            mask.at (x, y) = line[(size_t) y];
    }
}

// Integer halving drops an odd last row or column: a 5x3 canvas gives 2x1. Because the values are
// premultiplied, a plain mean weights each colour by its alpha.
Canvas downsample (const Canvas& big)
{
    Canvas small (big.width / 2, big.height / 2);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
        {
            const auto& a = big.at (2 * x, 2 * y);
            const auto& b = big.at (2 * x + 1, 2 * y);
            const auto& c = big.at (2 * x, 2 * y + 1);
            const auto& d = big.at (2 * x + 1, 2 * y + 1);
            small.at (x, y) = { (a.r + b.r + c.r + d.r) * 0.25f, (a.g + b.g + c.g + d.g) * 0.25f,
                                (a.b + b.b + c.b + d.b) * 0.25f, (a.a + b.a + c.a + d.a) * 0.25f };
        }
    return small;
}

// Alpha is clamped to 0..1 and rounded by adding 0.5 before floor. Colour adds d instead, which is
// 0.5 plus the difference of two hash values at the pixel, so it lies between -0.5 and 1.5 and
// centres on 0.5; the rounding then moves by up to one level from pixel to pixel.
juce::Image toImage (const Canvas& canvas, uint32_t seed)
{
    // Not cleared, because the loop writes every pixel.
    juce::Image image (juce::Image::ARGB, canvas.width, canvas.height, false, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto level = [] (float v, float dither)
    { return (juce::uint8) juce::jlimit (0.0f, 255.0f, std::floor (v * 255.0f + dither)); };
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
        {
            const auto& p = canvas.at (x, y);
            const float a = juce::jlimit (0.0f, 1.0f, p.a);
            const auto alpha = level (a, 0.5f);
            // Triangular dither of one level, only where there is colour to dither.
            const float d = alpha == 0 ? 0.5f : 0.5f + hashNoise (x, y, seed) - hashNoise (x, y, seed + 7u);
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            // Caps each colour byte at the alpha byte, so dither can never push a premultiplied
            // channel above its alpha.
            const auto clampToAlpha = [alpha] (juce::uint8 v) { return std::min (v, alpha); };
            pixel->setARGB (alpha, clampToAlpha (level (p.r, d)), clampToAlpha (level (p.g, d)),
                            clampToAlpha (level (p.b, d)));
        }
    return image;
}

// Mixes the seed, x and y with multiplies and xor-shifts in 32-bit unsigned arithmetic, whose
// wrap-around is defined for negative coordinates too. It keeps the top 24 bits and scales them by
// 2^-24, so results lie in [0, 1) and fit a float exactly.
float hashNoise (int x, int y, uint32_t seed) noexcept
{
    uint32_t h = seed * 0x9E3779B9u;
    h ^= (uint32_t) x * 0x85EBCA6Bu;
    h = (h ^ (h >> 13)) * 0xC2B2AE35u;
    h ^= (uint32_t) y * 0x27D4EB2Fu;
    h = (h ^ (h >> 15)) * 0x165667B1u;
    h ^= h >> 16;
    return (float) (h >> 8) * (1.0f / 16777216.0f);
}

// Splits the plane into cells of size pixels, hashes each integer corner, and blends the four
// corners with smoothstep weights, along x and then y. Example: size 40 at x 60 gives fx 1.5, x0 1
// and tx 0.5, so the x blend is the mean of corners 1 and 2. floor keeps negative coordinates in
// the right cell.
float valueNoise (float x, float y, float size, uint32_t seed) noexcept
{
    const float fx = x / size, fy = y / size;
    const int x0 = (int) std::floor (fx), y0 = (int) std::floor (fy);
    const float tx = smoothstep (0.0f, 1.0f, fx - (float) x0), ty = smoothstep (0.0f, 1.0f, fy - (float) y0);
    const float a = hashNoise (x0, y0, seed), b = hashNoise (x0 + 1, y0, seed);
    const float c = hashNoise (x0, y0 + 1, seed), d = hashNoise (x0 + 1, y0 + 1, seed);
    return juce::jmap (ty, juce::jmap (tx, a, b), juce::jmap (tx, c, d));
}

// Both terms are dot products with the fixed light and half vectors, clamped at zero so surfaces
// facing away get no light. nDotH is returned unraised; no shininess exponent is applied here.
Shade shadeNormal (float nx, float ny, float nz) noexcept
{
    Shade s;
    s.diffuse = std::max (0.0f, nx * Light::lx + ny * Light::ly + nz * Light::lz);
    s.nDotH = std::max (0.0f, nx * Light::hx + ny * Light::hy + nz * Light::hz);
    return s;
}

// Samples outside the field clamp to the edge, so at x 0 dx is half of h(1) - h(0). The normal is
// (-dx, -dy, 1) normalised: a flat field gives (0, 0, 1), and a rise of 1 per pixel in x gives nx
// -0.707 and nz 0.707.
void normalAt (const std::vector<float>& height, int w, int h, int x, int y, float& nx, float& ny, float& nz) noexcept
{
    const auto hAt = [&] (int xi, int yi)
    { return height[(size_t) (juce::jlimit (0, h - 1, yi) * w + juce::jlimit (0, w - 1, xi))]; };
    const float dx = (hAt (x + 1, y) - hAt (x - 1, y)) * 0.5f;
    const float dy = (hAt (x, y + 1) - hAt (x, y - 1)) * 0.5f;
    const float len = std::sqrt (dx * dx + dy * dy + 1.0f);
    nx = -dx / len;
    ny = -dy / len;
    nz = 1.0f / len;
}

} // namespace kelderwick::faceart
