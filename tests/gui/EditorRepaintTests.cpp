// What the 30 Hz tick asks to have repainted, and the cached layers' pixels against painting
// everything the slow way.
#include "client/hw/editor/HwEditor.h"
#include "client/hw/processor/HwProcessor.h"
#include "client/paint/PaintLayerCache.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RepaintLog.h"
#include "units/tamberlo/TamberloUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kelderwick;

namespace
{
struct LiveEditor
{
    LiveEditor()
    {
        auto unit = tamberlo::makeUnit();
        unit.product.badges.clear();
        processor = std::make_unique<hw::Processor> (std::move (unit));
        processor->prepareToPlay (48000.0, 512);
        processor->getParameterState().getParameter ("threshold")->setValueNotifyingHost (0.8f);
        editor.reset (static_cast<hw::Editor*> (processor->createEditor()));
        editor->setVisible (true);
        editor->displayUnit->waitForCurve (20000);
    }

    // A tick's worth of blocks (loud or silent), then the tick.
    void tick (float amplitude)
    {
        play (amplitude);
        editor->tick();
    }

    void play (float amplitude)
    {
        for (int b = 0; b < 3; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, amplitude * std::sin (0.0654f * (float) (n * 512 + i)));
            processor->processBlock (buffer, midi);
            ++n;
        }
    }

    juce::Rectangle<int> areaOf (const juce::Component& c) const
    {
        return editor->getLocalArea (&c, c.getLocalBounds());
    }

    std::unique_ptr<hw::Processor> processor;
    std::unique_ptr<hw::Editor> editor;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    int n = 0;
};

bool inside (juce::Rectangle<int> area, const std::vector<juce::Rectangle<int>>& allowed)
{
    return std::any_of (allowed.begin(), allowed.end(), [&] (const auto& a) { return a.contains (area); });
}

// Pixels that differ between two paints of the window (at scale) outside the areas marked for
// repaint between them: what a window that repaints only those areas would leave stale. Only
// those within `only` count, when it is given.
struct Stale
{
    int count = 0;
    juce::Point<int> first;
};
Stale staleOutside (const juce::Image& before, const juce::Image& after, const std::vector<juce::Rectangle<int>>& areas,
                    float scale, juce::Rectangle<int> only = {})
{
    const auto w = after.getWidth(), h = after.getHeight();
    const auto counted =
        only.isEmpty() ? juce::Rectangle<int> (w, h) : (only.toFloat() * scale).getSmallestIntegerContainer();
    std::vector<char> marked ((size_t) (w * h), 0);
    for (const auto& area : areas)
    {
        const auto r = (area.toFloat() * scale).getSmallestIntegerContainer().getIntersection ({ w, h });
        for (int y = r.getY(); y < r.getBottom(); ++y)
            std::fill_n (marked.begin() + y * w + r.getX(), r.getWidth(), 1);
    }
    const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly),
        b (after, juce::Image::BitmapData::readOnly);
    Stale stale;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (! marked[(size_t) (y * w + x)] && counted.contains (x, y) &&
                a.getPixelColour (x, y) != b.getPixelColour (x, y))
                if (stale.count++ == 0)
                    stale.first = { x, y };
    return stale;
}

// One tick's feed of a single meter frame, straight to a display.
void feedFrame (hw::Display& display, hw::MeterFrame frame)
{
    frame.numSamples = 512;
    hw::UiFeed feed;
    feed.frames = &frame;
    feed.frameCount = 1;
    feed.dt = 1.0f / 30.0f;
    display.feed (feed);
}
} // namespace

