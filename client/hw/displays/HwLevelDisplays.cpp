/*
 * Draws the level-driven panes: the readout numbers, the scrolling gain reduction history, the VU
 * needle, the peak envelope and the parameter readouts. Each feed() reduces one tick's meter
 * frames to a few numbers, and stores them in smoothed values or in rings that move on by one
 * column a tick. It marks for repaint only what those numbers change, except in EnvelopeDisplay
 * and ParamReadoutsDisplay, which repaint whole. paintGlass and paintGlassStatic then draw from
 * that state, and they record what they drew (shownTexts, shownMode) while feed records what it
 * marked (shownSpans, shownPosition), so that the next tick can compare. The history's band and
 * trace geometry serves both its painting and its repaint marking, so the two must change
 * together.
 */
#include "HwDisplays.h"

#include <client/hw/face/HwNeedle.h>

#include <cmath>
#include <cstdio>

namespace kelderwick::hw
{

namespace
{
    // Made once, so that reading the mode on every tick allocates nothing.
    const juce::String paneMeterKey { "paneMeter" };

    // Root of the sample-weighted mean of one mean-square field over the tick; false without samples.
    template <typename Field>
    bool tickRms (const UiFeed& feed, Field field, float& rms)
    {
        // Example: a frame of 100 samples at mean square 0.01 and one of 300 at 0.05 give (1 + 15)
        // / 400 = 0.04, so rms is 0.2.
        double sum = 0.0;
        int samples = 0;
        for (int i = 0; i < feed.frameCount; ++i)
        {
            sum += (double) field (feed.frames[i]) * feed.frames[i].numSamples;
            samples += feed.frames[i].numSamples;
        }
        // Without samples rms is left untouched and the caller keeps its own default.
        if (samples == 0)
            return false;
        rms = (float) std::sqrt (sum / samples);
        return true;
    }

    // A readout's text as it is shown, in a fixed buffer (so comparing it each tick allocates
    // nothing); see readoutValue.
    std::array<char, 16> readoutText (float value)
    {
        std::array<char, 16> text {};
        // Uses the same -119 dB cutoff and one decimal as readoutValue, so a change in this buffer
        // stands for a change in the shown text. The '-' only has to differ from every number.
        if (value <= -119.0f)
            text[0] = '-';
        else
            std::snprintf (text.data(), text.size(), "%.1f", (double) value);
        return text;
    }

    float deepestGr (const UiFeed& feed)
    {
        // Starts at 0 and only goes down, so bypassed frames, positive readings and a tick without
        // frames all give 0 dB.
        auto deepest = 0.0f;
        for (int i = 0; i < feed.frameCount; ++i)
            if (! feed.frames[i].bypassed)
                deepest = juce::jmin (deepest, feed.frames[i].grDb);
        return deepest;
    }

    juce::String readoutValue (float value)
    {
        // At or below -119 dB a placeholder character is shown instead of a number.
        return value <= -119.0f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93")) : juce::String (value, 1);
    }

    float vuLaw (float db)
    {
        // Maps a level in dB to the needle's 0 to 1 travel. -20 dB gives 0; 0 dB gives 0.9 /
        // 1.3125 ≈ 0.6857; +3 dB gives (1.4125 - 0.1) / 1.3125 = 1.
        return (std::pow (10.0f, db / 20.0f) - 0.1f) / 1.3125f;
    }

    juce::Point<float> along (juce::Point<float> centre, float degrees, float distance)
    {
        // Degrees run clockwise from straight up: 0 points up and +90 points right.
        const auto a = juce::degreesToRadians (degrees);
        return { centre.x + distance * std::sin (a), centre.y - distance * std::cos (a) };
    }

    // The history's geometry, shared by its painting and by what a tick marks for repaint: the
    // level bands' centre line and greatest half height as parts of the plot's height, and the
    // gain reduction trace's width.
    constexpr float historyBandMid = 0.7f, historyBandHalf = 0.28f, historyTraceWidth = 1.8f;

    // How much of its greatest half height a level band takes at a level: none from -60 dB down.
    float historyBandPart (float db)
    {
        // Example: -30 dB gives 0.5, and 0 dB or more gives 1.
        return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
    }

