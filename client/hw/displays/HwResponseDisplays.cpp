/*
 * Draws frequency-response plots for hardware faces. One is an EQ display with a live pre/post
 * spectrum, draggable band nodes and a per-band text strip. The other is a process-curve display
 * that overlays a main response curve, dashed part curves, a band-averaged spectrum and labelled
 * peak tags. Shared helpers map frequency onto a 20 Hz to 20 kHz log axis, interpolate a Curve of
 * frequency/dB pairs and draw the frequency grid. Each display takes audio through feed(), which
 * turns history buffers into dB arrays and repaints, and paintGlass then reads that state.
 * EqCurveDisplay turns mouse drags into host parameter changes through the finder passed to
 * setBands, wrapping each drag in begin/end change gestures.
 */
#include "HwResponseDisplays.h"

#include <cmath>

namespace kelderwick::hw
{

namespace
{
    // The axis spans three decades, a ratio of 1000; axisHz, frequencyX and SpectrumTrace::at all
    // depend on that ratio.
    constexpr float lowHz = 20.0f, highHz = 20000.0f;

    // Frequency at a fraction t of a three-decade axis.
    float axisHz (float t) noexcept
    {
        // Because t is clamped, t = 0.5 gives 20 * sqrt(1000), about 632 Hz, and positions off
        // either end pin to 20 Hz or 20 kHz.
        return lowHz * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, t));
    }

    // "+3.5", "-1.0", or "0.0" within 0.05 of zero.
    juce::String signedDb (float db)
    {
        if (std::abs (db) <= 0.05f)
            return "0.0";
        // Positive values get an explicit "+", negatives keep the minus from their own one-decimal
        // text.
        return (db > 0.0f ? "+" : "") + juce::String (db, 1);
    }

    juce::Colour spectrumInk (const Theme& theme)
    {
        // The spectrum edge and its legend word both use this mix, 55% toward white, so the two
        // colours match.
        return theme.traceB.interpolatedWith (juce::Colours::white, 0.55f);
    }

    // The held spectrum's area: a gradient from the plot's top to its bottom, and a light edge.
    void paintSpectrumArea (juce::Graphics& g, const Theme& theme, const juce::Path& edge, juce::Rectangle<float> plot)
    {
        // The edge is copied so the caller's path stays open; closing through the bottom corners
        // assumes the edge runs left to right across the plot.
        auto area = edge;
        area.lineTo (plot.getBottomRight());
        area.lineTo (plot.getBottomLeft());
        area.closeSubPath();
        // The fill fades from 42% of traceB's alpha at the plot top to 6% at its bottom; only the
        // open edge is stroked afterwards.
        g.setGradientFill (juce::ColourGradient::vertical (theme.traceB.withMultipliedAlpha (0.42f), plot.getY(),
                                                           theme.traceB.withMultipliedAlpha (0.06f), plot.getBottom()));
        g.fillPath (area);
        g.setColour (spectrumInk (theme).withMultipliedAlpha (0.55f));
        g.strokePath (edge, juce::PathStrokeType (0.8f));
    }

    // The curve stroked over a light fill down to the 0 dB line.
    void paintResponseCurve (juce::Graphics& g, const Theme& theme, const juce::Path& line, float zeroY,
                             float fillAlpha, float width)
    {
        // An empty path has no bounds to close against, so nothing is drawn.
        if (line.isEmpty())
            return;
        const auto bounds = line.getBounds();
        // Closing the line down to zeroY at its own leftmost and rightmost x shades the region
        // between the curve and the 0 dB line, on both sides of it.
        auto area = line;
        area.lineTo (bounds.getRight(), zeroY);
        area.lineTo (bounds.getX(), zeroY);
        area.closeSubPath();
        g.setColour (theme.traceA.withMultipliedAlpha (fillAlpha));
        g.fillPath (area);
        // A faint 5 px stroke under the main stroke gives a glow whatever width the caller asks
        // for.
        g.setColour (theme.traceA.withMultipliedAlpha (0.22f));
        g.strokePath (line, roundStroke (5.0f));
        g.setColour (theme.traceA);
        g.strokePath (line, roundStroke (width));
    }

    // Legend and label texts share one letter-spaced font.
    juce::Font spaced (const Theme& theme, float height, bool bold, float kerning)
    {
        return theme.font (height, bold).withExtraKerningFactor (kerning);
    }
} // namespace

// Interpolates dB linearly against log frequency between the two points around hz. Outside the
// curve's span it holds the end values, and an empty curve reads as 0 dB. The points must be in
// ascending frequency for upper_bound to work.
float responseAt (const Curve& curve, float hz) noexcept
{
    if (curve.empty())
        return 0.0f;
    if (hz <= curve.front().first)
        return curve.front().second;
    if (hz >= curve.back().first)
        return curve.back().second;
    // Here hz lies strictly between the first and last frequencies, so the first point above hz is
    // never begin() or end(), and above - 1 is always valid.
    const auto above = std::upper_bound (curve.begin(), curve.end(), hz,
                                         [] (float f, const std::pair<float, float>& p) { return f < p.first; });
    const auto below = above - 1;
    const auto span = std::log (above->first / below->first);
    // Example: points at 100 Hz / 0 dB and 1000 Hz / 10 dB with hz = 316 give t of about 0.5, so
    // about 5 dB. The span check keeps a zero span from dividing.
    const auto t = span > 0.0f ? std::log (hz / below->first) / span : 0.0f;
    return below->second + t * (above->second - below->second);
}