// A quiet window: once the meters rest and the history holds nothing but silence, a tick asks
// for no repaint at all, with the strip open or closed.
TEST (EditorRepaint, QuietTickMarksNothing)
{
    LiveEditor live;
    for (const auto stripOpen : { true, false })
    {
        live.editor->setDisplayOpen (stripOpen);
        // The level readouts fall at their own pace in wall-clock time (a 0.3 s follower, from
        // the first block's level down to the floor): give them several seconds, however fast
        // the ticks run.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (juce::Time::getMillisecondCounterHiRes() - start < 2500.0)
        {
            live.tick (0.0f);
            juce::Thread::sleep (10);
        }
        test::paintToImage (*live.editor);

        auto& log = test::RepaintLog::attach (*live.editor);
        for (int i = 0; i < 3; ++i)
            live.tick (0.0f);
        const auto areas = log.areas;
        log.detach();
        juce::String listed;
        for (const auto& area : areas)
            listed << " (" << area.toString() << ")";
        EXPECT_TRUE (areas.empty()) << (stripOpen ? "strip open:" : "strip closed:") << listed;
    }
}

// The signal stops: the needles fall and the readouts count down. Only the face's meter, the
// strip's needle (a band of its dial, not the whole glass), the readout rows (not their labels),
// the history's and the transfer plot's glass and the lamps are asked for; never the face or the
// strip as a whole.
TEST (EditorRepaint, FallingNeedleMarksOnlyWhatMoves)
{
    LiveEditor live;
    for (int i = 0; i < 60; ++i)
        live.tick (0.9f);
    test::paintToImage (*live.editor);

    auto& editor = *live.editor;
    auto* vu = editor.faceplate->control ("vu");
    ASSERT_NE (vu, nullptr);
    const auto restingFrom = vu->needlePosition;

    hw::NeedleDisplay* needle = nullptr;
    hw::ReadoutsDisplay* readouts = nullptr;
    std::vector<juce::Rectangle<int>> allowed { live.areaOf (*vu) };
    for (const auto& control : editor.faceplate->controls)
        if (control->spec.kind == hw::ControlSpec::Kind::lamp)
            allowed.push_back (live.areaOf (*control));
    for (const auto& display : editor.displayUnit->displays)
    {
        if (auto* n = dynamic_cast<hw::NeedleDisplay*> (display.get()))
            needle = n;
        else if (auto* r = dynamic_cast<hw::ReadoutsDisplay*> (display.get()))
            readouts = r;
        else // the history's trace reaches past its glass's rim by a pixel
            allowed.push_back (
                editor.getLocalArea (display.get(), display->glass().expanded (2.0f).getSmallestIntegerContainer()));
    }
    ASSERT_NE (needle, nullptr);
    ASSERT_NE (readouts, nullptr);
    std::vector<juce::Rectangle<int>> labels;
    for (int row = 0; row < 4; ++row)
    {
        const auto area = readouts->rowArea (row);
        allowed.push_back (editor.getLocalArea (readouts, area.expanded (2.0f).getSmallestIntegerContainer()));
        labels.push_back (
            editor.getLocalArea (readouts, area.withHeight (hw::readoutLabelHeight).getSmallestIntegerContainer()));
    }
    allowed.push_back (
        editor.getLocalArea (needle, needle->dial().meter.expanded (1.0f).getSmallestIntegerContainer()));

    auto& log = test::RepaintLog::attach (editor);
    live.tick (0.0f);
    const auto areas = log.areas;
    log.detach();

    EXPECT_NE (vu->needlePosition, restingFrom) << "the needle is falling";
    ASSERT_FALSE (areas.empty());
    EXPECT_TRUE (std::find (areas.begin(), areas.end(), live.areaOf (*vu)) != areas.end()) << "the meter is repainted";
    const auto needleBand =
        editor.getLocalArea (needle, needle->needleBounds (needle->position).getSmallestIntegerContainer());
    EXPECT_TRUE (std::any_of (areas.begin(), areas.end(), [&] (const auto& a) { return a.contains (needleBand); }))
        << "the strip's needle is repainted where it is now";
    const auto dial = editor.getLocalArea (needle, needle->dial().meter.getSmallestIntegerContainer());
    for (const auto& area : areas)
    {
        EXPECT_TRUE (inside (area, allowed)) << area.toString() << " is more than what moved";
        for (const auto& label : labels)
            EXPECT_FALSE (area.intersects (label)) << area.toString() << " repaints a readout's label";
        if (dial.intersects (area))
        {
            EXPECT_LT (area.getWidth() * area.getHeight(), dial.getWidth() * dial.getHeight() / 2)
                << area.toString() << ": the needle's band, not its dial";
        }
    }
}

