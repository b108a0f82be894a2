/*
 * Draws the measure command's results as images: input level against output level, a frequency
 * response on a logarithmic axis, and a bar chart of harmonic levels. Each public function makes a
 * transparent ARGB image and calls drawFrame to paint the window, the heading and the plot's
 * glass, which returns the plot rectangle. Local toX and toY lambdas then map values to pixels
 * inside that rectangle and clamp anything outside it to the nearest edge. The shared helpers draw
 * the grid, the labels, the traces and the note boxes, all in the theme's colours. The Graphics
 * object lives in an inner block, so it is destroyed before the image is returned.
 */
#include "CliPlot.h"

#include <cmath>

namespace kelderwick::cli
{
namespace
{
    // Space between the image edge and the plot. The left margin holds the rotated y title and the
    // y labels. The top margin holds the heading's title band (y 18 to 48) and settings band (50
    // to 90). The bottom margin holds the x labels, 10 px below the plot, and the x title, 40 to
    // 64 px below it.
    constexpr float leftMargin = 92.0f;
    constexpr float rightMargin = 40.0f;
    constexpr float topMargin = 104.0f;
    constexpr float bottomMargin = 84.0f;

    // A value that would round to zero at the given precision is written from exactly 0, so it
    // carries no minus sign. With one decimal the cutoff is 0.05, so -0.04 is written as 0.0.
    juce::String decibels (float db, int decimals)
    {
        const auto rounded = std::abs (db) < 0.5f * std::pow (10.0f, (float) -decimals) ? 0.0f : db;
        return juce::String (rounded, decimals);
    }

    // At 1 kHz and above the value is shown in kilohertz, with one decimal unless it is a whole
    // number of kilohertz: 1500 gives "1.5k" and 2000 gives "2k". Below 1 kHz it is rounded to
    // whole hertz.
    juce::String hertzText (double hz)
    {
        if (hz >= 1000.0)
            return juce::String (hz / 1000.0, std::fmod (hz, 1000.0) == 0.0 ? 0 : 1) + "k";
        return juce::String ((int) std::round (hz));
    }

    // The window, the heading, the glass of the plot and the axis titles; returns the plot area.
    juce::Rectangle<float> drawFrame (juce::Graphics& g, juce::Rectangle<float> bounds, const PlotHeading& heading,
                                      const juce::String& xTitle, const juce::String& yTitle, const hw::Theme& theme)
    {
        g.fillAll (theme.window);

        // The heading text is inset 24 px from both sides of the image.
        const float textLeft = bounds.getX() + 24.0f;
        const float textWidth = bounds.getWidth() - 48.0f;
        g.setColour (theme.ink);
        g.setFont (theme.font (24.0f, true));
        g.drawText (heading.title, juce::Rectangle<float> (textLeft, 18.0f, textWidth, 30.0f),
                    juce::Justification::centredLeft);
        g.setColour (theme.inkDim);
        g.setFont (theme.font (15.0f, false));
        // The settings line may wrap onto at most two lines inside its 40 px band, and is squeezed
        // to fit if it is longer.
        g.drawFittedText (heading.settings, juce::Rectangle<float> (textLeft, 50.0f, textWidth, 40.0f).toNearestInt(),
                          juce::Justification::topLeft, 2);

        const auto plot = bounds.withTrimmedLeft (leftMargin)
                              .withTrimmedRight (rightMargin)
                              .withTrimmedTop (topMargin)
                              .withTrimmedBottom (bottomMargin);
        g.setColour (theme.displayBezel);
        // The bezel extends 6 px beyond the plot on every side, with corners 2 px rounder than the
        // theme's, so it frames the square glass drawn next.
        g.fillRoundedRectangle (plot.expanded (6.0f), theme.corner + 2.0f);
        g.setColour (theme.displayGlass);
        g.fillRect (plot);

        g.setColour (theme.displayValue);
        g.setFont (theme.font (16.0f, false));
        g.drawText (xTitle, juce::Rectangle<float> (plot.getX(), plot.getBottom() + 40.0f, plot.getWidth(), 24.0f),
                    juce::Justification::centred);

        // The saved state restores the transform when the function returns, so the rotation below
        // affects only the y title and not the caller's later drawing.
        juce::Graphics::ScopedSaveState state (g);
        const auto centre = juce::Point<float> (bounds.getX() + 24.0f, plot.getCentreY());
        // Rotating a quarter turn backwards about a point 24 px in from the left edge, level with
        // the plot's middle, makes the y title read from bottom to top. The text box is as wide as
        // the plot is tall because after the rotation its width runs vertically.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.drawText (yTitle, juce::Rectangle<float> (plot.getHeight(), 24.0f).withCentre (centre),
                    juce::Justification::centred);
        return plot;
    }