float frequencyX (juce::Rectangle<float> plot, float hz) noexcept
{
    // The frequency is clamped to the axis, then each decade takes a third of the width, so 200 Hz
    // sits one third in and 2 kHz two thirds in.
    return plot.getX() + (std::log10 (juce::jlimit (lowHz, highHz, hz)) - std::log10 (lowHz)) * plot.getWidth() / 3.0f;
}

void paintFrequencyGrid (juce::Graphics& g, const Display& display, juce::Rectangle<float> plot, float labelTop,
                         float labelHeight)
{
    for (const auto hz : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
    {
        const auto x = frequencyX (plot, (float) hz);
        // Lines at 100, 1k and 10k are drawn at full grid alpha, the 2 and 5 steps at half.
        const auto decade = hz == 100 || hz == 1000 || hz == 10000;
        g.setColour (display.lookAndFeel.theme.displayGrid.withMultipliedAlpha (decade ? 1.0f : 0.5f));
        g.fillRect (x, plot.getY(), 1.0f, plot.getHeight());
        // From 1000 up, integer division gives whole kHz, so 2000 reads "2k". The 40 px label box
        // is centred on the line.
        const auto text = hz < 1000 ? juce::String (hz) : juce::String (hz / 1000) + "k";
        display.drawGridLabel (g, text, { x - 20.0f, labelTop, 40.0f, labelHeight }, juce::Justification::centred);
    }
}

//==============================================================================
SpectrumTrace::SpectrumTrace()
{
    // -140 dB is the floor: both arrays start there and decay never goes below it.
    spectrumDb.fill (-140.0f);
    levels.fill (-140.0f);
}

void SpectrumTrace::feed (const UiFeed& uiFeed)
{
    // Falls back to 44.1 kHz when the feed reports no rate, so the bin width stays finite.
    sampleRate = uiFeed.sampleRate > 0.0 ? uiFeed.sampleRate : 44100.0;
    // Without fresh samples or a long enough history nothing is analysed. Bins and bands instead
    // fall at 12 dB per second of dt, so dt = 0.05 s drops each by 0.6 dB, until they reach the
    // floor.
    if (uiFeed.newSamples <= 0 || uiFeed.outMidHistory == nullptr || uiFeed.historyLength < Spectrum::size)
    {
        const auto fall = 12.0f * uiFeed.dt;
        for (auto& level : levels)
            level = juce::jmax (-140.0f, level - fall);
        for (auto& level : spectrumDb)
            level = juce::jmax (-140.0f, level - fall);
        return;
    }

    // The first real analysis resets the bands to the floor before the peak hold below starts from
    // them.
    if (! analysed)
        levels.fill (-140.0f);
    analysed = true;
    spectrum.analyse (uiFeed.outMidHistory, uiFeed.historyLength, spectrumDb.data());

    // Sixth-octave bands: a semitone either side of each centre.
    const auto binHz = sampleRate / Spectrum::size;
    for (int j = 0; j < bandCount; ++j)
    {
        // Centres are evenly spaced in log frequency over the three decades, offset by half a band
        // so that band 0 sits above 20 Hz.
        const auto centre = lowHz * std::pow (1000.0, (j + 0.5) / bandCount);
        // The bin range skips bin 0 and stops below Spectrum::bins. At low centres it may hold a
        // single bin.
        const auto first = juce::jmax ((int) std::floor (centre * 0.9438743 / binHz), 1);
        const auto last = juce::jmin ((int) std::ceil (centre * 1.0594631 / binHz), Spectrum::bins - 1);
        double power = 0.0;
        for (int k = first; k <= last; ++k)
            power += std::pow (10.0, spectrumDb[(size_t) k] / 10.0);
        // If first exceeds last, as for a band above the highest bin, nothing is summed, power
        // stays 0 and the 1e-14 floor yields -140 dB.
        power /= juce::jmax (1, last - first + 1);
        const auto level = (float) (10.0 * std::log10 (juce::jmax (power, 1.0e-14)));
        // Peak hold with release: a band jumps at once to a louder reading but falls no faster
        // than 12 dB per second.
        levels[(size_t) j] = juce::jmax (levels[(size_t) j] - 12.0f * uiFeed.dt, level);
    }
}

float SpectrumTrace::at (float hz) const noexcept
{
    // p is the fractional band index of hz, shifted by 0.5 so that band j's centre maps exactly to
    // j. Frequencies below 20 Hz read as 20 Hz.
    const auto p = std::log (juce::jmax (hz, lowHz) / lowHz) * (float) bandCount / std::log (1000.0f) - 0.5f;
    // i is clamped so i + 1 stays valid, and the fraction is clamped too, so frequencies beyond
    // the outermost centres hold the end band's level. This needs bandCount of at least 2.
    const auto i = juce::jlimit (0, bandCount - 2, (int) std::floor (p));
    return levels[(size_t) i] +
           juce::jlimit (0.0f, 1.0f, p - (float) i) * (levels[(size_t) i + 1] - levels[(size_t) i]);
}

//==============================================================================
EqCurveDisplay::EqCurveDisplay (const LookAndFeel& lf) : Display (lf, "Response", false)
{
    for (auto* levels : { &pre, &post, &preHeld, &postHeld })
        levels->fill (-140.0f);
}

void EqCurveDisplay::setBands (std::vector<FaceSpec::EqBand> newBands,
                               std::function<juce::RangedAudioParameter*(const juce::String&)> finder, float rangeDb)
{
    bands = std::move (newBands);
    findParam = std::move (finder);
    // A non-positive range falls back to 18 dB, which sets the gain scale used by gainY, moveBand
    // and the grid.
    range = rangeDb > 0.0f ? rangeDb : 18.0f;
    repaint();
}

juce::String EqCurveDisplay::caption() const
{
    // The text is a fixed UTF-8 prefix followed by the range rounded to whole dB.
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (juce::roundToInt (range)) + " dB";
}

std::vector<std::pair<juce::String, juce::String>> EqCurveDisplay::traceKeys() const
{
    return { { "PRE", "tracePre" }, { "POST", "tracePost" }, { "CURVE", "traceCurve" } };
}

juce::RangedAudioParameter* EqCurveDisplay::parameter (const juce::String& id) const
{
    // Yields null when no finder is set or the id is empty, so a band's unused parameter slots
    // simply resolve to nothing.
    return findParam && id.isNotEmpty() ? findParam (id) : nullptr;
}

std::vector<float> EqCurveDisplay::gainGrid (float rangeDb)
{
    std::vector<float> lines;
    // Lines start at -trunc(range) and step 6 dB when the range exceeds 12, otherwise 3 dB. Range
    // 18 gives -18, -12, ..., +18. Range 15.5 gives -15, -9, -3, 3, 9, 15, with no 0 line.
    const auto step = rangeDb > 12.0f ? 6.0f : 3.0f;
    for (auto e = -std::trunc (rangeDb); e <= rangeDb; e += step)
        lines.push_back (e);
    return lines;
}

juce::Rectangle<float> EqCurveDisplay::bandStrip() const
{
    const auto g = glass();
    // The strip appears only when the glass is at least 300 px tall and bands exist. It spans the
    // component width less 2 px each side and the glass's bottom 74 px.
    if (g.getHeight() < 300.0f || bands.empty())
        return {};
    return { 2.0f, g.getBottom() - 74.0f, (float) getWidth() - 4.0f, 74.0f };
}

juce::Rectangle<float> EqCurveDisplay::plotArea() const
{
    const auto g = glass();
    const auto strip = bandStrip();
    const auto left = g.getX() + 30.0f;
    // With a strip, the plot's bottom sits 26 px above it. Its top takes the smaller of that and
    // glass top + 30, and the height is clamped to zero in tight layouts.
    const auto top = strip.isEmpty() ? g.getY() + 30.0f : juce::jmin (strip.getY() - 26.0f, g.getY() + 30.0f);
    const auto bottom = strip.isEmpty() ? g.getBottom() : strip.getY() - 26.0f;
    // 30 px on the left holds the gain labels and 34 px on the right holds the spectrum dB labels.
    // A further 16 px below is kept for the frequency labels.
    return { left, top, juce::jmax (g.getWidth() - 64.0f, 0.0f), juce::jmax (bottom - top - 16.0f, 0.0f) };
}

float EqCurveDisplay::gainY (float db) const
{
    const auto plot = plotArea();
    // 0 dB sits at the vertical centre, and gains beyond plus or minus range pin to the plot
    // edges.
    return plot.getCentreY() - juce::jlimit (-1.0f, 1.0f, db / range) * plot.getHeight() / 2.0f;
}

// The caller must pass a valid band index. A continuous parameter is denormalised and scaled by
// 1000 when its label is "kHz". A stepped one picks the nearest index: 4 steps at value 0.4 gives
// round(1.2) = 1, the second step. With no parameter the fixed frequency is used, or 1 kHz.
float EqCurveDisplay::bandFrequency (int band) const
{
    const auto& b = bands[(size_t) band];
    if (auto* p = parameter (b.frequencyParam))
    {
        const auto& steps = b.steppedFrequenciesHz;
        if (steps.empty())
            return p->convertFrom0to1 (p->getValue()) * (p->getLabel() == "kHz" ? 1000.0f : 1.0f);
        const auto n = (int) steps.size();
        const auto i = juce::jlimit (0, n - 1, (int) std::nearbyint (p->getValue() * (float) juce::jmax (n - 1, 1)));
        return steps[(size_t) i];
    }
    return b.fixedFrequencyHz > 0.0f ? b.fixedFrequencyHz : 1000.0f;
}

bool EqCurveDisplay::bandShown (int band) const
{
    const auto& b = bands[(size_t) band];
    // On a stepped band, a step at 0 Hz or below counts as off. Otherwise an on parameter under
    // 0.5 hides the band, and a band with no on parameter is shown.
    if (! b.steppedFrequenciesHz.empty() && bandFrequency (band) <= 0.0f)
        return false;
    auto* on = parameter (b.onParam);
    return on == nullptr || on->getValue() >= 0.5f;
}

juce::String EqCurveDisplay::bandValue (int band) const
{
    const auto hz = bandFrequency (band);
    if (hz <= 0.0f)
        return "OFF";
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    // Two decimals below 10 kHz and one above. The containsChar check keeps zeros from being
    // stripped off whole numbers. So 1500 reads "1.5k Hz", 2000 reads "2k Hz" and 12000 reads "12k
    // Hz".
    auto text = juce::String (hz / 1000.0f, hz < 10000.0f ? 2 : 1);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text + "k Hz";
}

juce::String EqCurveDisplay::bandDetail (int band) const
{
    // Without a finder there is nothing to read; a band without a gain parameter shows only IN or
    // OUT.
    if (! findParam)
        return {};
    const auto& b = bands[(size_t) band];
    const auto dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    auto* gain = parameter (b.gainParam);
    if (gain == nullptr)
        return bandShown (band) ? "IN" : "OUT";

    juce::String text;
    // plainDialGain bands show the response at the band's frequency, when a curve exists, followed
    // by the dial's own value text. Other bands show the gain parameter's denormalised value as
    // dB.
    if (b.plainDialGain)
    {
        if (! bandShown (band))
            return "OFF";
        if (! curve.empty())
            text << signedDb (responseAt (bandFrequency (band))) << " dB" << dot;
        text << "DIAL " << gain->getCurrentValueAsText();
    }
    else
        text << signedDb (gain->convertFrom0to1 (gain->getValue())) << " dB";

    if (auto* q = parameter (b.qParam))
        text << dot << "Q " << q->getCurrentValueAsText();
    if (auto* shape = parameter (b.shapeParam))
        text << dot << (shape->getValue() >= 0.5f ? "BELL" : "SHELF");
    return text;
}

juce::Rectangle<float> EqCurveDisplay::nodeArea (int band) const
{
    // An empty rectangle means no node, and painting and hit tests skip it. A node appears only
    // for a shown band with a curve present and the curve trace on.
    if (! bandShown (band) || curve.empty() || ! traceOn ("traceCurve"))
        return {};
    const auto hz = bandFrequency (band);
    // The 18 px node sits on the drawn curve at the band's frequency, not at the gain parameter's
    // value.
    return juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ frequencyX (plotArea(), hz), gainY (responseAt (hz)) });
}