// The window painted with its layers from the caches and painted the slow way, everything drawn
// afresh: the same picture to within two levels per channel, at 1x and 2x and at zooms that put
// components between device pixels.
TEST (EditorRepaint, CachedLayersPaintTheSamePixels)
{
    LiveEditor live;
    for (int i = 0; i < 40; ++i)
        live.tick (0.9f);

    struct Case
    {
        float zoom, scale;
    };
    for (const auto [zoom, scale] :
         { Case { 1.0f, 1.0f }, Case { 1.0f, 2.0f }, Case { 1.25f, 1.0f }, Case { 1.5f, 1.0f }, Case { 0.75f, 2.0f } })
    {
        auto& editor = *live.editor;
        editor.setSize (juce::roundToInt ((float) editor.designWidth * zoom),
                        juce::roundToInt ((float) editor.designHeight * zoom));
        test::paintToImage (editor, scale); // fills the caches
        const auto cached = test::paintToImage (editor, scale);
        paint::LayerCache::enabled = false;
        const auto slow = test::paintToImage (editor, scale);
        paint::LayerCache::enabled = true;

        ASSERT_EQ (cached.getBounds(), slow.getBounds());
        int worst = 0, differing = 0, seams = 0;
        for (int y = 0; y < slow.getHeight(); ++y)
            for (int x = 0; x < slow.getWidth(); ++x)
            {
                const auto a = cached.getPixelAt (x, y), b = slow.getPixelAt (x, y);
                seams += a.getAlpha() < 255 ? 1 : 0;
                const auto d = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                           std::abs (a.getBlue() - b.getBlue()));
                worst = juce::jmax (worst, d);
                differing += d > 0 ? 1 : 0;
            }
        EXPECT_LE (worst, 2) << "zoom " << zoom << ", scale " << scale << ": " << differing << " pixels differ";
        // Parts that skip painting what they cover must still cover every pixel of the window.
        EXPECT_EQ (seams, 0) << "zoom " << zoom << ", scale " << scale << ": pixels the window left unpainted";
    }
}

// The meter's frames are kept at the window's pixels where they would be resampled smaller from
// the strip on every tick: every frame shown once keeps them all, none larger than the art's, and
// each still paints as the strip does. Where the art is enlarged nothing is kept.
TEST (EditorRepaint, MeterFramesKeptOnlyWhereResampledSmaller)
{
    LiveEditor live;
    auto& editor = *live.editor;
    auto* vu = editor.faceplate->control ("vu");
    ASSERT_NE (vu, nullptr);
    ASSERT_TRUE (vu->stripImage.isValid());
    const auto count = vu->spec.strip.count;
    ASSERT_GT (count, 1);
    const auto frameBytes =
        (size_t) vu->stripImage.getWidth() * (size_t) vu->stripImage.getHeight() / (size_t) count * 4;

    for (const auto scale : { 1.0f, 2.0f })
    {
        int worst = 0;
        for (int i = 0; i < count; ++i)
        {
            vu->needlePosition = (float) i / (float) (count - 1);
            const auto cached = test::paintToImage (editor, scale);
            if (i % 8 != 0)
                continue;
            paint::LayerCache::enabled = false;
            const auto slow = test::paintToImage (editor, scale);
            paint::LayerCache::enabled = true;
            const auto area = (live.areaOf (*vu).toFloat() * scale).getSmallestIntegerContainer();
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto a = cached.getPixelAt (x, y), b = slow.getPixelAt (x, y);
                    worst = juce::jmax (worst, std::abs (a.getRed() - b.getRed()),
                                        std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
                }
        }
        EXPECT_LE (worst, 2) << "scale " << scale << ": a kept frame paints as the strip does";
        EXPECT_GT (vu->keptVuBytes(), frameBytes * (size_t) count / 8)
            << "scale " << scale << ": every frame shown is kept";
        EXPECT_LE (vu->keptVuBytes(), frameBytes * (size_t) count)
            << "scale " << scale << ": none larger than the art's";
    }

    editor.setSize (juce::roundToInt ((float) editor.designWidth * 1.25f),
                    juce::roundToInt ((float) editor.designHeight * 1.25f));
    test::paintToImage (editor, 2.0f);
    EXPECT_EQ (vu->keptVuBytes(), 0u) << "enlarged, the art is drawn directly";
}