    void drawGridLine (juce::Graphics& g, juce::Line<float> line, bool major, const hw::Theme& theme)
    {
        // Major lines are drawn at more than twice the opacity of minor ones (0.32 against 0.14).
        g.setColour (theme.displayInk.withAlpha (major ? 0.32f : 0.14f));
        g.drawLine (line, 1.0f);
    }

    void drawXLabel (juce::Graphics& g, const juce::String& text, float x, const juce::Rectangle<float>& plot,
                     const hw::Theme& theme)
    {
        g.setColour (theme.displayInk.brighter (0.5f));
        g.setFont (theme.font (14.0f, false));
        // An 80 px box centred on x, 10 px below the plot, so labels at neighbouring grid lines
        // share the space.
        g.drawText (text, juce::Rectangle<float> (x - 40.0f, plot.getBottom() + 10.0f, 80.0f, 20.0f),
                    juce::Justification::centredTop);
    }

    void drawYLabel (juce::Graphics& g, const juce::String& text, float y, const juce::Rectangle<float>& plot,
                     const hw::Theme& theme)
    {
        g.setColour (theme.displayInk.brighter (0.5f));
        g.setFont (theme.font (14.0f, false));
        // Right-aligned in a 52 px box that ends 10 px left of the plot, vertically centred on y.
        g.drawText (text, juce::Rectangle<float> (plot.getX() - 62.0f, y - 10.0f, 52.0f, 20.0f),
                    juce::Justification::centredRight);
    }