void EqCurveDisplay::moveBand (int band, juce::Point<float> point)
{
    if (! findParam || band < 0 || band >= (int) bands.size())
        return;
    const auto& b = bands[(size_t) band];
    const auto plot = plotArea();
    if (plot.isEmpty())
        return;

    if (auto* frequency = parameter (b.frequencyParam))
    {
        // axisHz inverts frequencyX, so x maps back to a frequency; positions off the plot clamp
        // to 20 Hz or 20 kHz.
        const auto hz = axisHz ((point.x - plot.getX()) / plot.getWidth());
        const auto& steps = b.steppedFrequenciesHz;
        if (steps.empty())
        {
            // The frequency is converted into the parameter's units, kHz when so labelled, snapped
            // to a legal value and then normalised.
            const auto value = hz / (frequency->getLabel() == "kHz" ? 1000.0f : 1.0f);
            const auto& r = frequency->getNormalisableRange();
            frequency->setValueNotifyingHost (r.convertTo0to1 (r.snapToLegalValue (value)));
        }
        else
        {
            // The nearest step on a log scale; steps at 0 Hz switch the band off and are never chosen.
            auto best = -1;
            for (size_t k = 0; k < steps.size(); ++k)
                if (steps[k] > 0.0f &&
                    (best < 0 || std::abs (std::log (steps[k] / hz)) < std::abs (std::log (steps[(size_t) best] / hz))))
                    best = (int) k;
            // The step is written as index / (n - 1), the same mapping bandFrequency reads back.
            if (best >= 0)
                frequency->setValueNotifyingHost ((float) best / (float) juce::jmax ((int) steps.size() - 1, 1));
        }
    }

    if (auto* gain = parameter (b.gainParam))
    {
        // u runs from -1 at the plot's bottom to +1 at its top. Example: with range 18, a point a
        // quarter height above centre gives u = 0.5, which requests 9 dB.
        const auto u = (plot.getCentreY() - point.y) / (plot.getHeight() / 2.0f);
        if (b.plainDialGain)
            gain->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, 0.5f * u + 0.5f));
        else
        {
            const auto& r = gain->getNormalisableRange();
            gain->setValueNotifyingHost (r.convertTo0to1 (r.snapToLegalValue (u * range)));
        }
    }
    // Repainting at once keeps the node under the pointer while the host catches up.
    repaint();
}