// Painting only what a tick marks keeps the window true: between whole paints before and after a
// tick, no pixel outside the marked areas changes (a trace, halo or label left stale would).
TEST (EditorRepaint, NothingChangesOutsideWhatATickMarks)
{
    LiveEditor live;
    for (int i = 0; i < 20; ++i)
        live.tick (0.5f);

    for (const auto scale : { 1.0f, 2.0f })
        for (int t = 0; t < 8; ++t)
        {
            const auto before = test::paintToImage (*live.editor, scale);
            auto& log = test::RepaintLog::attach (*live.editor);
            live.tick (0.15f + 0.1f * (float) t); // the level climbs: the transfer point moves
            const auto areas = log.areas;
            log.detach();
            const auto stale = staleOutside (before, test::paintToImage (*live.editor, scale), areas, scale);
            EXPECT_EQ (stale.count, 0) << "scale " << scale << ", tick " << t << ": first at "
                                       << stale.first.toString();
        }
}

// The transfer plot's trail: a tick marks where it loses its oldest segment and gains a newest,
// the segments beside those (their outline's corners move), and where its dot was and is; nothing
// else changes, also once the trail is full and where a level repeats. Far less than the trail's
// box.
TEST (EditorRepaint, TransferTrailMarksOnlyItsEnds)
{
    LiveEditor live;
    hw::TransferDisplay* transfer = nullptr;
    for (const auto& display : live.editor->displayUnit->displays)
        if (auto* t = dynamic_cast<hw::TransferDisplay*> (display.get()))
            transfer = t;
    ASSERT_NE (transfer, nullptr);
    auto feed = [&] (int i)
    {
        // Round and round a circle, every fourth level a repeat of the one before.
        const auto angle = juce::MathConstants<float>::twoPi * (float) (i - i / 4) / 11.0f;
        const auto inDb = -30.0f + 12.0f * std::cos (angle), outDb = -30.0f + 12.0f * std::sin (angle);
        hw::MeterFrame frame;
        frame.inMeanSquare = std::pow (10.0f, inDb / 10.0f);
        frame.outMeanSquare = std::pow (10.0f, outDb / 10.0f);
        feedFrame (*transfer, frame);
    };
    const auto plot = transfer->plotArea (transfer->glass());
    const auto trailBox =
        live.editor->getLocalArea (transfer, juce::Rectangle<float> (transfer->toPoint (plot, -42.0f, -42.0f),
                                                                     transfer->toPoint (plot, -18.0f, -18.0f))
                                                 .getSmallestIntegerContainer());
    for (const auto scale : { 1.0f, 2.0f })
    {
        for (int i = 0; i < hw::TransferDisplay::trailLength + 4; ++i)
            feed (i);
        for (int t = 0; t < 8; ++t)
        {
            const auto before = test::paintToImage (*live.editor, scale);
            auto& log = test::RepaintLog::attach (*live.editor);
            feed (hw::TransferDisplay::trailLength + 4 + t);
            const auto areas = log.areas;
            log.detach();
            const auto stale = staleOutside (before, test::paintToImage (*live.editor, scale), areas, scale);
            EXPECT_EQ (stale.count, 0) << "scale " << scale << ", tick " << t << ": first at "
                                       << stale.first.toString();
            juce::RectangleList<int> marked;
            for (const auto& area : areas)
                marked.add (area);
            int pixels = 0;
            for (const auto& r : marked)
                pixels += r.getWidth() * r.getHeight();
            EXPECT_LT (pixels, trailBox.getWidth() * trailBox.getHeight() / 2) << "scale " << scale << ", tick " << t;
        }
    }
}

