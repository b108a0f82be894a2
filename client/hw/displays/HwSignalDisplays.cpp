/*
 * Draws the signal displays and the helpers they share: a windowed FFT that turns the newest
 * samples into dB levels, and displays that are fed a UiFeed and then painted from the state that
 * feed left behind. The sine-capture displays (waveform, transfer curve, harmonic bars) draw a
 * stored capture and keep a decaying input peak. HarmonicsDisplay analyses the output mid history
 * to find a fundamental and the levels of its first ten harmonics. StereoScopeDisplay copies the
 * newest block of mid and side history, then smooths a correlation value and a plot scale. Each
 * feed method calls repaint only once it has taken new data.
 */
#include "HwSignalDisplays.h"

#include <cmath>

namespace kelderwick::hw
{

// Curved joins and rounded caps keep thick strokes free of sharp corners at the sample points.
juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Splits the path into dashes and gaps of the given lengths, repeating that two-entry pattern, and
// fills the stroke outline in the current colour.
void fillDashed (juce::Graphics& g, const juce::Path& path, float dash, float gap, float width)
{
    const float pattern[] = { dash, gap };
    juce::Path dashed;
    juce::PathStrokeType (width).createDashedStroke (dashed, path, pattern, 2);
    g.fillPath (dashed);
}

Spectrum::Spectrum() = default;

// Turns the newest samples into dB per bin, where 0 dB is a sine of amplitude 0.5. The buffer is
// cleared first, so a short or null input is zero-padded rather than mixed with the last call's
// data.
void Spectrum::analyse (const float* samples, int count, float* levelsDb) noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    // When count exceeds size, only the newest size samples are used. When it is smaller, the
    // samples go at the end of the buffer with zeros in front.
    const auto n = juce::jlimit (0, size, count);
    if (samples != nullptr && n > 0)
        std::copy (samples + count - n, samples + count, buffer.begin() + (size - n));
    window.multiplyWithWindowingTable (buffer.data(), (size_t) size);
    fft.performFrequencyOnlyForwardTransform (buffer.data(), true);

    // The window's sum is 4096, so a sine of amplitude a peaks at 2048 a: 1024 is amplitude 0.5.
    for (int k = 0; k < bins; ++k)
    {
        const auto magnitude = buffer[(size_t) k];
        // A magnitude of 1024 gives 0 dB and 102.4 gives -20 dB. A zero magnitude, where log10
        // would give minus infinity, and anything quieter are held at -140 dB.
        levelsDb[k] = magnitude > 0.0f ? juce::jmax (-140.0f, 20.0f * std::log10 (magnitude / 1024.0f)) : -140.0f;
    }
}

//==============================================================================
SineCaptureDisplay::SineCaptureDisplay (const LookAndFeel& lf, juce::String displayTitle)
    : Display (lf, std::move (displayTitle), true)
{
}

// Keeps the largest input peak of the new frames. The held level decays with a 0.3 s time
// constant: with dt 0.1 a held 1.0 falls to about 0.72 unless the new peak is higher.
void SineCaptureDisplay::feed (const UiFeed& uiFeed)
{
    if (uiFeed.frameCount <= 0)
        return;
    auto peak = 0.0f;
    for (int i = 0; i < uiFeed.frameCount; ++i)
        peak = juce::jmax (peak, uiFeed.frames[i].inPeak);
    heldLevel = juce::jmax (heldLevel * std::exp (-uiFeed.dt / 0.3f), peak);
    repaint();
}

// Scales by the larger of the capture amplitude and the biggest output sample, plus 12% headroom.
// With amplitude 0.5 and an output peak of 0.8 this gives 0.896. The 0.001 floor keeps the
// divisions in the path mappings finite for a silent capture.
float SineCaptureDisplay::plotScale() const
{
    auto largest = capture.amplitude;
    for (const auto v : capture.output)
        largest = juce::jmax (largest, std::abs (v));
    return juce::jmax (0.001f, 1.12f * largest);
}

//==============================================================================
WaveformDisplay::WaveformDisplay (const LookAndFeel& lf) : SineCaptureDisplay (lf, "Waveform") {}

juce::String WaveformDisplay::caption() const
{
    return juce::String (juce::CharPointer_UTF8 ("IN \xc2\xb7 OUT"));
}

void WaveformDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    // Insets the plot 4 px at each side and 6 px at top and bottom, clamped so a tiny glass gives
    // an empty plot rather than a negative one.
    const juce::Rectangle<float> plot (glassArea.getX() + 4.0f, glassArea.getY() + 6.0f,
                                       juce::jmax (glassArea.getWidth() - 8.0f, 0.0f),
                                       juce::jmax (glassArea.getHeight() - 12.0f, 0.0f));
    const auto yc = plot.getCentreY();

    g.setColour (theme.displayGrid);
    for (const auto f : { 0.25f, 0.5f, 0.75f })
        g.fillRect (plot.getX() + f * plot.getWidth(), plot.getY(), 1.0f, plot.getHeight());
    g.setColour (theme.displayGrid.brighter (0.2f));
    g.fillRect (plot.getX(), yc, plot.getWidth(), 1.0f);

    // Without a capture only the grid is drawn.
    if (capture.input.empty())
        return;

    const auto s = plotScale();
    auto pathOf = [&] (const std::vector<float>& samples)
    {
        juce::Path path;
        const auto n = samples.size();
        // Keeps the divisor at 1 for a single sample, where n - 1 would be zero. From two samples
        // on, the points span the full plot width.
        const auto d = n < 3 ? 1.0f : (float) (n - 1);
        for (size_t i = 0; i < n; ++i)
        {
            // A sample equal to the scale reaches half the plot height above the centre line, so
            // the loudest output lands at about 89% of that because of the headroom.
            const juce::Point<float> p (plot.getX() + (float) i * plot.getWidth() / d,
                                        yc - (plot.getHeight() / 2.0f) * samples[i] / s);
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        return path;
    };

    if (traceOn ("traceOut") && ! capture.output.empty())
    {
        const auto out = pathOf (capture.output);
        // Closes the output trace along the centre line so the area between the trace and zero can
        // be tinted.
        auto area = out;
        area.lineTo (plot.getRight(), yc);
        area.lineTo (plot.getX(), yc);
        area.closeSubPath();
        g.setColour (theme.traceA.withMultipliedAlpha (0.12f));
        g.fillPath (area);
        g.setColour (theme.traceA.withMultipliedAlpha (0.25f));
        // A wide, faint stroke under the thin, full-colour one gives the trace a glow.
        g.strokePath (out, roundStroke (4.4f));
        g.setColour (theme.traceA);
        g.strokePath (out, roundStroke (1.9f));
    }

    if (traceOn ("traceIn"))
    {
        g.setColour (theme.displayInk.withMultipliedAlpha (0.55f));
        // The dashed input is drawn after the output so it stays visible on top of it.
        fillDashed (g, pathOf (capture.input), 3.0f, 3.0f, 1.0f);
    }
}

//==============================================================================
WaveshaperDisplay::WaveshaperDisplay (const LookAndFeel& lf) : SineCaptureDisplay (lf, "Transfer") {}

// Returns the stored (input, output) pair whose input is nearest the held level, capped at the
// capture amplitude. Only indices 0 to size / 8 are searched: 64 samples means indices 0 to 8. An
// empty input, or an output shorter than the input, gives the origin.
juce::Point<float> WaveshaperDisplay::liveDot() const
{
    const auto& input = capture.input;
    if (input.empty() || capture.output.size() < input.size())
        return {};
    // A negative held level is treated as 0.
    const auto target = heldLevel < 0.0f ? 0.0f : juce::jmin (capture.amplitude, heldLevel);
    size_t best = 0;
    for (size_t i = 1; i <= input.size() / 8 && i < input.size(); ++i)
        if (std::abs (input[i] - target) < std::abs (input[best] - target))
            best = i;
    return { input[best], capture.output[best] };
}

void WaveshaperDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    // Uses the largest square that leaves 16 px of width and 10 px of height, clamped at zero and
    // centred in the glass.
    const auto side = juce::jmax (0.0f, juce::jmin (glassArea.getWidth() - 16.0f, glassArea.getHeight() - 10.0f));
    const auto square = juce::Rectangle<float> (side, side).withCentre (glassArea.getCentre());
    const auto r = side / 2.0f;
    const auto centre = square.getCentre();

    g.setColour (theme.displayGrid);
    for (const auto f : { 0.25f, 0.75f })
    {
        g.fillRect (square.getX() + f * side, square.getY(), 1.0f, side);
        g.fillRect (square.getX(), square.getY() + f * side, side, 1.0f);
    }
    // The centre lines are brighter because they are the zero axes for input and output.
    g.setColour (theme.displayGrid.brighter (0.2f));
    g.fillRect (centre.x, square.getY(), 1.0f, side);
    g.fillRect (square.getX(), centre.y, side, 1.0f);

    // The dashed diagonal marks output equal to input, the line a linear unit would trace.
    juce::Path unity;
    unity.startNewSubPath (square.getBottomLeft());
    unity.lineTo (square.getTopRight());
    g.setColour (theme.displayInk.withMultipliedAlpha (0.3f));
    fillDashed (g, unity, 3.0f, 4.0f, 1.0f);

    const auto s = plotScale();
    // A value equal to the plot scale lands r pixels from the centre. Output is negated because
    // screen y grows downward.
    auto toPoint = [&] (float in, float out)
    { return juce::Point<float> (centre.x + r * in / s, centre.y - r * out / s); };
    const auto& input = capture.input;
    if (input.size() >= 2 && capture.output.size() >= input.size())
    {
        juce::Path loop;
        loop.startNewSubPath (toPoint (input[0], capture.output[0]));
        // Only the first half of the samples is traced. Closing the sub-path joins the last of
        // them back to sample 0.
        for (size_t i = 1; i < input.size() / 2; ++i)
            loop.lineTo (toPoint (input[i], capture.output[i]));
        loop.closeSubPath();
        g.setColour (theme.traceA.withMultipliedAlpha (0.25f));
        g.strokePath (loop, roundStroke (4.0f));
        g.setColour (theme.traceA);
        g.strokePath (loop, roundStroke (1.8f));
    }

    drawGridLabel (g, "IN", { square.getRight() - 24.0f, square.getBottom() - 12.0f, 22.0f, 12.0f },
                   juce::Justification::centredRight);
    drawGridLabel (g, "OUT", { square.getX() + 2.0f, square.getY(), 28.0f, 12.0f }, juce::Justification::centredLeft);

    // The live dot appears only while the held input peak is above 0.0001 and a capture exists.
    if (heldLevel > 0.0001f && ! input.empty())
    {
        const auto dot = liveDot();
        const auto p = toPoint (dot.x, dot.y);
        g.setColour (theme.traceA.withMultipliedAlpha (0.3f));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (p));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (p));
    }
}

//==============================================================================
HarmonicBarsDisplay::HarmonicBarsDisplay (const LookAndFeel& lf) : SineCaptureDisplay (lf, "Harmonics") {}

void HarmonicBarsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    // Bar heights map -84 dB to 0 and 0 dB to full height, so -42 dB fills half the height. Levels
    // outside that range are clamped by jlimit.
    constexpr auto floorDb = 84.0f;
    // Leaves 14 px under the bars for the H labels and a further 4 px of margin.
    const auto height = juce::jmax (juce::jmax (glassArea.getHeight() - 14.0f, 0.0f) - 4.0f, 0.0f);
    const auto left = glassArea.getX() + 2.0f;
    const auto bottom = glassArea.getY() + 2.0f + height;
    const auto width = juce::jmax (glassArea.getWidth() - 4.0f, 0.0f);
    // Ten equal columns, column k - 1 for harmonic k.
    const auto column = width / 10.0f;
    auto barHeight = [&] (float db) { return juce::jlimit (0.0f, 1.0f, (db + floorDb) / floorDb) * height; };

    g.setColour (theme.displayGrid);
    for (const auto db : { 0.0f, -20.0f, -40.0f, -60.0f, -80.0f })
        g.fillRect (left, bottom - barHeight (db), width, 1.0f);

    for (int k = 1; k <= 10; ++k)
        drawGridLabel (g, "H" + juce::String (k), { left + (float) (k - 1) * column, bottom + 2.0f, column, 12.0f },
                       juce::Justification::centred);

    if (capture.input.empty())
        return;

    auto bar = [&] (int k)
    {
        const auto db = capture.harmonicsDb[(size_t) k - 1];
        // A harmonic at or below the floor gives an empty rectangle, which the harmonic loop
        // skips.
        if (db <= -floorDb)
            return juce::Rectangle<float>();
        const auto h = barHeight (db);
        // Centres each bar in its column at 56% of the column width.
        return juce::Rectangle<float> (left + (float) (k - 1) * column + 0.5f * column - 0.28f * column, bottom - h,
                                       0.56f * column, h);
    };

    // The fundamental stands as the reference, whatever the trace state.
    g.setColour (theme.traceB.withMultipliedAlpha (0.55f));
    g.fillRect (bar (1));

    if (! traceOn ("traceHarm"))
        return;
    for (int k = 2; k <= 10; ++k)
    {
        const auto box = bar (k);
        if (box.isEmpty())
            continue;
        g.setColour (theme.traceA);
        g.fillRect (box);
        g.setColour (theme.traceA.withMultipliedAlpha (0.25f));
        g.drawRect (box.expanded (1.0f), 1.0f);
    }
}