void EqCurveDisplay::feed (const UiFeed& uiFeed)
{
    sampleRate = uiFeed.sampleRate > 0.0 ? uiFeed.sampleRate : 44100.0;
    // Analysis needs new samples, an input history and at least Spectrum::size samples; otherwise
    // the display keeps its last arrays.
    if (uiFeed.newSamples <= 0 || uiFeed.inMidHistory == nullptr || uiFeed.historyLength < Spectrum::size)
        return;

    spectrum.analyse (uiFeed.inMidHistory, uiFeed.historyLength, pre.data());
    spectrum.analyse (uiFeed.outMidHistory, uiFeed.historyLength, post.data());
    for (size_t k = 0; k < pre.size(); ++k)
    {
        // The held arrays fall 1.5 dB per feed call, not per second, and jump up to any louder
        // bin.
        preHeld[k] = juce::jmax (preHeld[k] - 1.5f, pre[k]);
        postHeld[k] = juce::jmax (postHeld[k] - 1.5f, post[k]);
    }
    hasSpectrum = true;
    repaint();
}

juce::Path EqCurveDisplay::spectrumPath (const std::array<float, Spectrum::bins>& levels) const
{
    const auto plot = plotArea();
    // binPower interpolates linear power between neighbouring bins. The position is clamped to 1
    // .. bins - 2 so that bin 0 is skipped and below + 1 stays in range.
    const auto binHz = (float) (sampleRate / Spectrum::size);
    auto binPower = [&] (float hz)
    {
        const auto position = juce::jlimit (1.0f, (float) Spectrum::bins - 2.0f, hz / binHz);
        const auto below = (int) position;
        const auto t = position - (float) below;
        const auto a = std::pow (10.0f, levels[(size_t) below] / 10.0f);
        const auto b = std::pow (10.0f, levels[(size_t) below + 1] / 10.0f);
        return a + t * (b - a);
    };

    Polyline path;
    // One point every 2 px across the plot.
    for (auto x = plot.getX(); x <= plot.getRight(); x += 2.0f)
    {
        // Nine points over a sixth of an octave smooth the bins into a readable line.
        const auto hz = axisHz ((x - plot.getX()) / plot.getWidth());
        auto power = 0.0f;
        for (int k = -4; k <= 4; ++k)
            power += binPower (hz * std::pow (2.0f, (float) k / 48.0f));
        // The nine powers are averaged before conversion back to dB, and a floor of 1e-14 keeps
        // log10 finite.
        const auto level = 10.0f * std::log10 (juce::jmax (power / 9.0f, 1.0e-14f));
        // -6 dB maps to the plot top and -96 dB to its bottom. -24 then lands at 18/90 = 0.2 of
        // the height, which matches the right-hand labels drawn later.
        const juce::Point<float> p (x, plot.getY() +
                                           juce::jlimit (0.0f, 1.0f, (-6.0f - level) / 90.0f) * plot.getHeight());
        path.add (p);
    }
    return path.path;
}

void EqCurveDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    const auto plot = plotArea();

    // Header: the legend words, then the range on the right.
    auto legendX = plot.getX();
    const auto legendFont = spaced (theme, 8.5f, true, 0.18f);
    g.setFont (legendFont);
    // Each word is drawn at legendX, which then advances by the word's measured width plus its
    // gap.
    for (const auto& [word, colour, gap] :
         { std::tuple { "RESPONSE", theme.displayInk, 26.0f }, std::tuple { "EQ", theme.traceA, 12.0f },
           std::tuple { "SPECTRUM POST", spectrumInk (theme), 12.0f },
           std::tuple { "PRE", theme.displayInk.withMultipliedAlpha (0.55f), 0.0f } })
    {
        g.setColour (colour);
        g.drawText (word,
                    juce::Rectangle<float> (legendX, glassArea.getY(),
                                            juce::jmax (0.0f, glassArea.getRight() - legendX), 16.0f),
                    juce::Justification::centredLeft, false);
        legendX += legendFont.getStringWidthFloat (word) + gap;
    }
    g.setColour (theme.displayInk.withMultipliedAlpha (0.8f));
    g.setFont (spaced (theme, 8.5f, false, 0.12f));
    // The caption is right-aligned to the plot's right edge on the same 16 px header row as the
    // legend.
    g.drawText (caption(),
                juce::Rectangle<float> (glassArea.getX(), glassArea.getY(), plot.getRight() - glassArea.getX(), 16.0f),
                juce::Justification::centredRight, false);

    paintFrequencyGrid (g, *this, plot, plot.getBottom() + 3.0f, 12.0f);

    for (const auto e : gainGrid (range))
    {
        const auto y = gainY (e);
        // The 0 dB line draws at 1.6 times the grid alpha, but only when the grid contains an
        // exact 0.
        g.setColour (theme.displayGrid.withMultipliedAlpha (e == 0.0f ? 1.6f : 0.5f));
        g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);
        drawGridLabel (g, (e > 0.0f ? "+" : "") + juce::String ((int) e),
                       { plot.getX() - 30.0f, y - 7.0f, 25.0f, 14.0f }, juce::Justification::centredRight);
    }

    g.setColour (theme.displayInk.withMultipliedAlpha (0.45f));
    g.setFont (theme.font (7.5f, false));
    // These labels mark the spectrum's dB scale at the fractions that the -6..-96 dB mapping gives
    // for -24, -48 and -72.
    for (const auto& [k, text] : { std::pair { 0.2f, "-24" }, { 0.46667f, "-48" }, { 0.73333f, "-72" } })
        g.drawText (
            text,
            juce::Rectangle<float> (plot.getRight() + 4.0f, plot.getY() + k * plot.getHeight() - 7.0f, 28.0f, 14.0f),
            juce::Justification::centredLeft, false);

    {
        // Traces are clipped to the plot. The saved state restores the clip before the nodes and
        // strip are drawn, so nodes may overhang the plot edge.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plot.getSmallestIntegerContainer());
        if (hasSpectrum && plot.getWidth() > 0.0f)
        {
            // The held arrays are drawn so that peaks linger: post as a filled area, pre as a
            // faint white dashed line over it.
            if (traceOn ("tracePost"))
                paintSpectrumArea (g, theme, spectrumPath (postHeld), plot);
            if (traceOn ("tracePre"))
            {
                g.setColour (juce::Colours::white.withAlpha (0.24f));
                fillDashed (g, spectrumPath (preHeld), 2.0f, 2.0f, 0.8f);
            }
        }

        // At least two points are needed to form a line.
        if (traceOn ("traceCurve") && curve.size() >= 2)
        {
            Polyline line;
            for (const auto& [hz, db] : curve)
            {
                const juce::Point<float> p (frequencyX (plot, hz), gainY (db));
                line.add (p);
            }
            paintResponseCurve (g, theme, line.path, gainY (0.0f), 0.10f, 2.1f);
        }
    }

    for (int i = 0; i < (int) bands.size(); ++i)
    {
        const auto node = nodeArea (i);
        if (node.isEmpty())
            continue;
        const auto colour = juce::Colour (bands[(size_t) i].colour);
        // The node body is filled dark to hide traces beneath it. The band being dragged gets a
        // thicker ring at full alpha.
        g.setColour (juce::Colour (0xFF0B0D10));
        g.fillEllipse (node);
        const auto dragged = i == dragBand;
        g.setColour (colour.withMultipliedAlpha (dragged ? 1.0f : 0.95f));
        g.drawEllipse (node.reduced (0.8f), dragged ? 2.2f : 1.6f);
        g.setColour (colour.interpolatedWith (juce::Colours::white, 0.25f));
        g.setFont (theme.font (8.0f, true));
        g.drawText (bands[(size_t) i].nodeLabel, node, juce::Justification::centred, false);
    }

    const auto strip = bandStrip();
    if (strip.isEmpty())
        return;
    const auto n = (int) bands.size();
    // Cells share the strip with 4 px margins and 8 px gaps: a 400 px strip with 4 bands gives
    // (400 - 8 - 24) / 4 = 92 px each.
    const auto cell = (strip.getWidth() - 8.0f - 8.0f * (float) (n - 1)) / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const auto& band = bands[(size_t) i];
        const auto colour = juce::Colour (band.colour);
        // Bands that are not shown are dimmed to 40% throughout their cell.
        const auto alpha = bandShown (i) ? 1.0f : 0.4f;
        const juce::Rectangle<float> box (strip.getX() + 4.0f + (float) i * (cell + 8.0f), strip.getY(), cell,
                                          strip.getHeight());
        g.setColour (juce::Colours::white.withAlpha (0.02f));
        g.fillRoundedRectangle (box, 7.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (box.reduced (0.5f), 7.0f, 1.0f);

        const auto badge =
            juce::Rectangle<float> (20.6f, 20.6f).withCentre ({ box.getX() + 24.0f, strip.getCentreY() });
        g.setColour (colour.withMultipliedAlpha (alpha));
        g.drawEllipse (badge, 1.4f);
        g.setFont (theme.font (9.0f, true));
        g.drawText (band.nodeLabel, badge, juce::Justification::centred, false);

        // The text column starts 46 px in, right of the badge, and its width is clamped so narrow
        // cells never go negative.
        const auto textX = box.getX() + 46.0f, textW = juce::jmax (cell - 52.0f, 0.0f);
        g.setColour (theme.displayInk.withMultipliedAlpha (alpha));
        g.setFont (spaced (theme, 7.6f, true, 0.2f));
        g.drawText (band.name.toUpperCase(), juce::Rectangle<float> (textX, strip.getY() + 12.0f, textW, 12.0f),
                    juce::Justification::centredLeft, false);
        g.setColour (theme.displayValue.withMultipliedAlpha (alpha));
        g.setFont (theme.font (13.0f, true));
        // drawFittedText may squeeze the value horizontally to 80% before truncating it, and the
        // detail line below to 70%.
        g.drawFittedText (bandValue (i),
                          juce::Rectangle<float> (textX, strip.getY() + 24.0f, textW, 20.0f).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.8f);
        g.setColour (theme.traceA.withMultipliedAlpha (alpha));
        g.setFont (spaced (theme, 9.0f, true, 0.04f));
        g.drawFittedText (bandDetail (i),
                          juce::Rectangle<float> (textX, strip.getY() + 44.0f, textW, 18.0f).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.7f);
    }
}