// A host that restores a state with the window open (its preset menu, an undo of its own) brings
// the state's view: the trace switches beside the strip and the pane meter's source chips (kept
// in its layer) must show it at the next tick, though nothing on the face moved.
TEST (EditorRepaint, RestoredViewIsShown)
{
    LiveEditor live;
    for (int i = 0; i < 5; ++i)
        live.tick (0.0f);

    struct Case
    {
        const char* key;
        juce::var saved, shown;
    };
    for (const auto& c : { Case { "traceGr", false, true }, Case { "traceIn", false, true }, Case { "paneMeter", 2, 0 } })
    {
        live.processor->setViewProperty (c.key, c.saved);
        juce::MemoryBlock state;
        live.processor->getStateInformation (state);
        live.processor->setViewProperty (c.key, c.shown);
        live.editor->displayUnit->backgroundChanged();
        live.tick (0.0f);

        const auto before = test::paintToImage (*live.editor);
        auto& log = test::RepaintLog::attach (*live.editor);
        live.processor->setStateInformation (state.getData(), (int) state.getSize());
        live.tick (0.0f);
        const auto areas = log.areas;
        log.detach();
        const auto after = test::paintToImage (*live.editor);
        // The same window with every kept layer drawn afresh.
        live.editor->displayUnit->backgroundChanged();
        const auto truth = test::paintToImage (*live.editor);
        const auto kept = staleOutside (truth, after, {}, 1.0f);
        EXPECT_EQ (kept.count, 0) << c.key << ": a kept layer is stale, first at " << kept.first.toString();
        const auto stale = staleOutside (before, truth, areas, 1.0f);
        EXPECT_EQ (stale.count, 0) << c.key << ": unmarked, first at " << stale.first.toString();
    }
}

namespace
{
// The editor with its history pane fed directly, one column at a time.
struct HistoryFeeder : LiveEditor
{
    struct Column
    {
        float grDb = 0.0f, inDb = -6.0f, outDb = -6.0f;
    };

    HistoryFeeder()
    {
        for (const auto& display : editor->displayUnit->displays)
            if (auto* h = dynamic_cast<hw::GrHistoryDisplay*> (display.get()))
                history = h;
    }

    void feed (Column column)
    {
        hw::MeterFrame frame;
        frame.grDb = column.grDb;
        frame.inPeak = juce::Decibels::decibelsToGain (column.inDb);
        frame.outPeak = juce::Decibels::decibelsToGain (column.outDb);
        feedFrame (*history, frame);
    }
    void feed (float grDb) { feed (Column { grDb }); }

    // A loud, steady signal: levels and gain reduction move within a few decibels.
    static Column steady (int i)
    {
        const auto swing = (float) (i % 5) / 4.0f;
        return { -2.0f - swing, -3.0f * swing, -1.0f - 3.0f * swing };
    }

    // One more column (after `first`, if given), and what it marked and left stale in the window
    // at scale.
    struct Scroll
    {
        Stale stale;
        std::vector<juce::Rectangle<int>> areas;
    };
    Scroll scroll (Column column, float scale, const std::function<void()>& first = {})
    {
        const auto before = test::paintToImage (*editor, scale);
        auto& log = test::RepaintLog::attach (*editor);
        if (first)
            first();
        feed (column);
        const auto areas = log.areas;
        log.detach();
        // With `first`, only the pane's own pixels count: a trace's key beside it is the strip's.
        const auto only = first ? editor->getLocalArea (history, history->getLocalBounds()) : juce::Rectangle<int>();
        return { staleOutside (before, test::paintToImage (*editor, scale), areas, scale, only), areas };
    }

    hw::GrHistoryDisplay* history = nullptr;
};
} // namespace