    // A glow under a crisp line, as the displays draw their traces.
    void strokeTrace (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
    {
        // The wide, faint stroke is drawn first so that the thin, full-colour stroke lies on top
        // of it.
        g.setColour (colour.withAlpha (0.22f));
        g.strokePath (path, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Notes in a box at the plot's top left, one line each.
    void drawNotes (juce::Graphics& g, const juce::StringArray& lines, const juce::Rectangle<float>& plot,
                    const hw::Theme& theme)
    {
        // No lines means no box is drawn.
        if (lines.isEmpty())
            return;
        const auto font = theme.font (16.0f, false);
        float width = 0.0f;
        for (const auto& line : lines)
            width = juce::jmax (width, font.getStringWidthFloat (line));
        // The box is as wide as the widest line plus 24 px of padding, and is 12 px plus 24 px per
        // line tall. Three lines give a box 84 px high, with text 12 px in from the left and rows
        // 24 px apart starting 6 px down.
        const auto box = juce::Rectangle<float> (plot.getX() + 14.0f, plot.getY() + 14.0f, width + 24.0f,
                                                 12.0f + 24.0f * lines.size());
        g.setColour (theme.displayGlass.withAlpha (0.85f));
        g.fillRoundedRectangle (box, theme.corner);
        g.setColour (theme.displayInk.withAlpha (0.5f));
        g.drawRoundedRectangle (box, theme.corner, 1.0f);
        g.setColour (theme.displayValue);
        g.setFont (font);
        for (int i = 0; i < lines.size(); ++i)
            g.drawText (lines[i], box.getX() + 12.0f, box.getY() + 6.0f + 24.0f * i, width + 4.0f, 24.0f,
                        juce::Justification::centredLeft);
    }

    // A grid step that gives between four and ten lines over the span.
    float stepFor (float span)
    {
        // Returns the first step at which the span gives no more than ten intervals. For a span of
        // 14 dB, a step of 1 gives 14 and a step of 2 gives 7, so the step is 2. Spans over 480 dB
        // fall through to 120.
        for (float step : { 1.0f, 2.0f, 3.0f, 6.0f, 10.0f, 20.0f, 30.0f, 60.0f })
            if (span / step <= 10.0f)
                return step;
        return 120.0f;
    }
} // namespace

juce::Image plotTransfer (const hw::Curve& curve, std::optional<float> thresholdDb, const juce::String& ratio,
                          const PlotHeading& heading, const hw::Theme& theme)
{
    // The margins are added around a 720 px side, giving an 852 by 908 image. Because drawFrame
    // trims exactly these margins, the plot comes out 720 px square, with equal scale on both
    // axes.
    const int side = 720;
    juce::Image image (juce::Image::ARGB, (int) (leftMargin + rightMargin) + side,
                       (int) (topMargin + bottomMargin) + side, true);
    {
        juce::Graphics g (image);
        const auto plot = drawFrame (g, image.getBounds().toFloat(), heading, "input level (dBFS RMS)",
                                     "output level (dBFS RMS)", theme);
        // The input axis is fixed at -60 to 0 dBFS: -30 lands at half the width, and levels
        // outside the range are pinned to the edges.
        const auto toX = [&] (float db)
        { return plot.getX() + juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f) * plot.getWidth(); };
        // The output axis grows in 6 dB steps to hold output gain or makeup beyond -60..0 dBFS.
        float bottom = -60.0f, top = 0.0f;
        for (const auto& [in, out] : curve)
        {
            // Both ends move outwards in whole 6 dB steps. An output of +7.5 raises the top to
            // +12, and an output of -63 lowers the bottom to -66.
            bottom = juce::jmin (bottom, 6.0f * std::floor (out / 6.0f));
            top = juce::jmax (top, 6.0f * std::ceil (out / 6.0f));
        }
        const auto toY = [&] (float db)
        { return plot.getBottom() - juce::jlimit (0.0f, 1.0f, (db - bottom) / (top - bottom)) * plot.getHeight(); };

        // Vertical lines every 6 dB, with major lines at the multiples of 12 (-60, -48 and so on
        // up to 0).
        for (int db = -60; db <= 0; db += 6)
        {
            drawGridLine (g, { toX ((float) db), plot.getY(), toX ((float) db), plot.getBottom() }, db % 12 == 0,
                          theme);
            drawXLabel (g, juce::String (db), toX ((float) db), plot, theme);
        }
        // Past 90 dB of output span the horizontal lines are 12 dB apart. Because bottom and top
        // are multiples of 6, a 6 dB step always lands its last line on top.
        const int yStep = top - bottom > 90.0f ? 12 : 6;
        for (int db = (int) bottom; db <= (int) top; db += yStep)
        {
            drawGridLine (g, { plot.getX(), toY ((float) db), plot.getRight(), toY ((float) db) }, db % 12 == 0, theme);
            drawYLabel (g, (db > 0 ? "+" : "") + juce::String (db), toY ((float) db), plot, theme);
        }

        const float dashes[] = { 8.0f, 6.0f };
        g.setColour (theme.displayInk.brighter (0.4f));
        // This line joins the points where output equals input. It runs corner to corner only
        // while the output axis stays at -60 to 0.
        g.drawDashedLine ({ toX (-60.0f), toY (-60.0f), toX (0.0f), toY (0.0f) }, dashes, 2, 1.4f);

        if (thresholdDb)
        {
            const float dots[] = { 2.0f, 5.0f };
            g.setColour (theme.traceB);
            g.drawDashedLine ({ toX (*thresholdDb), plot.getY(), toX (*thresholdDb), plot.getBottom() }, dots, 2, 2.0f);
        }

        // A path needs at least two points. With fewer, only the dots below are drawn.
        if (curve.size() >= 2)
        {
            juce::Path path;
            path.startNewSubPath (toX (curve.front().first), toY (curve.front().second));
            for (const auto& [in, out] : curve)
                path.lineTo (toX (in), toY (out));
            strokeTrace (g, path, theme.traceA);
        }
        g.setColour (theme.traceA);
        // A dot marks every measured point, including a single one.
        for (const auto& [in, out] : curve)
            g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ toX (in), toY (out) }));