void EqCurveDisplay::mouseDown (const juce::MouseEvent& event)
{
    // Hits use the node plus 4 px of slop. The loop runs to the end, so when nodes overlap the
    // later band wins.
    dragBand = -1;
    for (int i = 0; i < (int) bands.size(); ++i)
        if (nodeArea (i).expanded (4.0f).contains (event.position))
            dragBand = i;
    if (dragBand < 0 || ! findParam)
        return;
    const auto& b = bands[(size_t) dragBand];
    // The change gesture starts on the frequency and gain parameters, the pair that moveBand
    // writes and mouseUp ends.
    for (auto* p : { parameter (b.frequencyParam), parameter (b.gainParam) })
        if (p != nullptr)
            p->beginChangeGesture();
}

void EqCurveDisplay::mouseDrag (const juce::MouseEvent& event)
{
    if (dragBand >= 0)
        moveBand (dragBand, event.position);
}

void EqCurveDisplay::mouseUp (const juce::MouseEvent&)
{
    // The gestures end on the same two parameters begun in mouseDown, and dragBand is cleared so
    // later drags do nothing until a new hit.
    if (dragBand >= 0 && findParam)
    {
        const auto& b = bands[(size_t) dragBand];
        for (auto* p : { parameter (b.frequencyParam), parameter (b.gainParam) })
            if (p != nullptr)
                p->endChangeGesture();
    }
    dragBand = -1;
    repaint();
}