// Without a range fixed by the unit, gain reduction past 19 dB doubles the history's range, and
// six seconds later it is back: the level labels beside the plot change with it, not only the plot.
TEST (EditorRepaint, HistoryRangeSwitchRepaintsItsLabels)
{
    HistoryFeeder f;
    ASSERT_NE (f.history, nullptr);
    f.history->fixedRange = 0.0f;
    for (int i = 0; i < hw::GrHistoryDisplay::length; ++i)
        f.feed (-3.0f);
    for (const auto grDb : { -25.0f, -3.0f })
    {
        // The deep columns scroll off on the last of these feeds.
        const auto feeds = grDb < -19.0f ? 1 : hw::GrHistoryDisplay::length;
        for (int i = 0; i < feeds - 1; ++i)
            f.feed (grDb);
        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto rangeBefore = f.history->range;
            const auto stale = f.scroll ({ grDb }, scale).stale;
            ASSERT_NE (f.history->range, rangeBefore);
            EXPECT_EQ (stale.count, 0) << "range " << rangeBefore << " to " << f.history->range << ", scale " << scale
                                       << ": first at " << stale.first.toString();
            // Back to where it was, for the other scale.
            f.history->range = rangeBefore;
            f.history->staticChanged();
        }
    }
}

// The history's columns scroll on whatever they hold, with the traces on or one of them switched
// off between two ticks; a trace flickering between no gain reduction and a little has its stroke's
// mitred joints pointing up past the plot. Nothing may change outside what the tick marks.
TEST (EditorRepaint, HistoryScrollLeavesNothingStale)
{
    HistoryFeeder f;
    ASSERT_NE (f.history, nullptr);
    juce::Random random (29);
    using Column = HistoryFeeder::Column;
    const std::vector<std::pair<const char*, std::function<Column (int)>>> cases {
        { "dips of 0.6 dB", [] (int i) { return Column { i % 2 == 0 ? 0.0f : -0.6f }; } },
        { "dips of 1 dB", [] (int i) { return Column { i % 2 == 0 ? 0.0f : -1.0f }; } },
        { "dips of 11 dB", [] (int i) { return Column { i % 2 == 0 ? 0.0f : -11.0f }; } },
        { "jagged",
          [&] (int)
          {
              return Column { -15.0f * random.nextFloat(), -70.0f + 76.0f * random.nextFloat(),
                              -70.0f + 76.0f * random.nextFloat() };
          } },
    };
    for (const auto& [name, column] : cases)
    {
        for (int i = 0; i < hw::GrHistoryDisplay::length; ++i)
            f.feed (column (i));
        for (const auto scale : { 1.0f, 2.0f })
            for (int t = 0; t < 2; ++t)
            {
                const auto stale = f.scroll (column (t), scale).stale;
                EXPECT_EQ (stale.count, 0) << name << ", scale " << scale << ": first at " << stale.first.toString();
            }
    }

    // A quiet moment scrolls off the steady rest: the rows its levels reached change too.
    f.feed (HistoryFeeder::Column { -2.0f, -45.0f, -50.0f });
    for (int i = 1; i < hw::GrHistoryDisplay::length; ++i)
        f.feed (HistoryFeeder::steady (i));
    auto stale = f.scroll (HistoryFeeder::steady (0), 1.0f).stale;
    EXPECT_EQ (stale.count, 0) << "a quiet moment scrolled off: first at " << stale.first.toString();

    // A trace switched off or on between two ticks, by whatever means.
    for (const auto& key : { "traceIn", "traceOut", "traceGr" })
        for (const auto on : { false, true })
        {
            stale = f.scroll (HistoryFeeder::steady (1), 1.0f, [&] { f.processor->setViewProperty (key, on); }).stale;
            EXPECT_EQ (stale.count, 0) << key << (on ? " on" : " off") << ": first at " << stale.first.toString();
        }
}

// With a loud, steady signal the bands' edges and the trace move within a few decibels: a tick
// marks the rows they cross, not the whole plot.
TEST (EditorRepaint, HistoryMarksOnlyTheRowsItsEdgesCross)
{
    HistoryFeeder f;
    ASSERT_NE (f.history, nullptr);
    for (int i = 0; i < hw::GrHistoryDisplay::length; ++i)
        f.feed (HistoryFeeder::steady (i));
    const auto plot = f.editor->getLocalArea (
        f.history, hw::GrHistoryDisplay::plotArea (f.history->glass()).expanded (2.0f).getSmallestIntegerContainer());
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto [stale, areas] = f.scroll (HistoryFeeder::steady (0), scale);
        EXPECT_EQ (stale.count, 0) << "scale " << scale << ": first at " << stale.first.toString();
        juce::RectangleList<int> marked;
        for (const auto& area : areas)
        {
            EXPECT_TRUE (plot.contains (area)) << area.toString() << " is outside the plot " << plot.toString();
            marked.add (area);
        }
        int rows = 0;
        for (const auto& r : marked)
            rows += r.getHeight();
        EXPECT_GT (rows, 0);
        EXPECT_LT (rows, plot.getHeight() / 2) << "scale " << scale;
    }
}