//==============================================================================
HarmonicsDisplay::HarmonicsDisplay (const LookAndFeel& lf) : Display (lf, "Harmonics", true)
{
    // Starting every level at -140 dB lets the glass paint a flat floor before the first analysis.
    spectrumDb.fill (-140.0f);
    harmonicLevels.fill (-140.0f);
}

void HarmonicsDisplay::feed (const UiFeed& uiFeed)
{
    // Falls back to 44.1 kHz when the feed reports no sample rate.
    sampleRate = uiFeed.sampleRate > 0.0 ? uiFeed.sampleRate : 44100.0;
    // Without new samples, or with less history than one transform needs, the previous result and
    // picture stay as they are.
    if (uiFeed.newSamples <= 0 || uiFeed.outMidHistory == nullptr || uiFeed.historyLength < Spectrum::size)
        return;

    spectrum.analyse (uiFeed.outMidHistory, uiFeed.historyLength, spectrumDb.data());

    // Searches for the peak between about 40 Hz and 4 kHz. first is at least 2 and end at most
    // bins - 2, so peak - 1 and peak + 1 below are always valid bins.
    const auto binHz = sampleRate / Spectrum::size;
    const auto first = juce::jmax ((int) (40.0 / binHz), 2);
    const auto end = juce::jmin ((int) (4000.0 / binHz), Spectrum::bins - 2);
    auto peak = -1;
    for (int k = first; k < end; ++k)
        if (peak < 0 || spectrumDb[(size_t) k] > spectrumDb[(size_t) peak])
            peak = k;
    // Finding no peak, or one quieter than -70 dB, clears the fundamental, so paintGlass draws
    // only the spectrum.
    if (peak < 0 || spectrumDb[(size_t) peak] < -70.0f)
    {
        fundamental = 0.0f;
        repaint();
        return;
    }

    // A parabola through the peak and its neighbours places the tone between bins.
    const auto a = spectrumDb[(size_t) peak - 1], m = spectrumDb[(size_t) peak], c = spectrumDb[(size_t) peak + 1];
    const auto denominator = a - 2.0f * m + c;
    // With neighbours of -10 and -8 dB around a -6 dB peak, the denominator is -6 and delta is
    // about 0.17 bins. A flat top with a zero denominator keeps delta at 0.
    const auto delta = denominator != 0.0f ? 0.5f * (a - c) / denominator : 0.0f;
    fundamental = (float) (((float) peak + delta) * binHz);

    for (int n = 1; n <= 10; ++n)
    {
        // Each harmonic takes the loudest bin within two of its nearest bin, to allow for a
        // slightly misplaced fundamental. A harmonic whose window lies wholly past the last bin
        // stays at -140 dB.
        const auto j = (int) std::nearbyint ((double) n * fundamental / binHz);
        auto level = -140.0f;
        for (int k = juce::jmax (j - 2, 0); k <= juce::jmin (j + 2, Spectrum::bins - 1); ++k)
            level = juce::jmax (level, spectrumDb[(size_t) k]);
        harmonicLevels[(size_t) n - 1] = level;
    }
    repaint();
}

void HarmonicsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    const juce::Rectangle<float> plot (glassArea.getX(), glassArea.getY(),
                                       juce::jmax (glassArea.getWidth() - 30.0f, 0.0f),
                                       juce::jmax (glassArea.getHeight() - 12.0f, 0.0f));
    // x is logarithmic, with 20 Hz at the left and three decades to 20 kHz at the right, and
    // anything below 20 Hz is pinned to the left edge. y spans -100 to 0 dB.
    auto xOf = [&] (double hz)
    { return plot.getX() + (float) (std::log10 (juce::jmax (hz, 20.0)) - std::log10 (20.0)) * plot.getWidth() / 3.0f; };
    auto yOf = [&] (float db)
    { return plot.getBottom() - juce::jlimit (0.0f, 1.0f, (db + 100.0f) / 100.0f) * plot.getHeight(); };

    g.setColour (theme.displayGrid);
    for (const auto hz : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
        g.fillRect (xOf (hz), plot.getY(), 1.0f, plot.getHeight());
    for (const auto& [hz, text] : { std::pair { 100.0, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" } })
        drawGridLabel (g, text,
                       juce::Rectangle<float> (40.0f, 12.0f).withCentre ({ xOf (hz), plot.getBottom() + 7.0f }),
                       juce::Justification::centred);

    const auto binHz = sampleRate / Spectrum::size;
    Polyline trace;
    // Starting at bin 1 skips DC, and bins outside 20 Hz to 20 kHz are left off the trace.
    for (int k = 1; k < Spectrum::bins; ++k)
    {
        const auto hz = k * binHz;
        if (hz < 20.0 || hz > 20000.0)
            continue;
        const juce::Point<float> p (xOf (hz), yOf (spectrumDb[(size_t) k]));
        trace.add (p);
    }
    g.setColour (theme.traceB.withMultipliedAlpha (0.45f));
    g.strokePath (trace.path, juce::PathStrokeType (1.0f));

    if (fundamental <= 0.0f)
        return;

    auto bar = [&] (double hz, float db)
    {
        const auto top = yOf (db);
        return juce::Rectangle<float> (xOf (hz) - 2.5f, top, 5.0f, juce::jmax (0.0f, plot.getBottom() - top));
    };
    // The fundamental is drawn in its own colour. The harmonic loop stops at the first multiple
    // above 20 kHz, so a 5 kHz tone shows only H2 to H4.
    if (fundamental <= 20000.0f)
    {
        g.setColour (theme.traceC);
        g.fillRect (bar (fundamental, harmonicLevels[0]));
    }
    for (int n = 2; n <= 10 && (double) n * fundamental <= 20000.0; ++n)
    {
        const auto box = bar ((double) n * fundamental, harmonicLevels[(size_t) n - 1]);
        g.setColour (theme.traceA);
        g.fillRect (box);
        drawGridLabel (g, "H" + juce::String (n), { box.getCentreX() - 14.0f, box.getY() - 14.0f, 28.0f, 12.0f },
                       juce::Justification::centred);
    }
    // Shows the fundamental rounded to whole hertz, right-aligned along the top of the glass.
    drawGridLabel (g, juce::String (juce::roundToInt (fundamental)) + " Hz",
                   { glassArea.getX(), glassArea.getY(), plot.getWidth(), 14.0f }, juce::Justification::centredRight);
}

//==============================================================================
StereoScopeDisplay::StereoScopeDisplay (const LookAndFeel& lf) : Display (lf, "Stereo", true) {}

void StereoScopeDisplay::feed (const UiFeed& uiFeed)
{
    // Needs both mid and side histories with at least length samples. Only the newest length
    // samples are copied.
    if (uiFeed.newSamples <= 0 || uiFeed.outMidHistory == nullptr || uiFeed.outSideHistory == nullptr ||
        uiFeed.historyLength < length)
        return;

    hasData = true;
    const auto start = uiFeed.historyLength - length;
    std::copy (uiFeed.outMidHistory + start, uiFeed.outMidHistory + uiFeed.historyLength, mid.begin());
    std::copy (uiFeed.outSideHistory + start, uiFeed.outSideHistory + uiFeed.historyLength, side.begin());

    double midPower = 0.0, sidePower = 0.0;
    // The peak starts just above zero so span never reaches zero. |m| + |s| bounds each plotted
    // point's offset on both axes.
    auto peak = 0.000001f;
    for (int i = 0; i < length; ++i)
    {
        const auto m = mid[(size_t) i], s = side[(size_t) i];
        midPower += (double) m * m;
        sidePower += (double) s * s;
        peak = juce::jmax (peak, std::abs (m) + std::abs (s));
    }

    const auto total = midPower + sidePower;
    // Compares mid and side power: pure mid gives +1, pure side -1 and equal power 0. Near-silence
    // gives 0 instead of dividing by almost nothing.
    const auto target = total > 1.0e-12 ? (float) ((midPower - sidePower) / total) : 0.0f;
    // Eases toward the target with a 0.25 s time constant: with dt 0.05 it moves about 18% of the
    // way each feed.
    correlation += (1.0f - std::exp (-4.0f * uiFeed.dt)) * (target - correlation);

    // The scale jumps up at once and shrinks over seconds, so the picture does not pump.
    if (peak > span)
        span = peak;
    else
        span += (1.0f - std::exp (-uiFeed.dt / 1.5f)) * (peak - span);
    repaint();
}

juce::String StereoScopeDisplay::caption() const
{
    if (! hasData)
        return {};
    // Values under 0.005 either way read as 0 with no sign. Otherwise a sign is prefixed and the
    // magnitude printed to two places, so -0.4321 shows its sign and 0.43.
    const auto v = std::abs (correlation) < 0.005f ? 0.0f : correlation;
    const auto sign = v > 0.0f   ? juce::String ("+")
                      : v < 0.0f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"))
                                 : juce::String();
    return sign + juce::String (std::abs (v), 2);
}

void StereoScopeDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    const auto x = glassArea.getX(), y = glassArea.getY(), w = glassArea.getWidth(), h = glassArea.getHeight();
    // The bottom strip, at most 16 px tall, holds the correlation bar, and the scope square fills
    // the height above it less 6 px.
    const auto e = juce::jmin (h, 16.0f);
    const auto hs = h - e;
    const auto squareSide = juce::jmin (hs, w) - 6.0f;
    const auto r = squareSide / 2.0f;
    const juce::Point<float> centre (x + w / 2.0f, y + hs / 2.0f);
    const auto cx = centre.x, cy = centre.y;

    g.setColour (theme.displayGrid.withMultipliedAlpha (1.4f));
    g.drawLine (cx - 0.7f * r, cy - 0.7f * r, cx + 0.7f * r, cy + 0.7f * r, 1.0f);
    g.drawLine (cx - 0.7f * r, cy + 0.7f * r, cx + 0.7f * r, cy - 0.7f * r, 1.0f);
    g.setColour (theme.displayGrid);
    g.fillRect (cx, cy - r, 1.0f, juce::jmax (0.0f, squareSide));
    g.fillRect (cx - r, cy, juce::jmax (0.0f, squareSide), 1.0f);

    g.setColour (theme.displayInk.withMultipliedAlpha (0.7f));
    g.setFont (theme.font (7.6f, true));
    g.drawText ("L", juce::Rectangle<float> (cx - 0.78f * r - 6.0f, cy - 0.78f * r - 5.0f, 12.0f, 10.0f),
                juce::Justification::centred, false);
    g.drawText ("R", juce::Rectangle<float> (cx + 0.78f * r - 6.0f, cy - 0.78f * r - 5.0f, 12.0f, 10.0f),
                juce::Justification::centred, false);

    if (hasData && traceOn ("traceStereo"))
    {
        // The current span maps to 92% of the radius. Every second sample is drawn, with side
        // across and mid up.
        const auto gain = 0.92f * r / juce::jmax (span, 0.0001f);
        g.setColour (theme.traceB.brighter (0.3f).withMultipliedAlpha (0.55f));
        for (int k = 0; k < length; k += 2)
            g.fillRect (juce::Rectangle<float> (1.4f, 1.4f)
                            .withCentre ({ cx + side[(size_t) k] * gain, cy - mid[(size_t) k] * gain }));
    }

    const juce::Rectangle<float> bar (x + 6.0f, y + h - e + 6.0f, juce::jmax (w - 12.0f, 0.0f),
                                      juce::jmax (e - 12.0f, 0.0f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRoundedRectangle (bar, 1.5f);
    g.setColour (theme.displayInk.withMultipliedAlpha (0.5f));
    g.fillRect (bar.getCentreX(), bar.getY() - 2.0f, 1.0f, bar.getHeight() + 4.0f);
    if (hasData)
    {
        // Maps correlation -1 to 1 across the bar and fills from the centre to that point, so +0.5
        // fills from the middle to three-quarters of the way across.
        const auto q = (juce::jlimit (-1.0f, 1.0f, correlation) * 0.5f + 0.5f) * bar.getWidth() + bar.getX();
        g.setColour (theme.traceA);
        g.fillRoundedRectangle (
            juce::Rectangle<float>::leftTopRightBottom (juce::jmin (q, bar.getCentreX()), bar.getY(),
                                                        juce::jmax (q, bar.getCentreX()), bar.getBottom()),
            1.5f);
    }
}

} // namespace kelderwick::hw