    // A level band's half height at a level, in a plot of this height.
    float historyBandHalfHeight (float db, float plotHeight)
    {
        // Example: -30 dB in a 100-px plot gives 0.5 × 0.28 × 100 = 14 px on each side of the
        // centre line.
        return historyBandPart (db) * historyBandHalf * plotHeight;
    }
} // namespace

void paintReadoutRow (juce::Graphics& g, const Theme& theme, juce::Rectangle<float>& area, const juce::String& label,
                      const juce::String& value, const juce::String& unit, bool primary, ReadoutRowText& text)
{
    // area is taken by reference and each call removes its row from the top, so successive calls
    // stack rows downwards. A primary row is 54 px and the others are 36 px, or less when area
    // runs out.
    auto row = area.removeFromTop (juce::jmin (area.getHeight(), readoutRowHeight (primary)));
    g.setColour (theme.displayInk);
    g.setFont (theme.font (7.6f, true).withExtraKerningFactor (0.2f));
    g.drawText (label, row.removeFromTop (juce::jmin (row.getHeight(), readoutLabelHeight)),
                juce::Justification::centredLeft, true);

    g.setFont (theme.font (primary ? 30.0f : 15.0f, true));
    if (primary)
    {
        g.setColour (theme.traceA.withMultipliedAlpha (0.18f));
        // The halo is the value drawn four times, shifted a pixel left, right, up and down at low
        // alpha, before one full-strength pass over them.
        for (const auto offset : { juce::Point<float> (-1.0f, 0.0f), { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f } })
            text.value.draw (g, value, row, juce::Justification::centredLeft, false, offset);
        g.setColour (theme.traceA);
    }
    else
    {
        g.setColour (theme.displayValue);
    }
    text.value.draw (g, value, row, juce::Justification::centredLeft, false);

    if (unit.isNotEmpty())
    {
        // The unit starts 5 px past the width text.value reports for the value, in the lower 70%
        // of the row.
        const auto x = row.getX() + text.value.width() + 5.0f;
        g.setColour (theme.displayInk);
        g.setFont (theme.font (8.5f, false));
        text.unit.draw (g, unit,
                        juce::Rectangle<float> (x, row.getY() + 0.3f * row.getHeight(),
                                                juce::jmax (0.0f, row.getRight() - x), 0.7f * row.getHeight()),
                        juce::Justification::centredLeft, true);
    }
}

void paintModeLine (juce::Graphics& g, const Theme& theme, juce::Rectangle<float> bounds, const juce::String& text)
{
    g.setColour (theme.displayInk.withMultipliedAlpha (0.8f));
    g.setFont (theme.font (7.6f, true).withExtraKerningFactor (0.2f));
    // A 12-px line whose bottom is 6 px above the bounds' bottom, inset 2 px at each side, in
    // capitals.
    g.drawText (text.toUpperCase(),
                juce::Rectangle<float> (bounds.getX() + 2.0f, bounds.getBottom() - 6.0f - 12.0f,
                                        bounds.getWidth() - 4.0f, 12.0f),
                juce::Justification::centredLeft, true);
}

//==============================================================================
ReadoutsDisplay::ReadoutsDisplay (const LookAndFeel& lf) : Display (lf, "Gain reduction", false) {}

void ReadoutsDisplay::feed (const UiFeed& uiFeed)
{
    // A tick without frames changes nothing, so the readouts hold their last values.
    if (uiFeed.frameCount == 0)
        return;

    // With no lines it shows its four built-in values. With lines, the whole pane repaints on
    // every tick below.
    if (lines.empty())
    {
        grNow = deepestGr (uiFeed);
        float inRms = 0.0f, outRms = 0.0f;
        // Both levels need samples. If either has none, both targets are -120 dB and the shown
        // levels fall towards that floor.
        const auto hasSamples = tickRms (
                                    uiFeed, [] (const MeterFrame& f) { return f.inMeanSquare; }, inRms) &&
                                tickRms (
                                    uiFeed, [] (const MeterFrame& f) { return f.outMeanSquare; }, outRms);
        const auto inNow = hasSamples ? levelDb (inRms) : -120.0f;
        const auto outNow = hasSamples ? levelDb (outRms) : -120.0f;

        // A rise is taken at once, and a fall closes k of the gap, with a 0.3 s time constant.
        // Example: a dt of 1/30 s gives k ≈ 0.105, so a level 10 dB above its target drops about 1
        // dB.
        const auto k = 1.0f - std::exp (-uiFeed.dt / 0.3f);
        auto follow = [k] (float& stored, float fresh)
        { stored = fresh > stored ? fresh : stored + k * (fresh - stored); };
        follow (levels.first, inNow);
        follow (levels.second, outNow);

        const auto now = juce::Time::getMillisecondCounterHiRes();
        // The peak takes any deeper (more negative) gain reduction at once. Otherwise it holds for
        // peakHoldMs and then takes the current value.
        if (grNow < grPeak || now - peakTime > peakHoldMs)
        {
            grPeak = grNow;
            peakTime = now;
        }
        const float values[] = { grNow, grPeak, levels.first, levels.second };
        // Repaints only the rows whose text differs from what paintGlass last stored.
        for (size_t i = 0; i < shownTexts.size(); ++i)
            if (readoutText (values[i]) != shownTexts[i])
                repaint (valueArea ((int) i));
        return;
    }
    repaint();
}

juce::Rectangle<float> ReadoutsDisplay::rowArea (int index) const
{
    // Rows must be laid out exactly as paintGlass lays them out. Example: index 2 starts 8 + 54 +
    // 36 = 98 px down and is 36 px high.
    auto area = getLocalBounds().toFloat().reduced (2.0f, 0.0f).withTrimmedTop (8.0f).withTrimmedBottom (8.0f);
    juce::Rectangle<float> row;
    for (int i = 0; i <= index; ++i)
        row = area.removeFromTop (juce::jmin (area.getHeight(), readoutRowHeight (i == 0)));
    return row;
}

juce::Rectangle<int> ReadoutsDisplay::valueArea (int index) const
{
    // The halo and the smoothing reach past the text's left end by a pixel or two. The text sits
    // centred in its box, far from the labels above and below, which keep their pixels.
    const auto row = rowArea (index);
    return row.withTrimmedTop (juce::jmin (row.getHeight(), readoutLabelHeight))
        .expanded (2.0f, 0.0f)
        .getSmallestIntegerContainer();
}

void ReadoutsDisplay::settingsMoved()
{
    // Repaints only when the mode line's text changes, so moving another parameter costs nothing
    // here.
    if (modeLine)
        if (auto line = modeLine(); line != shownModeLine)
        {
            shownModeLine = std::move (line);
            repaint();
        }
}

void ReadoutsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto& theme = lookAndFeel.theme;
    // The glass is ignored: rows fill the whole pane less 2 px at the sides and 8 px at the top
    // and bottom, as in rowArea.
    auto area = getLocalBounds().toFloat().reduced (2.0f, 0.0f).withTrimmedTop (8.0f).withTrimmedBottom (8.0f);