namespace
{
// The editor in a real window on the test's desktop.
struct Windowed
{
    explicit Windowed (hw::Editor& editor)
    {
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&editor, true);
        window.setVisible (true);
    }
    ~Windowed() { window.clearContentComponent(); }

    // Runs the message loop until done() holds (5 s at most), and a little longer: the window's
    // state is asked of the window system a few times a second, not every tick.
    static bool pumpUntil (const std::function<bool()>& done)
    {
        const auto until = juce::Time::getMillisecondCounter() + 5000;
        while (! done() && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        return done();
    }

    juce::DocumentWindow window { "editor", juce::Colours::black, juce::DocumentWindow::allButtons };
};
} // namespace

// Minimised in a real window, with the ticks coming from the window's own refresh, the editor only
// drains the feed: nothing is asked to repaint however the signal moves, and no meter frame is left
// waiting. Restored, the meters move again.
TEST (EditorRepaint, MinimisedWindowOnlyDrainsTheFeed)
{
    LiveEditor live;
    Windowed shown (*live.editor);
    auto& window = shown.window;
    ASSERT_TRUE (Windowed::pumpUntil ([&] { return window.getPeer() != nullptr; }));
    for (int i = 0; i < 10; ++i)
        live.tick (0.9f);
    const auto playAndRefresh = [&] (float amplitude)
    {
        live.play (amplitude);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    };

    window.setMinimised (true);
    ASSERT_TRUE (Windowed::pumpUntil ([&] { return window.isMinimised(); }))
        << "the window manager minimised the window";
    auto& log = test::RepaintLog::attach (*live.editor);
    for (const auto amplitude : { 0.0f, 0.9f, 0.0f, 0.5f })
        playAndRefresh (amplitude);
    const auto areasWhileMinimised = log.areas.size();
    log.detach();
    std::vector<hw::MeterFrame> waiting;
    live.processor->getTaps().drainFrames (waiting);
    EXPECT_EQ (areasWhileMinimised, 0u);
    EXPECT_TRUE (waiting.empty()) << waiting.size() << " frames left in the queue";

    window.setMinimised (false);
    ASSERT_TRUE (Windowed::pumpUntil ([&] { return ! window.isMinimised(); }));
    auto& restored = test::RepaintLog::attach (*live.editor);
    playAndRefresh (0.0f);
    const auto areasRestored = restored.areas.size();
    restored.detach();
    EXPECT_GT (areasRestored, 0u) << "the falling meters are repainted again";
}

// The tooltip window, which has the framework poll the mouse's position, exists only while the
// mouse is over the editor.
TEST (EditorRepaint, TooltipsOnlyWhileTheMouseIsOver)
{
    LiveEditor live;
    Windowed shown (*live.editor);
    juce::ComponentPeer* peer = nullptr;
    ASSERT_TRUE (Windowed::pumpUntil ([&] { return (peer = live.editor->getPeer()) != nullptr; }));

    const auto mouseAt = [&] (juce::Point<float> inPeer)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        live.tick (0.0f);
    };
    mouseAt ({ -50.0f, -50.0f });
    EXPECT_EQ (live.editor->tooltipWindow, nullptr) << "the mouse is outside";
    const auto middle = live.editor->getScreenBounds().getCentre() - peer->getComponent().getScreenPosition();
    mouseAt (middle.toFloat());
    EXPECT_NE (live.editor->tooltipWindow, nullptr) << "the mouse is over the editor";
    mouseAt ({ -50.0f, -50.0f });
    EXPECT_EQ (live.editor->tooltipWindow, nullptr) << "the mouse has left";
}
