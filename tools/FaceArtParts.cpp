/*
 * Paints raised hardware onto a Canvas: knobs, a selector knob, a bat lever, a jewel lamp, screws,
 * a bezel and a dome. Every draw function builds a Field over a clipped box around the part, fills
 * it with a height, a coverage and a tag per pixel, then calls shadeInto, which takes normals from
 * those heights and shades each covered pixel with a material. The fill must come before the
 * shade, because normals come from the whole height array, neighbours included. The materials
 * (bakelite, painted ink, chrome) share shadeNormal and a reflected environment term. The rest
 * builds shadow canvases from coverage masks and gives a rounded-rectangle signed distance and a
 * disc mask.
 */
#include "FaceArtParts.h"

#include <cmath>

namespace kelderwick::faceart
{

namespace
{
    // Pixels of a square around the centre, clipped to the canvas.
    juce::Rectangle<int> boxAround (const Canvas& canvas, juce::Point<float> centre, float reach)
    {
        // Right and bottom are exclusive, so the margin is two pixels before and three after. For
        // example, centre 100 and reach 10 give 88 to 113. Clipping to the canvas can leave the
        // box empty for a part off the canvas.
        return juce::Rectangle<int>::leftTopRightBottom (
                   (int) std::floor (centre.x - reach) - 2, (int) std::floor (centre.y - reach) - 2,
                   (int) std::ceil (centre.x + reach) + 3, (int) std::ceil (centre.y + reach) + 3)
            .getIntersection ({ 0, 0, canvas.width, canvas.height });
    }

    // A height field over a box: heights in pixels and a coverage per pixel.
    struct Field
    {
        // All three arrays hold one zeroed value per box pixel. A pixel the fill lambda leaves
        // alone keeps height 0, coverage 0 and tag 0, which is the plate itself.
        explicit Field (juce::Rectangle<int> b)
            : box (b), h ((size_t) (b.getWidth() * b.getHeight()), 0.0f), cover (h.size(), 0.0f), tag (h.size(), 0.0f)
        {
        }

        size_t index (int x, int y) const noexcept
        {
            // Row-major offset from the box's top-left; x and y must lie inside the box.
            return (size_t) ((y - box.getY()) * box.getWidth() + x - box.getX());
        }

        template <typename HeightFn>
        void fill (HeightFn&& fn)
        {
            for (int y = box.getY(); y < box.getBottom(); ++y)
                for (int x = box.getX(); x < box.getRight(); ++x)
                {
                    const auto i = index (x, y);
                    // The lambda gets the pixel's centre and writes into that pixel's own slots.
                    // If it returns early, the pixel stays uncovered.
                    fn ((float) x + 0.5f, (float) y + 0.5f, h[i], cover[i], tag[i]);
                }
        }

        // Calls shade (x, y, normal, coverage, tag) for every covered pixel and lays the result over
        // the canvas.
        template <typename ShadeFn>
        void shadeInto (Canvas& canvas, ShadeFn&& shade) const
        {
            for (int y = box.getY(); y < box.getBottom(); ++y)
                for (int x = box.getX(); x < box.getRight(); ++x)
                {
                    const auto i = index (x, y);
                    // Pixels with no coverage keep the canvas as it is, so a part only touches its
                    // own footprint.
                    if (cover[i] <= 0.0f)
                        continue;
                    float nx, ny, nz;
                    // Canvas coordinates are turned into box-local ones, because the height array
                    // starts at the box's corner.
                    normalAt (h, box.getWidth(), box.getHeight(), x - box.getX(), y - box.getY(), nx, ny, nz);
                    const auto colour = shade ((float) x + 0.5f, (float) y + 0.5f, nx, ny, nz, tag[i]);
                    // The colour is scaled by coverage before compositing, so partly covered edge
                    // pixels blend into what is already painted.
                    canvas.at (x, y) = over (colour.scaled (cover[i]), canvas.at (x, y));
                }
        }

        juce::Rectangle<int> box;
        std::vector<float> h, cover, tag;
    };