    if (lines.empty())
    {
        // The texts are recorded at paint time, so feed compares against what is on screen.
        shownTexts = { readoutText (grNow), readoutText (grPeak), readoutText (levels.first),
                       readoutText (levels.second) };
        keptRows.resize (4);
        paintReadoutRow (g, theme, area, "GAIN REDUCTION", readoutValue (grNow), "dB", true, keptRows[0]);
        paintReadoutRow (g, theme, area, "PEAK GR", readoutValue (grPeak), "dB", false, keptRows[1]);
        paintReadoutRow (g, theme, area, "INPUT", readoutValue (levels.first), "dBFS", false, keptRows[2]);
        paintReadoutRow (g, theme, area, "OUTPUT", readoutValue (levels.second), "dBFS", false, keptRows[3]);
    }
    else
    {
        keptRows.resize (lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const auto text = lines[i].value ? lines[i].value() : juce::String();
            // Splits at the last space: "12.5 dB" gives the value "12.5" and the unit "dB", and
            // text with no space is all value. The first line is the primary row.
            const auto space = text.lastIndexOfChar (' ');
            const auto value = space < 0 ? text : text.substring (0, space);
            const auto unit = space < 0 ? juce::String() : text.substring (space + 1);
            paintReadoutRow (g, theme, area, lines[i].label.toUpperCase(), value, unit, i == 0, keptRows[i]);
        }
    }

    if (modeLine)
        paintModeLine (g, theme, getLocalBounds().toFloat(), modeLine());
}

//==============================================================================
GrHistoryDisplay::GrHistoryDisplay (const LookAndFeel& lf) : Display (lf, "Gain reduction history", true)
{
    // No gain reduction, and levels below the bands' -60 dB floor: an empty history draws no bands
    // and a trace along the plot's top.
    gr.fill (0.0f);
    inDb.fill (-120.0f);
    outDb.fill (-120.0f);
}

