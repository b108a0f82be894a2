/*
 * Draws a unit's face from its art image and lays a FaceControl over each control the layout
 * places on it. The constructor keeps its own copy of the layout, loads the art through the face
 * spec's image loader, settles "auto" badge inks from that art and builds the controls. resized
 * scales each control's art-pixel area by component width over art width. paint draws the art with
 * its brand zones or badges into the background layer, or a placeholder panel when no art loaded,
 * and paintOverChildren adds learn marks on top. feed passes every UI update on to every control.
 */
#include "HwFaceplate.h"

#include <client/hw/processor/HwProcessor.h>

#include <algorithm>
#include <cmath>

namespace kelderwick::hw
{

using Kind = ControlSpec::Kind;

namespace
{
    float luminance (juce::Colour c)
    {
        return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
    }

    bool hasArea (juce::Rectangle<float> r)
    {
        return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
    }
} // namespace

Faceplate::Faceplate (Processor& p, FaceHost& h, const LookAndFeel& lf, const FaceSpec& faceSpec,
                      const FaceLayout& faceLayout)
    : processor (p), host (h), lookAndFeel (lf), layout (faceLayout)
{
    // Without an image loader or a file name the art stays invalid and the placeholder is drawn.
    if (faceSpec.image && layout.artFile.isNotEmpty())
        art = faceSpec.image (layout.artFile);

    // Only this component's copy of the layout changes, so the caller's badges keep their ink.
    for (auto& badge : layout.badges)
        if (badge.inkAuto)
            badge.ink = badgeInkFromArt (badge.rect);

    for (const auto& spec : layout.controls)
    {
        // Displays get no component.
        if (spec.kind == Kind::display)
            continue;
        auto control =
            std::make_unique<FaceControl> (processor, host, lookAndFeel, spec, art.isValid(), faceSpec.image);

        // A meter takes the brand wordmark when a "meter_face" zone overlaps its area and a badge
        // shares that zone's id; paintBrand skips that badge, leaving the meter to draw it.
        if (spec.kind == Kind::vu)
        {
            const auto area = spec.areaOnArt();
            for (const auto& zone : layout.zones)
            {
                if (zone.id != "meter_face" || ! hasArea (zone.rect) || ! hasArea (area) ||
                    ! zone.rect.intersects (area))
                    continue;
                const auto badged = std::any_of (layout.badges.begin(), layout.badges.end(),
                                                 [&] (const FaceLayout::Badge& b) { return b.id == zone.id; });
                if (badged)
                {
                    control->meterWordmark = brandWordmarkInk();
                    control->meterWordmarkZone = zone.rect;
                }
            }
        }

        // Children are added in layout order, so later controls sit above earlier ones where they
        // overlap.
        addAndMakeVisible (*control);
        controls.push_back (std::move (control));
    }
}

Faceplate::~Faceplate()
{
    // Controls are destroyed last-built first.
    while (! controls.empty())
        controls.pop_back();
}

juce::Colour Faceplate::badgeInkFromArt (juce::Rectangle<float> badgeRect) const
{
    // Without art the ink cannot be judged, and darkInk is used.
    if (! art.isValid())
        return juce::Colour (darkInk);

    // The inner box is the middle 40% of the badge on each axis; only a 4-pixel ring around it is
    // sampled. A badge at (100, 50) sized 200 by 100 gives the box (160, 80, 80, 40) and a ring
    // from (156, 76) to (244, 124), clipped to the art.
    const juce::Rectangle<int> box (juce::roundToInt (badgeRect.getX() + 0.3f * badgeRect.getWidth()),
                                    juce::roundToInt (badgeRect.getY() + 0.3f * badgeRect.getHeight()),
                                    juce::roundToInt (0.4f * badgeRect.getWidth()),
                                    juce::roundToInt (0.4f * badgeRect.getHeight()));
    std::vector<float> samples;
    const auto ring = box.expanded (4).getIntersection (art.getBounds());
    for (int y = ring.getY(); y < ring.getBottom(); ++y)
        for (int x = ring.getX(); x < ring.getRight(); ++x)
            if (! box.contains (x, y))
                samples.push_back (luminance (art.getPixelAt (x, y)));

    // A ring lying wholly off the art leaves no samples.
    if (samples.empty())
        return juce::Colour (darkInk);
    // The median luminance decides: above 0.5 the surround is light and gets darkInk, otherwise
    // lightInk.
    const auto middle = samples.begin() + (std::ptrdiff_t) (samples.size() / 2);
    std::nth_element (samples.begin(), middle, samples.end());
    return juce::Colour (*middle > 0.5f ? darkInk : lightInk);
}

FaceControl* Faceplate::control (const juce::String& id) const
{
    for (const auto& c : controls)
        if (c->spec.id == id)
            return c.get();
    return nullptr;
}

float Faceplate::artToComponent() const
{
    // Art pixels to component pixels, by width alone: art 2400 wide in a 1200-wide component gives
    // 0.5; with no art width the scale is 1.
    return layout.artWidth > 0.0f ? (float) getWidth() / layout.artWidth : 1.0f;
}

juce::Rectangle<float> Faceplate::areaOf (const ControlSpec& spec) const
{
    const auto s = artToComponent();
    const auto area = spec.areaOnArt();
    return { area.getX() * s, area.getY() * s, area.getWidth() * s, area.getHeight() * s };
}

void Faceplate::resized()
{
    const auto s = artToComponent();
    for (const auto& c : controls)
    {
        // The scale is set before setBounds, which calls the child's resized when its size
        // changes.
        c->scale = s;
        const auto area = areaOf (c->spec);
        // Rounded outward so the child covers the whole fractional area: x from 10.4 to 30.6
        // becomes left 10, width 21.
        const auto left = (int) std::floor (area.getX()), top = (int) std::floor (area.getY());
        const auto right = (int) std::ceil (area.getRight()), bottom = (int) std::ceil (area.getBottom());
        c->setBounds (left, top, right - left, bottom - top);
    }
}

juce::Colour Faceplate::finish() const
{
    // No art: the theme's panel colour.
    if (! art.isValid())
        return lookAndFeel.theme.panel;

    const auto w = art.getWidth(), h = art.getHeight();
    // Samples a band from 1/20 to 1/8 of the height, about six rows, across the middle three
    // quarters of the width in 1/64 steps, keeping pixels with alpha above 200 as opaque; 1280 by
    // 800 art gives rows 40 to 90 every 10 and 48 columns.
    const auto rowStep = juce::jmax ((h / 8 - h / 20) / 6, 1);
    const auto columnStep = juce::jmax (w / 64, 1);
    std::vector<juce::Colour> samples;
    for (int y = h / 20; y < h / 8; y += rowStep)
        for (int x = w / 8; x < 7 * w / 8; x += columnStep)
            if (const auto c = art.getPixelAt (x, y); c.getAlpha() > 200)
                samples.push_back (c.withAlpha ((juce::uint8) 255));

    if (samples.empty())
        return lookAndFeel.theme.panel;
    // The median by perceived brightness; stable_sort keeps ties in scan order, so the same art
    // always gives the same colour.
    std::stable_sort (samples.begin(), samples.end(),
                      [] (juce::Colour a, juce::Colour b)
                      { return a.getPerceivedBrightness() < b.getPerceivedBrightness(); });
    return samples[samples.size() / 2];
}

juce::Colour Faceplate::inkFor (juce::Rectangle<float> artRect) const
{
    if (! art.isValid())
        return lookAndFeel.theme.panelInk;

    // The art rectangle is rounded, clipped to the art, then sampled on a grid of about 16 by 8
    // points.
    const auto area = artRect.toNearestInt().getIntersection (art.getBounds());
    const auto stepX = juce::jmax (area.getWidth() / 16, 1);
    // Steps never fall below 1, so a thin or empty area still ends its loops.
    const auto stepY = area.getHeight() / 8 == 0 ? 1 : area.getHeight() / 8;
    auto sum = 0.0f;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); y += stepY)
        for (int x = area.getX(); x < area.getRight(); x += stepX)
            if (const auto c = art.getPixelAt (x, y); c.getAlpha() >= 128)
            {
                sum += c.getPerceivedBrightness();
                ++count;
            }

    // An average brightness above 0.45, or no pixel with alpha of 128 or more, gives 0xFF222326;
    // darker art gives 0xFFE6E7E8.
    return juce::Colour (count == 0 || sum / (float) count > 0.45f ? 0xFF222326 : 0xFFE6E7E8);
}