    // Reflected environment for glossy and metal surfaces: a bright soft box up and to the left,
    // a darker room below.
    float environment (float nx, float ny, float nz) noexcept
    {
        // This is the reflection of a straight-on view vector (0,0,1) about the normal, R =
        // 2(N·V)N − V, keeping only x and y. A flat normal reflects straight back, giving rx = ry
        // = 0 and up = 0.
        const float rx = 2.0f * nz * nx, ry = 2.0f * nz * ny;
        // up is positive when the reflection points up and to the left on screen (negative y and
        // x), toward the bright box. Negative up picks up the dimmer room.
        const float up = -(ry * 0.85f + rx * 0.45f);
        return 0.08f + 0.85f * smoothstep (-0.15f, 0.75f, up) + 0.1f * smoothstep (0.3f, 0.9f, -up);
    }

    Rgba bakelite (float nx, float ny, float nz, float gloss) noexcept
    {
        const auto s = shadeNormal (nx, ny, nz);
        const float base = 0.032f * (0.3f + 0.85f * s.diffuse);
        // Fresnel rises as the surface tilts away from the viewer: 0.05 facing it (nz = 1), 0.65
        // edge-on (nz = 0).
        const float fresnel = 0.05f + 0.6f * std::pow (1.0f - nz, 3.0f);
        // gloss scales two highlight lobes: a tight one at exponent 90 and a broad, faint one at
        // exponent 10.
        const float spec = gloss * (0.9f * std::pow (s.nDotH, 90.0f) + 0.07f * std::pow (s.nDotH, 10.0f));
        const float env = fresnel * environment (nx, ny, nz) * 0.55f;
        const float v = base + spec + env;
        return Rgba::opaque (v * 1.02f, v, v * 0.97f);
    }

    Rgba paintedInk (float nx, float ny, float nz) noexcept
    {
        const auto s = shadeNormal (nx, ny, nz);
        const float k = 0.42f + 0.62f * s.diffuse + 0.12f * std::pow (s.nDotH, 20.0f);
        return Rgba::opaque (0.90f * k, 0.885f * k, 0.85f * k);
    }

    // Black bakelite with paint filling an engraved line; paint is its coverage.
    Rgba paintedBakelite (float nx, float ny, float nz, float paint) noexcept
    {
        // Paint 0 gives plain black bakelite. Otherwise each channel moves linearly from black to
        // ink by the paint's coverage, so an engraving's anti-aliased edges blend.
        const auto black = bakelite (nx, ny, nz, 1.0f);
        if (paint <= 0.0f)
            return black;
        const auto ink = paintedInk (nx, ny, nz);
        return Rgba::opaque (juce::jmap (paint, black.r, ink.r), juce::jmap (paint, black.g, ink.g),
                             juce::jmap (paint, black.b, ink.b));
    }

    Rgba chrome (float nx, float ny, float nz, float tint) noexcept
    {
        const auto s = shadeNormal (nx, ny, nz);
        const float env = environment (nx, ny, nz);
        // tint raises red and lowers blue by the same amount; tint 0 leaves the metal almost
        // neutral.
        const float v = 0.10f + 0.72f * env + 0.9f * std::pow (s.nDotH, 120.0f) + 0.1f * s.diffuse;
        return Rgba::opaque (v * (0.97f + tint), v * 0.985f, v * (1.0f - tint) * 1.01f);
    }

    // Coverage of a line of the given half width at signed distance d, over about a pixel.
    float lineCover (float d, float halfWidth) noexcept
    {
        // The result falls from 1 to 0 over one pixel centred on the line's edge. With half width
        // 2: d = 0 gives 1, d = 2 gives 0.5, d = 2.5 gives 0.
        return juce::jlimit (0.0f, 1.0f, halfWidth - std::abs (d) + 0.5f);
    }

    float edgeCover (float r, float radius) noexcept
    {
        // Same one-pixel ramp for a disc: r equal to radius gives 0.5, r one pixel inside gives 1.
        return juce::jlimit (0.0f, 1.0f, radius - r + 0.5f);
    }