void GrHistoryDisplay::feed (const UiFeed& uiFeed)
{
    if (uiFeed.frameCount == 0)
        return;

    // The peaks start at 0, so a tick whose frames report no positive peak yields levelDb (0).
    auto inPeak = 0.0f, outPeak = 0.0f;
    for (int i = 0; i < uiFeed.frameCount; ++i)
    {
        inPeak = juce::jmax (inPeak, uiFeed.frames[i].inPeak);
        outPeak = juce::jmax (outPeak, uiFeed.frames[i].outPeak);
    }
    // The slot written on the last tick, read before this tick's write.
    const auto newest = (writeIndex - 1 + length) % length;
    const auto newGr = juce::jmin (0.0f, deepestGr (uiFeed)), newIn = levelDb (inPeak), newOut = levelDb (outPeak);
    // Compared as drawn: levels below the bands' floor all draw the same, and a hundredth of a dB
    // of gain reduction moves the trace by a small fraction of a pixel.
    const auto same = juce::roundToInt (100.0f * newGr) == juce::roundToInt (100.0f * gr[(size_t) newest]) &&
                      historyBandPart (newIn) == historyBandPart (inDb[(size_t) newest]) &&
                      historyBandPart (newOut) == historyBandPart (outDb[(size_t) newest]);
    // Counts consecutive ticks that drew the same as the tick before, capped at length.
    steadyColumns = same ? juce::jmin (steadyColumns + 1, length) : 0;
    gr[(size_t) writeIndex] = newGr;
    inDb[(size_t) writeIndex] = newIn;
    outDb[(size_t) writeIndex] = newOut;
    writeIndex = (writeIndex + 1) % length;

    const auto previousRange = range;
    // fixedRange wins when it is set. Otherwise the range is 40 dB while any column in the ring is
    // below -19 dB and 20 dB after that. Example: a single -25 dB dip keeps 40 dB until it has
    // scrolled out of all 180 columns.
    if (fixedRange > 0.0f)
        range = fixedRange;
    else
        range = *std::min_element (gr.begin(), gr.end()) < -19.0f ? 40.0f : 20.0f;

    const auto plot = plotArea (glass());
    // The labels beside and under the plot stay; the trace's stroke reaches past the plot's edge,
    // over the glass's rim at the top.
    const auto area = plot.expanded (2.0f);
    const auto spansNow = spans();
    const auto numberNow = newestNumber();
    const auto traces = tracesOn();
    // A range change redraws everything, a trace toggle redraws the plot, and otherwise only the
    // moving edges are marked.
    if (range != previousRange)
    {
        // The level labels beside the plot change with the range.
        staticChanged();
        repaint();
    }
    else if (traces != shownTraces)
    {
        repaint (area.getSmallestIntegerContainer());
    }
    // Once every column holds the same values, scrolling them on changes nothing. Otherwise the
    // rows the edges crossed or cross now change, and the newest value's text when it does.
    else if (steadyColumns < length)
    {
        // Each shape's rows from where its edges were to where they are, then the overlapping ones
        // joined (the two bands' edges mostly share theirs).
        const auto before = edgeRows (plot, shownSpans, traces), after = edgeRows (plot, spansNow, traces);
        // One entry for each shape whose trace is on, spanning its old and new edge rows.
        std::array<Rows, 5> changed;
        size_t count = 0;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i].bottom >= after[i].top)
                changed[count++] = { juce::jmin (before[i].top, after[i].top),
                                     juce::jmax (before[i].bottom, after[i].bottom) };
        // By their tops; five at most, so sorted in place (std::sort's unrolled tail trips a false
        // out-of-bounds warning on so short an array).
        for (size_t i = 1; i < count; ++i)
            for (auto j = i; j > 0 && changed[j].top < changed[j - 1].top; --j)
                std::swap (changed[j], changed[j - 1]);
        // Joins rows that overlap or lie within a pixel, and repaints each joined run across the
        // full width. Example: [10, 20], [15, 30] and [40, 45] become [10, 30] and [40, 45].
        for (size_t i = 0; i < count;)
        {
            auto joined = changed[i++];
            while (i < count && changed[i].top <= joined.bottom + 1.0f)
                joined.bottom = juce::jmax (joined.bottom, changed[i++].bottom);
            repaint (area.getIntersection (area.withY (joined.top).withBottom (joined.bottom))
                         .getSmallestIntegerContainer());
        }
        if (numberNow != shownNumber)
            repaint (newestArea (plot).expanded (2.0f).getIntersection (area).getSmallestIntegerContainer());
    }
    // Recorded on every tick, even when nothing was marked, so the next tick compares with the
    // present state.
    shownSpans = spansNow;
    shownNumber = numberNow;
    shownTraces = traces;
}

int GrHistoryDisplay::tracesOn() const
{
    static const juce::String keys[] = { "traceIn", "traceOut", "traceGr" };
    // The bit values are the ones edgeRows and paintGlass test: 1 for input, 2 for output and 4
    // for gain reduction.
    return (traceOn (keys[0]) ? 1 : 0) | (traceOn (keys[1]) ? 2 : 0) | (traceOn (keys[2]) ? 4 : 0);
}

GrHistoryDisplay::Spans GrHistoryDisplay::spans() const
{
    Spans result;
    // Ring order matches Spans: input, output, gain reduction.
    const std::array<const std::array<float, length>*, 3> rings { &inDb, &outDb, &gr };
    for (size_t r = 0; r < rings.size(); ++r)
    {
        const auto [lowest, highest] = std::minmax_element (rings[r]->begin(), rings[r]->end());
        result[r] = { *lowest, *highest };
    }
    return result;
}

std::array<GrHistoryDisplay::Rows, 5> GrHistoryDisplay::edgeRows (juce::Rectangle<float> plot, const Spans& spans,
                                                                  int traces) const
{
    std::array<Rows, 5> rows;
    const auto h = plot.getHeight();
    // The bands' half heights as paintGlass works them out (they grow with the level), and a
    // pixel either side for the rounding at fractional scales.
    auto band = [&] (const Span& span, Rows& upper, Rows& lower)
    {
        const auto mid = plot.getY() + historyBandMid * h;
        const auto least = historyBandHalfHeight (span.lowest, h);
        const auto most = historyBandHalfHeight (span.highest, h);
        // Example: with h = 100 and the plot at y 0 the centre line is at 70. A span of -60 to 0
        // dB gives least 0 and most 28, so the upper edge rows are 41 to 71 and the lower edge
        // rows are 69 to 99.
        upper = { mid - most - 1.0f, mid - least + 1.0f };
        lower = { mid + least - 1.0f, mid + most + 1.0f };
    };
    // A band whose trace is off keeps its default rows, bottom -1 under top 0, and feed skips it.
    if (traces & 1)
        band (spans[0], rows[0], rows[1]);
    if (traces & 2)
        band (spans[1], rows[2], rows[3]);
    if (traces & 4)
    {
        // The trace goes down as the gain reduction deepens. Half the stroke's width, a mitred
        // joint up to three widths past that, and a pixel.
        constexpr auto reach = 0.5f * historyTraceWidth + 3.0f * historyTraceWidth + 1.0f;
        // The reach is 0.9 + 5.4 + 1 = 7.3 px. The highest (shallowest) gain reduction sets the
        // top row and the lowest sets the bottom row.
        rows[4] = { plot.getY() + traceDepth (spans[2].highest, h) - reach,
                    plot.getY() + traceDepth (spans[2].lowest, h) + reach };
    }
    return rows;
}