void EqCurveDisplay::mouseMove (const juce::MouseEvent& event)
{
    auto overNode = false;
    // The same expanded hit area as mouseDown, so the cursor changes exactly where a node can be
    // grabbed.
    for (int i = 0; i < (int) bands.size(); ++i)
        overNode = overNode || nodeArea (i).expanded (4.0f).contains (event.position);
    setMouseCursor (overNode ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

//==============================================================================
ProcessCurveDisplay::ProcessCurveDisplay (const LookAndFeel& lf, const FaceSpec& spec)
    : Display (lf, "Process curve", true), faceSpec (spec), curves (spec.responseParts.size() + 1)
{
}

void ProcessCurveDisplay::setCurve (int index, Curve curve)
{
    // Out-of-range indices are ignored. Slot 0 is the curve drawn solid, and slots 1 onward follow
    // faceSpec.responseParts in order.
    if (index < 0 || index >= (int) curves.size())
        return;
    curves[(size_t) index] = std::move (curve);
    repaint();
}

bool ProcessCurveDisplay::hasCurves() const
{
    // True only when every slot holds a non-empty curve.
    return std::none_of (curves.begin(), curves.end(), [] (const Curve& c) { return c.empty(); });
}

float ProcessCurveDisplay::responseAt (int index, float hz) const
{
    // An index out of range reads as 0 dB.
    return index >= 0 && index < (int) curves.size() ? hw::responseAt (curves[(size_t) index], hz) : 0.0f;
}

juce::String ProcessCurveDisplay::caption() const
{
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (juce::roundToInt (rangeDb())) + " dB";
}

std::vector<std::pair<juce::String, juce::String>> ProcessCurveDisplay::traceKeys() const
{
    return { { "SPECTRUM", "traceSpectrum" }, { "CURVES", "traceCurves" } };
}

std::vector<ProcessCurveDisplay::Tag> ProcessCurveDisplay::tags() const
{
    std::vector<Tag> found;
    // For each part whose curve and curve 0 both exist, each tag definition scans its window,
    // clipped to the axis. It keeps the frequency with the largest magnitude. Difference tags
    // measure curve 0 minus the part and are drawn against curve 0; others measure the part and
    // point at it.
    for (size_t j = 0; j < faceSpec.responseParts.size() && j + 1 < curves.size(); ++j)
    {
        const auto& part = curves[j + 1];
        if (part.empty() || curves[0].empty())
            continue;
        for (const auto& definition : faceSpec.responseParts[j].tags)
        {
            const auto start = juce::jmax (definition.lowHz, lowHz);
            const auto end = juce::jmin (definition.highHz, highHz);
            const auto curveIndex = definition.difference ? 0 : (int) j + 1;
            // A window lying wholly outside the axis still yields a tag, placed at its own low
            // frequency with 0 dB.
            if (start > end)
            {
                found.push_back ({ definition.label, definition.lowHz, 0.0f, curveIndex });
                continue;
            }
            Tag best { definition.label, start, 0.0f, curveIndex };
            auto bestSize = -1.0f;
            // Samples are 2% apart geometrically, about 350 across the full axis. A starting
            // bestSize of -1 guarantees the first sample is taken.
            for (auto f = start; f <= end; f *= 1.02f)
            {
                const auto value = definition.difference ? hw::responseAt (curves[0], f) - hw::responseAt (part, f)
                                                         : hw::responseAt (part, f);
                if (std::abs (value) > bestSize)
                {
                    bestSize = std::abs (value);
                    best.hz = f;
                    best.valueDb = value;
                }
            }
            found.push_back (best);
        }
    }
    return found;
}

juce::Rectangle<float> ProcessCurveDisplay::plotArea() const
{
    const auto g = glass();
    // The left 24 px holds the gain labels and the bottom 14 px holds the frequency labels drawn
    // at plot bottom + 2.
    return { g.getX() + 24.0f, g.getY() + 6.0f, juce::jmax (juce::jmax (g.getWidth() - 24.0f, 0.0f) - 4.0f, 0.0f),
             juce::jmax (juce::jmax (g.getHeight() - 14.0f, 0.0f) - 6.0f, 0.0f) };
}

void ProcessCurveDisplay::feed (const UiFeed& uiFeed)
{
    // Repainting on every feed, even without new samples, shows the trace's decay.
    trace.feed (uiFeed);
    repaint();
}

void ProcessCurveDisplay::paintTitleRow (juce::Graphics& g, juce::Rectangle<float> row)
{
    const auto& theme = lookAndFeel.theme;
    const auto font = spaced (theme, 8.5f, true, 0.18f);
    const juce::String text ("PROCESS CURVE");
    g.setFont (font);
    g.setColour (theme.displayInk);
    g.drawText (text, row, juce::Justification::centredLeft, true);
    if (traceOn ("traceSpectrum"))
    {
        g.setColour (spectrumInk (theme));
        // The spectrum word follows the title's measured width plus 22 px, and only while that
        // trace is on.
        g.drawText ("SPECTRUM POST", row.withTrimmedLeft (font.getStringWidthFloat (text) + 22.0f),
                    juce::Justification::centredLeft, true);
    }
}

void ProcessCurveDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto& theme = lookAndFeel.theme;
    const auto plot = plotArea();
    const auto range = rangeDb();
    auto yOf = [&] (float db)
    { return plot.getCentreY() - juce::jlimit (-1.08f, 1.08f, db / range) * plot.getHeight() / 2.0f; };

    paintFrequencyGrid (g, *this, plot, plot.getBottom() + 2.0f, 11.0f);
    // Five lines at plus and minus range, plus and minus half range, and 0, each labelled in whole
    // dB.
    for (const auto v : { -range, -range / 2.0f, 0.0f, range / 2.0f, range })
    {
        const auto y = yOf (v);
        g.setColour (theme.displayGrid.withMultipliedAlpha (v == 0.0f ? 1.6f : 0.5f));
        g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);
        const auto whole = juce::roundToInt (v);
        drawGridLabel (g, (whole > 0 ? "+" : "") + juce::String (whole),
                       { plot.getX() - 24.0f, y - 6.0f, 20.0f, 12.0f }, juce::Justification::centredRight);
    }

    // Dividing by at least 1 keeps a zero-width plot from dividing by zero.
    auto atX = [&] (float x) { return axisHz ((x - plot.getX()) / juce::jmax (plot.getWidth(), 1.0f)); };
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plot.getSmallestIntegerContainer());
        // The spectrum appears only after the trace has analysed real audio. It is drawn from band
        // levels with the same -6..-96 dB mapping as the EQ display.
        if (trace.analysed && traceOn ("traceSpectrum"))
        {
            Polyline edge;
            for (auto x = plot.getX(); x <= plot.getRight(); x += 2.0f)
            {
                const juce::Point<float> p (
                    x,
                    plot.getY() + juce::jlimit (0.0f, 1.0f, (-6.0f - trace.at (atX (x))) / 90.0f) * plot.getHeight());
                edge.add (p);
            }
            paintSpectrumArea (g, theme, edge.path, plot);
        }

        auto responsePath = [&] (const Curve& curve)
        {
            Polyline path;
            // One point every 1.5 px, sampled through responseAt, so sparse curves still draw
            // smoothly.
            for (auto x = plot.getX(); x <= plot.getRight(); x += 1.5f)
            {
                const juce::Point<float> p (x, yOf (hw::responseAt (curve, atX (x))));
                path.add (p);
            }
            return path.path;
        };

        // Everything here requires curve 0. Part curves are dashed underneath, and the main curve
        // is filled down to 0 dB on top.
        if (! curves[0].empty())
        {
            if (traceOn ("traceCurves"))
            {
                g.setColour (theme.traceA.interpolatedWith (juce::Colours::white, 0.45f).withMultipliedAlpha (0.75f));
                for (size_t i = 1; i < curves.size(); ++i)
                    if (! curves[i].empty())
                        fillDashed (g, responsePath (curves[i]), 5.0f, 4.0f, 1.2f);
            }
            paintResponseCurve (g, theme, responsePath (curves[0]), yOf (0.0f), 0.12f, 2.0f);
        }
    }

    // Tags draw only while the curves trace is on; tags() returns none while curve 0 is empty.
    if (! traceOn ("traceCurves"))
        return;
    const auto font = spaced (theme, 7.4f, true, 0.14f);
    std::vector<juce::Rectangle<float>> placed;
    for (const auto& tag : tags())
    {
        const auto x = frequencyX (plot, tag.hz);
        const auto width = font.getStringWidthFloat (tag.label) + 14.0f;
        // Each chip is centred on its tag's x near the plot top, then clamped horizontally to stay
        // inside the plot.
        auto chip = juce::Rectangle<float> (width, 14.0f).withCentre ({ x, plot.getY() + 9.0f });
        chip.setX (juce::jlimit (plot.getX(), juce::jmax (plot.getX(), plot.getRight() - width), chip.getX()));
        // A chip moves down 18 px whenever it touches an earlier chip plus 3 px. The scan restarts
        // after each move because the new spot may hit a different chip.
        for (auto moved = true; moved;)
        {
            moved = false;
            for (const auto& other : placed)
                if (chip.intersects (other.expanded (3.0f)))
                {
                    chip.translate (0.0f, 18.0f);
                    moved = true;
                    break;
                }
        }
        placed.push_back (chip);

        g.setColour (juce::Colour (0xFF0A0C0E).withMultipliedAlpha (0.85f));
        g.fillRoundedRectangle (chip, 3.0f);
        g.setColour (theme.traceA.withMultipliedAlpha (0.9f));
        g.drawRoundedRectangle (chip.reduced (0.5f), 3.0f, 1.0f);
        g.setFont (font);
        g.drawText (tag.label, chip, juce::Justification::centred, false);

        // A dotted leader runs from the chip down to 3 px above the curve point, 2 px dashes every
        // 4 px. It draws nothing when the curve lies above the chip.
        const auto curveY = yOf (responseAt (tag.curveIndex, tag.hz)) - 3.0f;
        g.setColour (theme.traceA.withMultipliedAlpha (0.35f));
        for (auto y = chip.getBottom() + 2.0f; y < curveY; y += 4.0f)
            g.fillRect (x, y, 1.0f, juce::jmin (2.0f, curveY - y));
    }
}

} // namespace kelderwick::hw