    // Polar coordinates about a centre, the angle clockwise from 12 o'clock and turned back by
    // the part's own angle.
    void polar (float x, float y, juce::Point<float> c, float turn, float& r, float& a) noexcept
    {
        const float dx = x - c.x, dy = y - c.y;
        r = std::sqrt (dx * dx + dy * dy);
        // With screen y pointing down, atan2(dx, −dy) is 0 straight up and +π/2 to the right, so
        // it runs clockwise. After subtracting turn, a = 0 lies along the part's pointer, and the
        // angle may leave −π..π. The callers that use fmod add whole turns first to keep it
        // positive.
        a = std::atan2 (dx, -dy) - turn;
    }
} // namespace

// Heights are fractions of the radius by u = r / radius, in bands: a rounded skirt from u 0.8 out,
// then a side wall, a fluted shoulder and a domed top. The bands meet at equal heights.
void drawKnob (Canvas& canvas, juce::Point<float> centre, float radius, float degrees)
{
    const float turn = degrees * degToRad;
    constexpr float flutes = 30.0f;
    Field field (boxAround (canvas, centre, radius * 1.02f));
    field.fill (
        [&] (float x, float y, float& h, float& cover, float& tag)
        {
            float r, a;
            polar (x, y, centre, turn, r, a);
            const float u = r / radius;
            cover = edgeCover (r, radius);
            if (cover <= 0.0f)
                return;
            // Thirty lobes around the knob; cubing the raised cosine makes narrow ridges, from 0
            // between flutes to 1 on them.
            const float flute = std::pow (0.5f + 0.5f * std::cos (flutes * a), 3.0f);
            float v;
            // At u 0.8 the skirt is 0.03 + 0.1 = 0.13, matching the wall's foot. Over the last
            // 0.035 of the radius the square-root ramp takes it down to 0 at the rim.
            if (u >= 0.8f) // skirt, its outer edge rounded off
                v = (0.03f + 0.5f * (1.0f - u)) * std::sqrt (juce::jlimit (0.0f, 1.0f, (1.0f - u) / 0.035f));
            else
            {
                // On a flute the body radius shrinks by up to 1.8%, so the wall and shoulder
                // boundaries wave with the flutes.
                const float body = u * (1.0f - 0.018f * flute); // fluted silhouette
                // The wall goes from 0.13 at body 0.8 to 0.13 + 0.33 = 0.46 at body 0.765, the
                // shoulder's lowest height.
                if (body >= 0.765f)                             // the body's side wall
                    v = 0.13f + 0.33f * smoothstep (0.8f, 0.765f, body);
                else if (body >= 0.6f) // rounded shoulder with its flutes
                {
                    // q runs from 0 at body 0.6 to 1 at 0.765. The quarter-round drops from 0.56,
                    // where the top begins, to 0.46 at the wall, and flutes cut deeper toward the
                    // outside.
                    const float q = (body - 0.6f) / 0.165f;
                    v = 0.46f + 0.1f * std::sqrt (std::max (0.0f, 1.0f - q * q)) - 0.015f * flute * q;
                }
                else // the top, slightly domed, with faint turning marks
                    v = 0.56f + 0.045f * (1.0f - (u / 0.6f) * (u / 0.6f)) + 0.0006f * valueNoise (r, 0.0f, 1.6f, 91u);
            }
            // The pointer: a line engraved across the top and down the skirt, filled with paint.
            const float along = u * std::cos (a), across = r * std::sin (a);
            const float half = radius * 0.028f;
            float paint = 0.0f;
            // There are two separate segments: one across the top (u below 0.57) and a slightly
            // wider one down the skirt (u 0.83 to 0.975). The side wall and shoulder between them
            // stay unpainted.
            if (along > 0.1f && u < 0.57f)
                paint = lineCover (across, half);
            else if (along > 0.0f && u > 0.83f && u < 0.975f)
                paint = lineCover (across, half * 1.1f);
            // The engraving sinks by 0.006 of the radius where fully painted. The paint coverage
            // then rides in tag to pick the ink mix.
            v -= 0.006f * paint;
            h = v * radius;
            tag = paint;
        });
    field.shadeInto (canvas, [] (float, float, float nx, float ny, float nz, float paint)
                     { return paintedBakelite (nx, ny, nz, paint); });
}

// A round skirt of radius 0.56 × reach carries a lozenge-shaped bar. The bar reaches reach forward
// along the pointer and tail backward, and where both overlap the higher height and larger
// coverage win.
void drawSelectorKnob (Canvas& canvas, juce::Point<float> centre, float reach, float degrees)
{
    const float turn = degrees * degToRad;
    const float base = reach * 0.56f, tail = reach * 0.5f;
    Field field (boxAround (canvas, centre, reach * 1.05f));
    field.fill (
        [&] (float x, float y, float& h, float& cover, float& tag)
        {
            float r, a;
            polar (x, y, centre, turn, r, a);
            // A round skirt, its edge rounded off.
            float v = -1.0f, c = edgeCover (r, base);
            if (c > 0.0f)
            {
                const float u = std::min (r / base, 1.0f);
                // The skirt is 0.12 × reach high at the centre and 0.07 × reach near the edge,
                // rounded over its last 8%.
                v = reach * (0.07f + 0.05f * (1.0f - u)) * std::sqrt (juce::jlimit (0.0f, 1.0f, (1.0f - u) / 0.08f));
            }
            // The pointer bar: a rounded lozenge, tapering to the tip, highest over the centre.
            const float t = r * std::cos (a), d = std::abs (r * std::sin (a));
            // k runs 0 to 1 along each arm: forward in units of reach, backward in units of tail.
            // Pixels past either end are skipped.
            const float k = t >= 0.0f ? t / reach : -t / tail;
            if (k < 1.0f)
            {
                // The bar's half width narrows from 0.34 × reach at the centre to 0.12 at the tip
                // and 0.24 at the tail.
                const float width = reach * (t >= 0.0f ? juce::jmap (k, 0.34f, 0.12f) : juce::jmap (k, 0.34f, 0.24f));
                const float end = t >= 0.0f ? reach - width : -(tail - width);
                float dist = d;
                // Past end, distance is measured to the axis point at end, which rounds the cap
                // with a radius equal to the local width.
                if ((t >= 0.0f && t > end) || (t < 0.0f && t < end)) // round ends
                    dist = std::sqrt ((t - end) * (t - end) + d * d);
                const float barCover = edgeCover (dist, width);
                if (barCover > 0.0f)
                {
                    const float q = juce::jlimit (0.0f, 1.0f, dist / width);
                    // The bar's crest is 0.4 × reach over the centre and falls to 0.2 at the ends.
                    // Its cross-section is elliptical, with sides down to 35% of the crest.
                    const float top = reach * (0.2f + 0.2f * (1.0f - k * k));
                    v = std::max (v, top * (0.35f + 0.65f * std::sqrt (1.0f - q * q)));
                    c = std::max (c, barCover);
                }
            }
            cover = c;
            if (c <= 0.0f)
                return;
            // A painted line along the ridge to the tip.
            tag = t > reach * 0.3f && t < reach * 0.9f ? lineCover (r * std::sin (a), reach * 0.022f) : 0.0f;
            h = std::max (v, 0.0f) - 0.004f * reach * tag;
        });
    field.shadeInto (canvas, [] (float, float, float nx, float ny, float nz, float paint)
                     { return paintedBakelite (nx, ny, nz, paint); });
}

// Tags mark the three pieces for shading: 0 nut, 1 bushing, 2 lever. Only the bushing gets
// chrome's warm tint.
void drawBatLever (Canvas& canvas, juce::Point<float> centre, float length, float degrees)
{
    const float turn = degrees * degToRad;
    const float nut = length * 0.36f, bush = length * 0.2f;
    Field field (boxAround (canvas, centre, length * 1.05f));
    field.fill (
        [&] (float x, float y, float& h, float& cover, float& tag)
        {
            float r, a;
            polar (x, y, centre, turn, r, a);
            float v = -1.0f, c = 0.0f;
            // Hexagonal nut with chamfered corners.
            const float sector =
                std::fmod (a + turn + 100.0f * juce::MathConstants<float>::pi, juce::MathConstants<float>::pi / 3.0f) -
                juce::MathConstants<float>::pi / 6.0f;
            const float hexR = r * std::cos (sector);
            // hexR is the distance along the nearest flat's normal. Flats sit at 0.87 × nut, and
            // the circle at 0.97 × nut trims the corners into chamfers.
            const float nutCover = std::min (edgeCover (hexR, nut * 0.87f), edgeCover (r, nut * 0.97f));
            if (nutCover > 0.0f)
            {
                v = 0.2f * length - 0.05f * length * smoothstep (nut * 0.7f, nut * 0.97f, r);
                c = nutCover;
                tag = 0.0f;
            }
            // The bushing the lever pivots in.
            if (r < bush + 1.0f)
            {
                const float q = juce::jlimit (0.0f, 1.0f, r / bush);
                // The bushing rises to 0.28–0.33 × length, above the nut's top of 0.2 × length.
                v = std::max (v, 0.28f * length + 0.05f * length * std::sqrt (1.0f - q * q));
                c = std::max (c, edgeCover (r, bush));
                tag = 1.0f;
            }
            // The lever: thin at the bushing, swelling to a rounded bat end, rising toward the tip.
            const float t = r * std::cos (a), d = std::abs (r * std::sin (a));
            if (t > 0.0f && t < length)
            {
                const float k = t / length;
                // The half width grows from 0.07 × length at the pivot to 0.14 × length at the
                // tip.
                const float width = length * (0.07f + 0.07f * std::pow (k, 1.6f));
                float dist = d;
                const float endT = length - width;
                if (t > endT)
                    dist = std::sqrt ((t - endT) * (t - endT) + d * d);
                const float lc = edgeCover (dist, width);
                if (lc > 0.0f)
                {
                    const float q = juce::jlimit (0.0f, 1.0f, dist / width);
                    const float lv = (0.36f + 0.3f * k) * length + width * std::sqrt (1.0f - q * q);
                    // The lever's crest starts at 0.36 × length, above the bushing's peak of 0.33
                    // × length. Wherever the lever covers, it is tagged as lever.
                    if (lv > v)
                        tag = 2.0f;
                    v = std::max (v, lv);
                    c = std::max (c, lc);
                }
            }
            cover = c;
            h = std::max (v, 0.0f);
        });
    field.shadeInto (canvas, [] (float, float, float nx, float ny, float nz, float part)
                     { return chrome (nx, ny, nz, part == 1.0f ? 0.015f : 0.0f); });
}

// A chrome ring surrounds a faceted lens of radius 0.72 × radius. lit switches between a glowing
// lens tinted by colour and a dark unlit one.
void drawJewel (Canvas& canvas, juce::Point<float> centre, float radius, juce::Colour colour, bool lit)
{
    const float lens = radius * 0.72f;
    Field field (boxAround (canvas, centre, radius * 1.02f));
    field.fill (
        [&] (float x, float y, float& h, float& cover, float& tag)
        {
            float r, a;
            polar (x, y, centre, 0.0f, r, a);
            cover = edgeCover (r, radius);
            if (cover <= 0.0f)
                return;
            if (r >= lens) // the bezel: a rounded chrome ring
            {
                // q runs from −1 at the lens edge to 1 at the rim, giving a half-round bead from
                // 0.25 to 0.43 × radius.
                const float q = (r - lens) / (radius - lens) * 2.0f - 1.0f;
                h = radius * (0.25f + 0.18f * std::sqrt (std::max (0.0f, 1.0f - q * q)));
                // A tag of −1 marks the ring, so the shading lambda gives it chrome.
                tag = -1.0f;
                return;
            }
            // The lens: a low dome cut into rings of small facets.
            const float u = r / lens;
            // Four rings by u; r at or beyond lens is already the ring, so ring stays 0 to 3, with
            // 6, 12, 18 and 24 facets.
            const int ring = (int) (u * 4.0f);
            const int facets = 6 + 6 * ring;
            const float slice = juce::MathConstants<float>::twoPi / (float) facets;
            // Odd rings are turned half a facet, so facets stagger like brickwork.
            const float turn = ring % 2 == 0 ? 0.0f : slice * 0.5f;
            // Adding four whole turns keeps fmod's argument positive. local is the angle from the
            // facet's middle, −slice/2 to slice/2.
            const float local = std::fmod (a + turn + juce::MathConstants<float>::twoPi * 4.0f, slice) - slice * 0.5f;
            const float ringMid = ((float) ring + 0.5f) / 4.0f;
            // The low dome is dented toward each facet's side edges and away from each ring's
            // middle, which gives the facets their planes.
            h = radius * (0.2f * (1.0f - u * u) - 0.05f * std::abs (local) / slice - 0.04f * std::abs (u - ringMid));
            // The tag alternates 0 and 1 over ring and facet, a checkerboard the shading uses to
            // vary facets. The +40 keeps floor's argument positive.
            tag = (float) ((ring + (int) std::floor ((a + turn + 40.0f) / slice)) % 2);
        });
    const Rgba tint = Rgba::of (colour);
    field.shadeInto (canvas,
                     [&] (float x, float y, float nx, float ny, float nz, float part)
                     {
                         if (part < 0.0f)
                             return chrome (nx, ny, nz, 0.0f);
                         const auto s = shadeNormal (nx, ny, nz);
                         const float dx = (x - centre.x) / lens, dy = (y - centre.y) / lens;
                         const float u2 = dx * dx + dy * dy;
                         const float spec = 0.85f * std::pow (s.nDotH, 160.0f) + 0.05f * std::pow (s.nDotH, 12.0f);
                         // Unlit, the lens ignores colour and shows a fixed dark amber with its
                         // highlight.
                         if (! lit)
                         {
                             const float k = 0.16f + 0.3f * s.diffuse + 0.05f * part;
                             return Rgba::opaque (0.42f * k + spec, 0.17f * k + spec, 0.07f * k + spec);
                         }
                         // core is 1 at the lens centre and falls to about exp(−2.6) at the lens
                         // edge.
                         const float core = std::exp (-u2 * 2.6f);
                         const float facet = 0.78f + 0.22f * part + 0.2f * (s.diffuse - 0.6f);
                         const float hot = juce::jlimit (0.0f, 1.0f, core * 1.1f);
                         const auto mix = [&] (float c) {
                             // Each channel is clamped, since the hot core and the highlight can
                             // push it past 1.
                             return juce::jlimit (0.0f, 1.0f,
                                                  c * facet * (0.75f + 0.5f * core) + hot * hot * 0.55f + spec * 0.5f);
                         };
                         return Rgba::opaque (mix (tint.r), mix (tint.g), mix (tint.b));
                     });
}

// A low dome is cut by a straight slot turned by slotDegrees. The slot's half width is 0.1 ×
// radius and its depth 0.16 × radius, and full slot coverage darkens the metal to 25%.
void drawScrew (Canvas& canvas, juce::Point<float> centre, float radius, float slotDegrees)
{
    const float turn = slotDegrees * degToRad;
    Field field (boxAround (canvas, centre, radius * 1.02f));
    field.fill (
        [&] (float x, float y, float& h, float& cover, float& tag)
        {
            float r, a;
            polar (x, y, centre, turn, r, a);
            cover = edgeCover (r, radius);
            if (cover <= 0.0f)
                return;
            const float u = std::min (r / radius, 1.0f);
            // The 0.96 keeps the rim from reaching zero height: at u = 1 the height is 0.35 × 0.2
            // = 0.07 × radius.
            h = radius * 0.35f * std::sqrt (1.0f - u * u * 0.96f);
            const float across = std::abs (r * std::sin (a));
            const float slot = lineCover (across, radius * 0.1f);
            h -= slot * radius * 0.16f;
            tag = slot;
        });
    field.shadeInto (canvas,
                     [] (float, float, float nx, float ny, float nz, float slot)
                     {
                         auto c = chrome (nx, ny, nz, 0.01f).scaled (0.8f);
                         c.a = 1.0f;
                         const float k = 1.0f - 0.75f * slot;
                         return Rgba::opaque (c.r * k, c.g * k, c.b * k);
                     });
}

// Signed distance to a rounded rectangle: negative inside, 0 on the edge, positive outside. For a
// 100×40 rectangle at the origin with corner 10, the point (0,0) gives qx −40, qy −10 and a result
// of −20. The point (60,0) gives 10.
float roundedRectDistance (juce::Point<float> p, juce::Rectangle<float> rect, float corner) noexcept
{
    const auto c = rect.getCentre();
    const float qx = std::abs (p.x - c.x) - rect.getWidth() * 0.5f + corner;
    const float qy = std::abs (p.y - c.y) - rect.getHeight() * 0.5f + corner;
    const float outside =
        std::sqrt (std::max (qx, 0.0f) * std::max (qx, 0.0f) + std::max (qy, 0.0f) * std::max (qy, 0.0f));
    return outside + std::min (std::max (qx, qy), 0.0f) - corner;
}

void drawBezel (Canvas& canvas, juce::Rectangle<float> window, float width, float corner)
{
    const auto outer = window.expanded (width);
    Field field (
        outer.getSmallestIntegerContainer().expanded (2).getIntersection ({ 0, 0, canvas.width, canvas.height }));
    field.fill (
        [&] (float x, float y, float& h, float& cover, float&)
        {
            const float d = roundedRectDistance ({ x, y }, window, corner); // 0 at the window, width at the rim's edge
            // Both edges of the ring fade over a pixel, at the window and at the outer rim.
            cover = juce::jlimit (0.0f, 1.0f, d + 0.5f) * juce::jlimit (0.0f, 1.0f, width - d + 0.5f);
            const float q = juce::jlimit (0.0f, 1.0f, d / width) * 2.0f - 1.0f;
            // q runs −1 to 1 across the ring. sqrt(1 − q⁴) gives a flatter top than a circle,
            // peaking at 0.45 × width in the middle.
            h = width * 0.45f * std::sqrt (std::max (0.0f, 1.0f - q * q * q * q));
        });
    field.shadeInto (canvas,
                     [] (float, float, float nx, float ny, float nz, float) { return bakelite (nx, ny, nz, 0.8f); });
}

// Heights are also written outside the rim, where u is clamped to 1: 0.6 × radius × sqrt(0.02),
// about 0.085 × radius, with coverage 0.
void drawDome (Canvas& canvas, juce::Point<float> centre, float radius)
{
    Field field (boxAround (canvas, centre, radius * 1.02f));
    field.fill (
        [&] (float x, float y, float& h, float& cover, float&)
        {
            const float r = centre.getDistanceFrom ({ x, y });
            cover = edgeCover (r, radius);
            const float u = std::min (r / radius, 1.0f);
            h = radius * 0.6f * std::sqrt (1.0f - u * u * 0.98f);
        });
    field.shadeInto (canvas,
                     [] (float, float, float nx, float ny, float nz, float) { return bakelite (nx, ny, nz, 0.7f); });
}

Canvas castShadow (const Mask& shape, float offset, int blurRadius, float opacity)
{
    Mask moved (shape.width, shape.height);
    const int shift = juce::roundToInt (offset);
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
        {
            // The mask moves right by offset and down by 1.25 × offset, away from a light at upper
            // left. Offset 18 shifts 18 right and round(22.5) = 23 down. Pixels coming in from
            // outside the mask are 0, and any that leave past the far edges are cut off.
            const int sx = x - shift, sy = y - (int) std::round (offset * 1.25f);
            moved.at (x, y) = sx >= 0 && sy >= 0 ? shape.at (sx, sy) : 0.0f;
        }
    blur (moved, blurRadius);
    Canvas shadow (shape.width, shape.height);
    for (size_t i = 0; i < shadow.px.size(); ++i)
        shadow.px[i] = { 0.0f, 0.0f, 0.0f, moved.v[i] * opacity };
    return shadow;
}

Canvas partShadows (const Mask& shape, float offset)
{
    // A wide shadow uses the full offset, blur offset/2 and opacity 0.55; a tight contact shadow
    // uses 0.2 × offset. Offset 18 gives blur 9 for the first and a shift of 4 right, 5 down with
    // blur 3 for the second.
    auto shadows = castShadow (shape, offset, juce::roundToInt (offset * 0.5f), 0.55f);
    shadows.drawOver (castShadow (shape, offset * 0.2f, juce::roundToInt (offset * 0.12f) + 1, 0.5f), 0, 0);
    return shadows;
}

Mask discMask (int width, int height, juce::Point<float> centre, float radius)
{
    Mask mask (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.at (x, y) = edgeCover (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }), radius);
    return mask;
}

} // namespace kelderwick::faceart