        juce::StringArray notes;
        notes.add (thresholdDb ? "threshold " + decibels (*thresholdDb, 1) + " dBFS (dotted)"
                               : juce::String ("threshold: none (the gain stays within 1 dB)"));
        notes.add ("ratio over the top 6 dB: " + (ratio.isNotEmpty() ? ratio : juce::String ("below 1.1:1")));
        notes.add ("dashed: unity gain");
        drawNotes (g, notes, plot, theme);
    }
    return image;
}

juce::Image plotResponse (const hw::Curve& curve, const PlotHeading& heading, const hw::Theme& theme)
{
    // Fixed size: after the margins the plot is 968 by 512 px.
    juce::Image image (juce::Image::ARGB, 1100, 700, true);
    {
        juce::Graphics g (image);
        const auto plot = drawFrame (g, image.getBounds().toFloat(), heading, "frequency (Hz)", "level (dB)", theme);

        // Starting both ends at 0 keeps 0 dB inside the range, so the reference line drawn below
        // always falls on the plot.
        float lowest = 0.0f, highest = 0.0f;
        for (const auto& [hz, db] : curve)
        {
            lowest = juce::jmin (lowest, db);
            highest = juce::jmax (highest, db);
        }
        // The span is widened by 2 dB to choose the step, then each end gets 0.5 dB of room and is
        // rounded outwards to a multiple of the step. A curve from -3.2 to +0.4 dB gives a span of
        // 5.6, a step of 1, a bottom of -4 and a top of +1.
        const float step = stepFor (highest - lowest + 2.0f);
        const float bottom = step * std::floor ((lowest - 0.5f) / step);
        const float top = step * std::ceil ((highest + 0.5f) / step);

        const auto toX = [&] (double hz)
        {
            // Three decades from 20 Hz at the left edge to 20 kHz at the right edge. 632 Hz, the
            // geometric middle, lands at half the width.
            const double share = std::log (juce::jlimit (20.0, 20000.0, hz) / 20.0) / std::log (1000.0);
            return plot.getX() + (float) share * plot.getWidth();
        };
        const auto toY = [&] (float db)
        { return plot.getBottom() - juce::jlimit (0.0f, 1.0f, (db - bottom) / (top - bottom)) * plot.getHeight(); };

        // Lines at one to nine times each decade, kept within 20 Hz to 20 kHz. Only the multiples
        // 1, 2 and 5 are labelled, which gives 20, 50, 100, 200, 500, 1k, 2k, 5k, 10k and 20k.
        for (double decade : { 10.0, 100.0, 1000.0, 10000.0 })
        {
            for (int m = 1; m <= 9; ++m)
            {
                const double hz = decade * m;
                if (hz < 20.0 || hz > 20000.0)
                    continue;
                const bool major = m == 1 || m == 2 || m == 5;
                drawGridLine (g, { toX (hz), plot.getY(), toX (hz), plot.getBottom() }, major, theme);
                if (major)
                    drawXLabel (g, hertzText (hz), toX (hz), plot, theme);
            }
        }
        // The 0.001 dB allowance stops the rounding error of repeated float additions from
        // dropping the top line.
        for (float db = bottom; db <= top + 0.001f; db += step)
        {
            drawGridLine (g, { plot.getX(), toY (db), plot.getRight(), toY (db) }, true, theme);
            drawYLabel (g, (db > 0.0f ? "+" : "") + decibels (db, 0), toY (db), plot, theme);
        }
        g.setColour (theme.displayInk.brighter (0.4f));
        // The brighter 0 dB line gives a reference for reading the curve's level.
        g.drawLine ({ plot.getX(), toY (0.0f), plot.getRight(), toY (0.0f) }, 1.4f);

        if (curve.size() >= 2)
        {
            juce::Path path;
            path.startNewSubPath (toX (curve.front().first), toY (curve.front().second));
            for (const auto& [hz, db] : curve)
                path.lineTo (toX (hz), toY (db));
            strokeTrace (g, path, theme.traceA);
        }
    }
    return image;
}