float GrHistoryDisplay::traceDepth (float grDb, float plotHeight) const
{
    // Example: a range of 20 dB and -5 dB give a quarter of the height. Anything deeper than the
    // range clamps to the bottom.
    return juce::jlimit (0.0f, 1.0f, -grDb / range) * plotHeight;
}

juce::Rectangle<float> GrHistoryDisplay::newestArea (juce::Rectangle<float> plot)
{
    const auto textArea = plot.reduced (6.0f, 0.0f);
    // A band up to 22 px high, 2 px above the plot's bottom and inset 6 px at the sides: where
    // paintGlass draws the number.
    const auto bandHeight = juce::jmin (22.0f, textArea.getHeight());
    return { textArea.getX(), textArea.getBottom() - 2.0f - bandHeight, textArea.getWidth(), bandHeight };
}

std::array<char, 16> GrHistoryDisplay::newestNumber() const
{
    std::array<char, 16> number {};
    // The same format that paintGlass draws before " dB", so a change here is a change on screen.
    std::snprintf (number.data(), number.size(), "%.1f", (double) gr[(size_t) ((writeIndex - 1 + length) % length)]);
    return number;
}

juce::Rectangle<float> GrHistoryDisplay::plotArea (juce::Rectangle<float> glassArea)
{
    // 34 px at the right for the level labels and 14 px at the bottom for the time labels.
    return glassArea.withTrimmedRight (34.0f).withTrimmedBottom (14.0f);
}

void GrHistoryDisplay::paintGlassStatic (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    const auto plot = plotArea (glassArea);
    if (plot.isEmpty())
        return;

    g.setColour (theme.displayGrid.withMultipliedAlpha (0.6f));
    const char* timeLabels[] = { "-6 s", "-4 s", "-2 s" };
    for (int i = 0; i < 3; ++i)
    {
        // Three lines at 0, 1/3 and 2/3 of the width, labelled -6, -4 and -2 s from the left;
        // "now" labels the right edge.
        const auto x = plot.getX() + plot.getWidth() * (float) i / 3.0f;
        g.setColour (theme.displayGrid.withMultipliedAlpha (0.6f));
        g.fillRect (x, plot.getY(), 1.0f, plot.getHeight());
        drawGridLabel (g, timeLabels[i], { x, plot.getBottom() + 2.0f, 40.0f, 12.0f },
                       juce::Justification::centredLeft);
    }
    drawGridLabel (g, "now", { plot.getRight() - 40.0f, plot.getBottom() + 2.0f, 40.0f, 12.0f },
                   juce::Justification::centredRight);

    static const std::vector<int> wide { 0, -6, -12, -20, -40 }, middle { 0, -3, -6, -10, -15, -20 },
        narrow { 0, -3, -6, -10 };
    // A range of 40 dB takes the wide set and 20 dB the middle set. Only a fixedRange of 12 dB or
    // less reaches the narrow set.
    const auto& levelsToDraw = range > 20.0f ? wide : range > 12.0f ? middle : narrow;
    for (const auto level : levelsToDraw)
    {
        // A level deeper than the range clamps to the bottom row.
        const auto y = plot.getY() + juce::jlimit (0.0f, 1.0f, -(float) level / range) * plot.getHeight();
        g.setColour (theme.displayGrid);
        g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);
        g.setColour (theme.traceA.withMultipliedAlpha (0.8f));
        g.setFont (theme.font (8.0f, false));
        g.drawText (juce::String (level), juce::Rectangle<float> (plot.getRight() + 4.0f, y - 7.0f, 30.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }
}

void GrHistoryDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    const auto plot = plotArea (glassArea);
    if (plot.isEmpty())
        return;

    // The oldest column (slot writeIndex) sits at the left and the newest at the right, with
    // length columns spread over the width.
    auto xAt = [&] (int i) { return plot.getX() + (float) i * plot.getWidth() / (float) (length - 1); };
    auto band = [&] (const std::array<float, length>& ring, juce::Colour colour)
    {
        const auto mid = plot.getY() + historyBandMid * plot.getHeight();
        juce::Path path;
        // The outline runs along the top edge left to right, then back along the bottom edge right
        // to left, so the band is symmetric about its centre line.
        for (int i = 0; i < length; ++i)
        {
            const auto half = historyBandHalfHeight (ring[(size_t) ((writeIndex + i) % length)], plot.getHeight());
            if (i == 0)
                path.startNewSubPath (xAt (i), mid - half);
            else
                path.lineTo (xAt (i), mid - half);
        }
        for (int i = length - 1; i >= 0; --i)
        {
            const auto half = historyBandHalfHeight (ring[(size_t) ((writeIndex + i) % length)], plot.getHeight());
            path.lineTo (xAt (i), mid + half);
        }
        path.closeSubPath();
        g.setColour (colour);
        g.fillPath (path);
    };
    const auto traces = tracesOn();
    if (traces & 1)
        band (inDb, theme.displayInk.withMultipliedAlpha (0.16f));
    if (traces & 2)
        band (outDb, theme.traceB.withMultipliedAlpha (0.45f));

    if (traces & 4)
    {
        // The fill is closed along the plot's top, so the shaded area grows downwards as the gain
        // reduction deepens.
        juce::Path curve, area;
        area.startNewSubPath (plot.getX(), plot.getY());
        for (int i = 0; i < length; ++i)
        {
            const auto y = plot.getY() + traceDepth (gr[(size_t) ((writeIndex + i) % length)], plot.getHeight());
            if (i == 0)
                curve.startNewSubPath (xAt (i), y);
            else
                curve.lineTo (xAt (i), y);
            area.lineTo (xAt (i), y);
        }
        area.lineTo (plot.getRight(), plot.getY());
        area.closeSubPath();
        g.setColour (theme.traceA.withMultipliedAlpha (0.22f));
        g.fillPath (area);
        {
            // A sharp mitred joint would reach past the area a tick repaints (and stay there).
            juce::Graphics::ScopedSaveState state (g);
            // The same plot.expanded (2) area that feed marks, so no stroke pixel lands outside
            // what a tick repaints.
            g.reduceClipRegion (plot.expanded (2.0f).getSmallestIntegerContainer());
            g.setColour (theme.traceA);
            g.strokePath (curve, juce::PathStrokeType (historyTraceWidth));
        }

        g.setFont (theme.font (theme.fontSize + 2.0f, true));
        // The newest value is drawn only while the gain reduction trace is on.
        g.drawText (juce::String (newestNumber().data()) + " dB", newestArea (plot), juce::Justification::bottomRight,
                    false);
    }
}