void Faceplate::feed (const UiFeed& uiFeed)
{
    for (const auto& c : controls)
        c->feed (uiFeed);
}

void Faceplate::paint (juce::Graphics& g)
{
    // Art, brand and placeholder are drawn only inside the background layer's callback;
    // backgroundChanged invalidates that layer so it is drawn again.
    background.draw (g, *this,
                     [this] (juce::Graphics& layer)
                     {
                         // Without art the whole layer is the placeholder, which paints the brand
                         // itself.
                         if (! art.isValid())
                             return paintPlaceholder (layer);
                         layer.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                         // Stretched to the component, so the art's aspect holds only when the
                         // component matches it.
                         layer.drawImage (art, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
                         paintBrand (layer);
                     });
}

void Faceplate::backgroundChanged()
{
    background.invalidate();
    repaint();
}

void Faceplate::paintOverChildren (juce::Graphics& g)
{
    paintLearnMarks (g, controls, host, lookAndFeel.theme);
}

void Faceplate::paintBrand (juce::Graphics& g)
{
    // Badges replace zones: with at least one badge, no zone is painted.
    if (layout.badges.empty())
        return paintZones (g);

    const auto s = artToComponent();
    const auto& product = processor.getSpec().product;
    // Badge rects are in art pixels and scaled here; the "meter_face" badge is left to its meter.
    for (const auto& badge : layout.badges)
        if (badge.id != "meter_face")
            paintBadge (g, badge, badge.rect * s, lookAndFeel.theme, product.model, product.kindName);
}

void Faceplate::paintZones (juce::Graphics& g)
{
    const auto s = artToComponent();
    const auto& theme = lookAndFeel.theme;
    const auto& product = processor.getSpec().product;

    auto anyZone = [&] (auto&& predicate) { return std::any_of (layout.zones.begin(), layout.zones.end(), predicate); };
    // A model zone is one with id "model", or any zone other than a wordmark or nameplate whose
    // "was" mentions a model number, case ignored.
    auto isModelZone = [] (const FaceLayout::Zone& z) {
        return z.id == "model" ||
               (z.id != "wordmark" && z.id != "nameplate" && z.was.containsIgnoreCase ("model number"));
    };
    const auto hasLogo = anyZone ([] (const auto& z) { return z.id == "logo"; });
    const auto hasWordmark = anyZone ([] (const auto& z) { return z.id == "wordmark"; });
    const auto hasWordmarkOrNameplate =
        anyZone ([] (const auto& z) { return z.id == "wordmark" || z.id == "nameplate"; });
    const auto hasModel = anyZone (isModelZone);

    for (const auto& zone : layout.zones)
    {
        const auto rect = zone.rect * s;
        const auto Z = rect.getHeight();
        const auto ink = inkFor (zone.rect);
        const auto modelZone = isModelZone (zone);
        // Dark ink (perceived brightness under 0.5) takes the inked wordmark image; light ink
        // takes the other.
        const auto wordmarkImage = ink.getPerceivedBrightness() < 0.5f ? brandWordmarkInk() : brandWordmark();

        // A wordmark zone already names the product, so model zones are skipped when one exists.
        if (modelZone && hasWordmark)
            continue;

        // Wordmark zones, nameplates when no model zone exists, and model zones show the model
        // name, with the kind name beneath.
        if (zone.id == "wordmark" || (zone.id == "nameplate" && ! hasModel) || modelZone)
        {
            auto textTop = rect.getY() + 0.06f * Z;
            auto fraction = modelZone ? 0.34f : 0.3f;
            // The wordmark image tops the name only outside model zones and when no logo zone
            // shows it. With Z 100 the image is 16 high, and the name starts 33 below the zone top
            // in type 30 high.
            if (! modelZone && ! hasLogo && wordmarkImage.isValid())
            {
                const auto h = 0.16f * Z;
                const auto w = h * (float) wordmarkImage.getWidth() / (float) wordmarkImage.getHeight();
                g.setOpacity (0.9f);
                g.drawImage (wordmarkImage, { rect.getX(), textTop, w, h }, juce::RectanglePlacement::stretchToFit);
                g.setOpacity (1.0f);
                textTop += h + 0.11f * Z;
                fraction = 0.3f;
            }
            const auto size = fraction * Z;
            g.setColour (ink.withAlpha (0.92f));
            g.setFont (theme.font (size, true).withExtraKerningFactor (0.06f));
            const juce::Rectangle<float> nameBox (rect.getX(), textTop, rect.getWidth(), 1.15f * size);
            g.drawFittedText (product.model.toUpperCase(), nameBox.toNearestInt(),
                              modelZone ? juce::Justification::centred : juce::Justification::centredLeft, 1, 0.7f);
            // A model zone leaves out the kind name when a wordmark or nameplate zone exists.
            if (product.kindName.isNotEmpty() && (! modelZone || ! hasWordmarkOrNameplate))
            {
                const auto kindSize = juce::jmax (0.09f * Z, 6.0f);
                g.setColour (ink.withAlpha (0.8f));
                g.setFont (theme.font (kindSize, false).withExtraKerningFactor (0.3f));
                const juce::Rectangle<float> kindBox (rect.getX(), textTop + 1.2f * size, rect.getWidth(),
                                                      1.4f * kindSize);
                g.drawFittedText (product.kindName.toUpperCase(), kindBox.toNearestInt(),
                                  modelZone ? juce::Justification::centred : juce::Justification::centredLeft, 1, 0.6f);
            }
        }
        else if (zone.id == "nameplate")
        {
            // A nameplate beside a model zone shows only the kind name, at 42% of the zone height.
            g.setColour (ink.withAlpha (0.85f));
            g.setFont (theme.font (0.42f * Z, true).withExtraKerningFactor (0.2f));
            g.drawFittedText (product.kindName.toUpperCase(), rect.toNearestInt(), juce::Justification::centredLeft, 1,
                              0.6f);
        }
        else if (zone.id == "badge" || zone.id == "emblem")
        {
            // A square 88% of the zone height, centred across the zone near its top, holds the
            // brand mark inset by 18% of its side.
            const auto side = 0.88f * Z;
            const juce::Rectangle<float> square (rect.getCentreX() - side / 2.0f, rect.getY() + 0.06f * Z, side, side);
            g.setColour (juce::Colour (0xFF101113));
            g.fillRoundedRectangle (square, 0.12f * side);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.drawRoundedRectangle (square.reduced (1.0f), 0.12f * side, 1.0f);
            const auto mark = brandMark();
            if (mark.isValid())
                g.drawImage (mark, square.reduced (0.18f * side), juce::RectanglePlacement::centred);
        }
        else if (zone.id == "logo" && wordmarkImage.isValid())
        {
            const auto aspect = (float) wordmarkImage.getWidth() / (float) wordmarkImage.getHeight();
            // The logo is 32% of the zone height tall, narrowed to 95% of the zone width when its
            // aspect would overflow, and keeps its aspect either way.
            const auto w = juce::jmin (0.95f * rect.getWidth(), 0.32f * Z * aspect);
            g.drawImage (wordmarkImage, juce::Rectangle<float> (w, w / aspect).withCentre (rect.getCentre()),
                         juce::RectanglePlacement::stretchToFit);
        }
    }
}

void Faceplate::paintPlaceholder (juce::Graphics& g)
{
    const auto& theme = lookAndFeel.theme;
    const auto s = artToComponent();
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();

    g.setGradientFill (
        juce::ColourGradient::vertical (theme.panel.brighter (0.12f), 0.0f, theme.panel.darker (0.12f), h));
    g.fillAll();
    // A fixed seed gives the same stripe pattern on every paint.
    juce::Random texture (47);
    for (int y = 0; y < getHeight(); y += 2)
    {
        g.setColour ((texture.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (0.025f));
        g.fillRect (0.0f, (float) y, w, 1.0f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRect (bounds, 1.0f);

    // Four screws, near the left and right edges at 8% and 92% of the height, sized with the art
    // scale.
    for (const auto fx : { 0.025f, 0.975f })
        for (const auto fy : { 0.08f, 0.92f })
        {
            const juce::Point<float> centre { fx * w, fy * h };
            g.setColour (theme.panel.darker (0.35f));
            g.fillEllipse (juce::Rectangle<float> (36.0f * s, 36.0f * s).withCentre (centre));
            g.setColour (theme.panel.brighter (0.3f));
            g.fillRect (juce::Rectangle<float> (25.2f * s, 1.5f).withCentre (centre));
        }

    const auto& product = processor.getSpec().product;
    // Without badges a fixed wordmark and model name sit at set art-pixel positions; with badges,
    // paintBrand draws the badges.
    if (layout.badges.empty())
    {
        const auto mark = brandWordmarkInk();
        if (mark.isValid())
            g.drawImage (mark, { 170.0f * s, 70.0f * s, 600.0f * s, 30.0f * s },
                         juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid |
                             juce::RectanglePlacement::onlyReduceInSize);
        g.setColour (theme.panelInk);
        g.setFont (theme.font (juce::jmax (58.0f * s, 10.0f), true).withExtraKerningFactor (0.04f));
        g.drawText (product.model.toUpperCase(), juce::Rectangle<float> (170.0f * s, 106.0f * s, 600.0f * s, 64.0f * s),
                    juce::Justification::centredLeft, true);
    }
    else
    {
        paintBrand (g);
    }

    constexpr float degrees = 0.017453292f;
    // Angle 0 points straight up and angles grow clockwise, since y is subtracted: 90° points
    // right.
    auto towards = [] (juce::Point<float> centre, float angleDegrees, float distance)
    {
        const auto a = angleDegrees * degrees;
        return juce::Point<float> (centre.x + distance * std::sin (a), centre.y - distance * std::cos (a));
    };

    g.setColour (theme.panelInk);
    for (const auto& c : controls)
    {
        const auto& spec = c->spec;
        const auto area = areaOf (spec);
        const auto x = area.getX(), y = area.getY(), aw = area.getWidth(), ah = area.getHeight();
        const auto captionHeight = 34.0f * s;

        if (spec.label.isNotEmpty() && spec.kind != Kind::vu && spec.kind != Kind::display)
        {
            g.setFont (theme.font (juce::jmax (26.0f * s, 8.0f), true));
            const auto lamp = spec.kind == Kind::lamp;
            // Lamps get a wider caption box below them; other controls get theirs above.
            const auto boxWidth = (lamp ? 4.0f : 2.2f) * aw;
            const auto middle = lamp ? y + ah + 0.7f * captionHeight : y - 0.75f * captionHeight;
            g.drawText (spec.label,
                        juce::Rectangle<float> (boxWidth, captionHeight).withCentre ({ x + aw / 2.0f, middle }),
                        juce::Justification::centred, true);
        }

        const auto n = spec.labels.size();
        const auto centre = area.getCentre();
        if ((spec.kind == Kind::selector || spec.kind == Kind::lever || spec.kind == Kind::toggle) && n > 0)
        {
            g.setFont (theme.font (juce::jmax (19.0f * s, 7.0f), true));
            for (int i = 0; i < n; ++i)
            {
                // Without a matching angle list, labels spread evenly from -35° to 35°: three
                // labels sit at -35, 0 and 35, and a single label at -35.
                float angle = -35.0f + 70.0f * (float) i / (float) juce::jmax (1, n - 1);
                // An angle list exactly as long as the labels overrides the spread; otherwise a
                // toggle puts its first label at 180° and the rest at 0°.
                if ((int) spec.angles.size() == n)
                    angle = spec.angles[(size_t) i];
                else if (spec.kind == Kind::toggle)
                    angle = i == 0 ? 180.0f : 0.0f;
                // Labels sit 34 scaled pixels beyond the area's half-width from its centre.
                const auto at = towards (centre, angle, aw / 2.0f + 34.0f * s);
                g.drawText (spec.labels[i], juce::Rectangle<float> (170.0f * s, 30.0f * s).withCentre (at),
                            juce::Justification::centred, true);
            }
        }
        else if (spec.kind == Kind::knob && n == 2)
        {
            g.setFont (theme.font (juce::jmax (18.0f * s, 7.0f), false));
            // The two knob legends sit 12° beyond each end of the sweep.
            const float ends[] = { spec.angleMin - 12.0f, spec.angleMax + 12.0f };
            for (int i = 0; i < 2; ++i)
            {
                const auto at = towards (centre, ends[i], aw / 2.0f + 18.0f * s);
                g.drawText (spec.labels[i], juce::Rectangle<float> (120.0f * s, 26.0f * s).withCentre (at),
                            juce::Justification::centred, true);
            }
        }
    }

    g.setColour (theme.panelInk.withAlpha (0.45f));
    g.setFont (theme.font (juce::jmax (18.0f * s, 8.0f), false));
    g.drawText ("placeholder panel", bounds.reduced (40.0f * s, 14.0f * s), juce::Justification::bottomRight, true);
}

} // namespace kelderwick::hw