juce::Image plotHarmonics (const hw::SineCapture& capture, const PlotHeading& heading, const hw::Theme& theme)
{
    juce::Image image (juce::Image::ARGB, 1100, 700, true);
    {
        juce::Graphics g (image);
        const auto plot = drawFrame (g, image.getBounds().toFloat(), heading, "harmonic",
                                     "level against the fundamental (dB)", theme);
        // The y axis is fixed from -140 dB at the bottom to 0 dB at the top, with a labelled line
        // every 20 dB.
        constexpr float floorDb = -140.0f;
        const auto toY = [&] (float db)
        { return plot.getBottom() - juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb) * plot.getHeight(); };

        for (int db = (int) floorDb; db <= 0; db += 20)
        {
            drawGridLine (g, { plot.getX(), toY ((float) db), plot.getRight(), toY ((float) db) }, true, theme);
            drawYLabel (g, juce::String (db), toY ((float) db), plot, theme);
        }

        const int count = (int) capture.harmonicsDb.size();
        // Each harmonic gets an equal slot across the plot width. Its bar fills the middle 60 % of
        // the slot, and its labels are centred in the slot.
        const float slot = plot.getWidth() / (float) count;
        for (int h = 1; h <= count; ++h)
        {
            // Entry h-1 holds harmonic h, so the first entry is the fundamental.
            const float db = capture.harmonicsDb[(size_t) h - 1];
            const float centre = plot.getX() + slot * ((float) h - 0.5f);
            const double hz = capture.frequency * h;
            const bool aboveHalfRate = hz >= 0.5 * capture.sampleRate;
            // The label gives the harmonic's frequency rounded to the nearest 100 Hz. The third
            // harmonic of a 1 kHz capture reads "3  (3k)".
            drawXLabel (g, juce::String (h) + "  (" + hertzText (std::round (hz / 100.0) * 100.0) + ")", centre, plot,
                        theme);

            juce::String label;
            float labelY = toY (floorDb) - 26.0f;
            // A harmonic at or above half the sample rate gets a label instead of a bar. So does
            // one at or below the floor, which has no bar to show.
            if (aboveHalfRate)
                label = "above fs/2";
            else if (db <= floorDb)
                label = "none";
            else
            {
                const auto bar =
                    juce::Rectangle<float> (centre - slot * 0.3f, toY (db), slot * 0.6f, toY (floorDb) - toY (db));
                // The fundamental is drawn in traceB so that it stands apart from the harmonics in
                // traceA.
                g.setColour ((h == 1 ? theme.traceB : theme.traceA).withAlpha (0.85f));
                g.fillRect (bar);
                label = decibels (db, 1);
                // Labels sit 24 px above their bar but never above the plot's top. The
                // fundamental's bar reaches towards 0 dB, so its label goes 6 px inside the bar's
                // top instead, drawn in the glass colour so it shows against the bar.
                labelY = juce::jmax (plot.getY() + 2.0f, bar.getY() - 24.0f);
                if (h == 1)
                    labelY = bar.getY() + 6.0f;
            }
            g.setColour (h == 1 ? theme.displayGlass : theme.displayValue);
            g.setFont (theme.font (14.0f, false));
            g.drawText (label, juce::Rectangle<float> (centre - slot * 0.5f, labelY, slot, 20.0f),
                        juce::Justification::centred);
        }

        juce::StringArray notes;
        // Below 0.1 % the THD is shown with four decimals instead of three.
        notes.add ("THD " + juce::String (capture.thdPercent, capture.thdPercent < 0.1f ? 4 : 3) + " %");
        notes.add ("fundamental " + decibels (capture.fundamentalDb, 2) + " dBFS");
        // drawNotes places its box at the top left of the rectangle it is given. Passing only the
        // rightmost 300 px of the plot puts the notes at the right, away from the tall fundamental
        // bar at the left.
        const auto box = plot.withTrimmedLeft (plot.getWidth() - 300.0f);
        drawNotes (g, notes, box, theme);
    }
    return image;
}

} // namespace kelderwick::cli