//==============================================================================
NeedleDisplay::NeedleDisplay (const LookAndFeel& lf, const juce::String& source) : Display (lf, "Meter", true)
{
    // "in" picks 0 and "out" picks 2; any other source picks 1, gain reduction. The indices match
    // the IN, GR, OUT chips.
    startMode = source == "in" ? 0 : source == "out" ? 2 : 1;
    // Gain reduction starts where no reduction reads, vuLaw (0) ≈ 0.6857. The level modes start at
    // the left stop.
    position = startMode == 1 ? 0.6857f : 0.0f;
    shownPosition = position;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int NeedleDisplay::mode() const
{
    // The mode is stored in the view under paneMeterKey and clamped to the three chips.
    const auto stored = getView ? (int) getView (paneMeterKey, startMode) : startMode;
    return juce::jlimit (0, 2, stored);
}

juce::Rectangle<float> NeedleDisplay::chipBounds (int index) const
{
    const auto area = glass();
    // Three 30 x 14 chips 36 px apart span 102 px, centred on the glass, so the leftmost chip
    // starts at centre - 51.
    return { area.getCentreX() - 51.0f + 36.0f * (float) index, area.getBottom() - 16.0f, 30.0f, 14.0f };
}

void NeedleDisplay::feed (const UiFeed& uiFeed)
{
    const auto m = mode();
    auto target = 0.0f;
    // Gain reduction mode does not check for frames: an empty tick reads 0 dB and aims at 0.6857.
    // A level mode without samples aims at the left stop.
    if (m == 1)
    {
        target = vuLaw (deepestGr (uiFeed));
    }
    else if (uiFeed.frameCount > 0)
    {
        float rms = 0.0f;
        if (tickRms (
                uiFeed, [m] (const MeterFrame& f) { return m == 0 ? f.inMeanSquare : f.outMeanSquare; }, rms))
            target = vuLaw (levelDb (rms) + 18.0f);
    }

    // position and velocity are passed to stepNeedle with the target and the tick's dt.
    stepNeedle (position, velocity, target, uiFeed.dt);
    // The kept dial names a mode; the view may have been switched from elsewhere since.
    // The needle is drawn where a repaint last asked for it, so a paint for any other reason draws
    // it there too: moves too small to see do not leave it torn between two places.
    if (m != shownMode)
    {
        staticChanged();
        repaint();
        shownPosition = position;
    }
    else if (std::abs (position - shownPosition) > 1.0e-3f)
    {
        repaint (needleBounds (shownPosition).getUnion (needleBounds (position)).getSmallestIntegerContainer());
        shownPosition = position;
    }
}

NeedleDisplay::Dial NeedleDisplay::dial() const
{
    const auto glassArea = glass();
    // The meter is the glass less its 22-px chip strip. The pivot sits 0.12 m below the meter's
    // bottom, so the needle's foot falls outside the meter's clip. The length is the smaller of
    // 0.62 of the width and 0.98 m.
    const auto meter = glassArea.withTrimmedBottom (22.0f);
    const auto m = meter.getHeight();
    return { meter,
             { glassArea.getCentreX(), glassArea.getY() + m + 0.12f * m },
             juce::jmin (0.62f * glassArea.getWidth(), 0.98f * m) };
}

juce::Rectangle<float> NeedleDisplay::needleBounds (float p) const
{
    const auto d = dial();
    const auto tip = along (d.pivot, 100.0f * p - 50.0f, 0.95f * d.length);
    // The box from pivot to tip grows 3 px to cover the 4-px glow and smoothing, and is cut to the
    // meter plus a pixel, as paintGlass clips to the meter.
    return juce::Rectangle<float> (d.pivot, tip).expanded (3.0f).getIntersection (d.meter.expanded (1.0f));
}

void NeedleDisplay::mouseDown (const juce::MouseEvent& event)
{
    for (int i = 0; i < 3; ++i)
    {
        const auto chip = chipBounds (i);
        // Each chip's hit box reaches 3 px beyond it on every side.
        const juce::Rectangle<float> hitBox (chip.getX() - 3.0f, chip.getY() - 3.0f, 36.0f, 20.0f);
        if (hitBox.contains (event.position) && setView)
        {
            setView (paneMeterKey, i);
            staticChanged();
            repaint();
        }
    }
}

void NeedleDisplay::paintGlassStatic (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    const auto [meter, pivot, l] = dial();
    // Records the mode the kept layer now shows; feed compares against it to decide when to
    // invalidate the layer.
    shownMode = mode();
    auto degreesFor = [] (float p) { return 100.0f * p - 50.0f; };

    const std::pair<int, bool> marks[] = { { -20, true }, { -10, true }, { -7, false }, { -5, true }, { -3, true },
                                           { -1, false }, { 0, true },   { 1, false },  { 2, false }, { 3, true } };
    // Ticks run from 0.86 l to 0.94 l of the needle's length. Marks above 0 VU are red, and the 0
    // mark is heavier.
    for (const auto& [vu, labelled] : marks)
    {
        const auto a = degreesFor (vuLaw ((float) vu));
        const auto colour = vu > 0 ? theme.overRed : theme.displayValue.withMultipliedAlpha (0.75f);
        g.setColour (colour);
        juce::Path tick;
        tick.startNewSubPath (along (pivot, a, 0.86f * l));
        tick.lineTo (along (pivot, a, 0.94f * l));
        g.strokePath (tick, juce::PathStrokeType (vu == 0 ? 1.6f : 1.0f));
        if (labelled)
        {
            g.setFont (theme.font (8.0f, true));
            g.drawText ((vu > 0 ? "+" : "") + juce::String (vu),
                        juce::Rectangle<float> (26.0f, 10.0f).withCentre (along (pivot, a, 1.03f * l)),
                        juce::Justification::centred, false);
        }
    }

    // 0 VU sits at about 18.6 degrees. The arc is grey from -50 degrees to there and red from
    // there to +50 degrees.
    const auto zero = degreesFor (vuLaw (0.0f));
    juce::Path lower, upper;
    lower.addCentredArc (pivot.x, pivot.y, 0.86f * l, 0.86f * l, 0.0f, juce::degreesToRadians (-50.0f),
                         juce::degreesToRadians (zero), true);
    upper.addCentredArc (pivot.x, pivot.y, 0.86f * l, 0.86f * l, 0.0f, juce::degreesToRadians (zero),
                         juce::degreesToRadians (50.0f), true);
    g.setColour (theme.displayValue.withMultipliedAlpha (0.5f));
    g.strokePath (lower, juce::PathStrokeType (1.0f));
    g.setColour (theme.overRed);
    g.strokePath (upper, juce::PathStrokeType (2.0f));

    g.setColour (theme.displayInk);
    g.setFont (theme.font (11.0f, true));
    g.drawText ("VU", juce::Rectangle<float> (glassArea.getX() + 6.0f, meter.getBottom() - 19.0f, 40.0f, 14.0f),
                juce::Justification::centred, false);

    const char* names[] = { "IN", "GR", "OUT" };
    const auto current = mode();
    g.setColour (theme.displayInk);
    g.setFont (theme.font (8.0f, true).withExtraKerningFactor (0.14f));
    // The current mode's name sits at the right end of the title row.
    g.drawText (names[current], juce::Rectangle<float> ((float) getWidth() - 50.0f, 4.0f, 46.0f, 12.0f),
                juce::Justification::centredRight, false);

    g.setFont (theme.font (7.4f, true).withExtraKerningFactor (0.14f));
    for (int i = 0; i < 3; ++i)
    {
        const auto chip = chipBounds (i);
        // The current chip is filled in the accent colour; the others are only outlined.
        if (i == current)
        {
            g.setColour (theme.traceA);
            g.fillRoundedRectangle (chip, 4.0f);
            g.setColour (theme.onAccent);
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.drawRoundedRectangle (chip, 4.0f, 1.0f);
            g.setColour (theme.displayInk);
        }
        g.drawText (names[i], chip, juce::Justification::centred, false);
    }
}

void NeedleDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto& theme = lookAndFeel.theme;
    const auto [meter, pivot, l] = dial();
    auto degreesFor = [] (float p) { return 100.0f * p - 50.0f; };

    {
        juce::Graphics::ScopedSaveState state (g);
        // The needle is clipped to the meter, which hides its foot near the pivot.
        g.reduceClipRegion (meter.toNearestInt());
        juce::Path needle;
        needle.startNewSubPath (pivot);
        // Drawn at shownPosition, the position feed last asked to repaint.
        needle.lineTo (along (pivot, degreesFor (shownPosition), 0.95f * l));
        g.setColour (theme.traceA.withMultipliedAlpha (0.25f));
        g.strokePath (needle, juce::PathStrokeType (4.0f));
        g.setColour (theme.traceA);
        g.strokePath (needle, juce::PathStrokeType (1.6f));
    }
}

//==============================================================================
EnvelopeDisplay::EnvelopeDisplay (const LookAndFeel& lf) : Display (lf, "Envelope", true)
{
    inDb.fill (-120.0f);
    outDb.fill (-120.0f);
}

void EnvelopeDisplay::feed (const UiFeed& uiFeed)
{
    if (uiFeed.frameCount == 0)
        return;
    // The threshold is found afresh each tick. Any frame with a nonzero thresholdDb sets it, the
    // last one wins, and exactly 0 dB reads as no threshold.
    hasThreshold = false;
    auto inPeak = 0.0f, outPeak = 0.0f;
    for (int i = 0; i < uiFeed.frameCount; ++i)
    {
        const auto& frame = uiFeed.frames[i];
        if (frame.thresholdDb != 0.0f)
        {
            hasThreshold = true;
            threshold = frame.thresholdDb;
        }
        inPeak = juce::jmax (inPeak, frame.inPeak);
        outPeak = juce::jmax (outPeak, frame.outPeak);
    }
    // One column per tick, each holding that tick's peak levels in dB.
    inDb[(size_t) writeIndex] = levelDb (inPeak);
    outDb[(size_t) writeIndex] = levelDb (outPeak);
    writeIndex = (writeIndex + 1) % length;
    // The whole pane repaints on every tick with frames.
    repaint();
}

void EnvelopeDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    // The plot is the glass less 30 px at the right for the labels, with -60 to 0 dB running from
    // bottom to top and levels clamped.
    const auto plot = glassArea.withTrimmedRight (30.0f);
    auto yFor = [&] (float db)
    { return plot.getBottom() - juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f) * plot.getHeight(); };
    auto xAt = [&] (int i) { return plot.getX() + (float) i * plot.getWidth() / (float) (length - 1); };

    // Grid lines every 12 dB, from 0 down to -48.
    for (const auto level : { 0, -12, -24, -36, -48 })
    {
        const auto y = yFor ((float) level);
        g.setColour (theme.displayGrid);
        g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);
        drawGridLabel (g, juce::String (level), { plot.getRight() + 3.0f, y - 7.0f, 30.0f, 14.0f },
                       juce::Justification::centredLeft);
    }

    juce::Path input, output;
    // Input is drawn as an area filled up from the plot's bottom, and output as a line over it.
    input.startNewSubPath (plot.getX(), plot.getBottom());
    for (int i = 0; i < length; ++i)
    {
        const auto index = (size_t) ((writeIndex + i) % length);
        input.lineTo (xAt (i), yFor (inDb[index]));
        if (i == 0)
            output.startNewSubPath (xAt (i), yFor (outDb[index]));
        else
            output.lineTo (xAt (i), yFor (outDb[index]));
    }
    input.lineTo (plot.getRight(), plot.getBottom());
    input.closeSubPath();
    g.setColour (theme.traceB.withMultipliedAlpha (0.3f));
    g.fillPath (input);
    g.setColour (theme.traceC);
    g.strokePath (output, juce::PathStrokeType (1.6f));

    if (hasThreshold)
    {
        g.setColour (theme.traceA);
        g.fillRect (plot.getX(), yFor (threshold), plot.getWidth(), 1.0f);
    }
}

//==============================================================================
ParamReadoutsDisplay::ParamReadoutsDisplay (const LookAndFeel& lf, const FaceSpec& spec)
    : Display (lf, "Readouts", false), faceSpec (spec)
{
}

void ParamReadoutsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto& theme = lookAndFeel.theme;
    auto area = getLocalBounds().toFloat().reduced (2.0f, 0.0f).withTrimmedTop (8.0f).withTrimmedBottom (8.0f);
    if (findParam)
    {
        auto first = true;
        size_t row = 0;
        // keptRows holds one entry for each listed id. Ids with no parameter are skipped, so rows
        // fill in the order parameters are found, and the first one found is the primary row.
        keptRows.resize ((size_t) faceSpec.readoutParams.size());
        for (const auto& id : faceSpec.readoutParams)
        {
            auto* parameter = findParam (id);
            if (parameter == nullptr)
                continue;
            auto value = parameter->getCurrentValueAsText();
            const auto label = parameter->getLabel();
            juce::String unit;
            // The parameter's label becomes the unit only when the text ends with a space and that
            // label. Example: "3.0 dB" with label "dB" gives "3.0" and "dB"; any other text is all
            // value, with no unit.
            if (label.isNotEmpty() && value.endsWith (" " + label))
            {
                value = value.dropLastCharacters (label.length() + 1);
                unit = label;
            }
            paintReadoutRow (g, theme, area, parameter->getName (32).toUpperCase(), value, unit, first,
                             keptRows[row++]);
            first = false;
        }
    }
    if (modeLine)
        paintModeLine (g, theme, getLocalBounds().toFloat(), modeLine());
}

} // namespace kelderwick::hw
