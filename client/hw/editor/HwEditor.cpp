/*
 * Implements the plugin window, which lays everything out at one fixed design size and scales it
 * to the real window with a transform. The panel's millimetre size picks a shape, such as rack,
 * slim, small or upright. The shape decides where the faceplate, optional tray, display strip and
 * info bar sit, and whether the rack ears are cropped. applyDisplayState sets the design height
 * and the size limits whenever the strip opens or closes. onVBlank drives tick, which drains the
 * processor's feed into the faceplate and strip and repaints the menu and info bars only when
 * their text changes.
 */
#include "HwEditor.h"

#include <client/hw/processor/HwProcessor.h>

#include <cmath>

namespace kelderwick::hw
{

// Defined with the editor, so the processor's layer needs nothing from the window's.
juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

namespace
{
    Theme brandTheme (const juce::String& themeJson)
    {
        // The brand typefaces are loaded before the look and feel is built from this theme.
        auto theme = Theme::fromJson (themeJson);
        loadBrandTypefaces (theme);
        return theme;
    }

    const juce::String idleHelp { "Point at any control to see what it does. Drag a knob up or down, Shift for fine, "
                                  "double-click to reset. Right-click any control to MIDI learn." };
} // namespace

Editor::Editor (Processor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      theme (brandTheme (p.getSpec().face.themeJson)),
      lookAndFeel (theme),
      layout (FaceLayout::forUnit (p.getSpec())),
      menuBar (lookAndFeel, brandWordmark(), p.getSpec().product.model),
      updateChecker (p.getSpec().product.codeName, p.getSpec().product.version, *this, &lookAndFeel),
      feedCollector (p.getTaps())
{
    const auto& spec = processor.getSpec();
    // The look and feel is set before any child exists, so each child picks it up from the start.
    setLookAndFeel (&lookAndFeel);

    faceplate = std::make_unique<Faceplate> (processor, *this, lookAndFeel, spec.face, layout);
    displayUnit = std::make_unique<DisplayUnit> (processor, *this, lookAndFeel, layout, spec.face.displays);

    // The gradient covers the window: nothing under it needs painting.
    content.setOpaque (true);
    addAndMakeVisible (content);
    content.addAndMakeVisible (menuBar);
    content.addChildComponent (tray);
    // With ears cropped, the faceplate sits inside a holder narrower than itself, so the ears fall
    // outside the holder's bounds. The holder passes clicks on to its children only.
    if (earCrop() > 0.0f)
    {
        earHolder.setInterceptsMouseClicks (false, true);
        content.addAndMakeVisible (earHolder);
        earHolder.addAndMakeVisible (*faceplate);
    }
    else
    {
        content.addAndMakeVisible (*faceplate);
    }
    content.addChildComponent (*displayUnit);
    // The strip draws the window's gradient behind its rounded corners itself, so the window's
    // layer need not be copied under it on every tick.
    displayUnit->paintBackdrop = [this] (juce::Graphics& g) { content.paintGradient (g, -displayUnit->getY()); };
    displayUnit->setOpaque (true);
    content.addAndMakeVisible (infoBar);
    addChildComponent (noticesOverlay);

    noticesOverlay.cardColour = theme.card;
    noticesOverlay.inkColour = theme.cardInk;
    noticesOverlay.buttonColour = theme.accent;
    noticesOverlay.textBoxColour = theme.window;

    displayUnit->setFinish (faceplate->finish());

    menuBar.onKey = [this] (const juce::String& name) { keyClicked (name); };
    menuBar.presetName = [this] { return processor.presetDisplayName(); };
    menuBar.activeSlot = [this] { return processor.getActiveSlot() == Processor::Slot::B ? 1 : 0; };
    menuBar.canUndo = [this] { return processor.getUndoHistory().canUndo(); };
    menuBar.canRedo = [this] { return processor.getUndoHistory().canRedo(); };
    menuBar.banner = [this] { return learnBanner(); };
    menuBar.learnMode = [this] { return isLearnMode(); };
    menuBar.displayOpen = [this] { return isDisplayOpen(); };
    // A display unit with no preferred height has nothing to show, so the menu bar offers no VIEW
    // key.
    menuBar.hasView = displayUnit->preferredHeight() > 0.0f;
    menuBar.subtitle = spec.product.kindName;
    processor.getMidiLearn().onChange = [this] { learnStateChanged(); };

    designWidth = juce::roundToInt (theme.windowWidth);
    if (shape() == Shape::slim && layout.artHeight > 0.0f)
    {
        const auto c = earCrop();
        const auto margin = theme.sideMargin;
        // A slim unit is widened until its cropped art reaches the height of 132. For example, art
        // of 1800 x 120 with no crop is 1980 wide at that height, plus both margins.
        designWidth = juce::jmax (
            designWidth, juce::roundToInt (juce::jmax ((layout.artWidth - 2.0f * c) * 132.0f / layout.artHeight,
                                                       theme.windowWidth - 2.0f * margin) +
                                           2.0f * margin));
    }

    setWantsKeyboardFocus (true);
    setResizable (true, true);
    setConstrainer (&limits);
    // Starting from the opposite state makes the first applyDisplayState do its full layout and
    // sizing.
    displayShown = ! isDisplayOpen();
    applyDisplayState();
}

Editor::~Editor()
{
    // The learn callback captures this editor, so it is cleared before the editor goes.
    processor.getMidiLearn().onChange = nullptr;
    processor.getTaps().wantSamples.store (false);
    // The tooltip window uses this look and feel, so it goes before the look and feel is unset.
    tooltipWindow.reset();
    setLookAndFeel (nullptr);
    chooser.reset();
}

//==============================================================================
Editor::Shape Editor::shape() const
{
    // For example, 482 x 44 mm has a ratio above 1.2, is at least 300 wide and is under 60 high,
    // so it is slim. 200 x 200 mm is upright.
    const auto w = layout.panelMm.x, h = layout.panelMm.y;
    if (w <= 0.0f || h <= 0.0f)
        return Shape::rack;
    if (w / h < 1.2f)
        return Shape::upright;
    if (w < 300.0f)
        return Shape::small;
    if (h < 60.0f)
        return Shape::slim;
    return Shape::rack;
}

float Editor::earCrop() const
{
    const auto w = layout.panelMm.x;
    if (shape() != Shape::slim || w <= 470.0f || layout.artWidth <= 0.0f)
        return 0.0f;
    // Converts 17 panel millimetres into art units: art 1928 wide on a 482 mm panel gives 68.
    const auto e = std::round (17.0f * layout.artWidth / w);
    for (const auto& zone : layout.zones)
        if (zone.rect.getX() < e || zone.rect.getRight() > layout.artWidth - e)
            return 0.0f;
    return e;
}

float Editor::faceHeight() const
{
    switch (shape())
    {
        case Shape::upright:
            return trayArea().getHeight();
        case Shape::small:
            return unitArea().getHeight() + 28.0f;
        case Shape::rack:
        case Shape::slim:
            break;
    }
    return unitArea().getHeight();
}

juce::Rectangle<float> Editor::unitArea() const
{
    const auto margin = theme.sideMargin;
    const auto top = theme.menuBarHeight + theme.gapBarUnit;
    const auto W = (float) designWidth;
    const auto hasArt = layout.artWidth > 0.0f && layout.artHeight > 0.0f;
    // Without art, a face three tenths as high as it is wide is assumed.
    const auto aspect = hasArt ? layout.artHeight / layout.artWidth : 0.3f;

    switch (shape())
    {
        case Shape::upright:
        {
            const auto t = trayArea();
            const auto height = t.getHeight() - 80.0f;
            // The unit is inset 20 at the sides and 40 at the top and bottom of the tray, and its
            // width follows the art's aspect.
            return { t.getX() + 20.0f, t.getY() + 40.0f, height / (hasArt ? aspect : 3.5f), height };
        }
        case Shape::slim:
        {
            const auto c = earCrop();
            const auto a = hasArt ? layout.artHeight / (layout.artWidth - 2.0f * c) : 0.1f;
            const auto u = juce::jmax (132.0f / a, theme.windowWidth - 2.0f * margin);
            // Centres the unit. u is chosen so that its height a*u is at least 132.
            return { margin + (W - 2.0f * margin - u) / 2.0f, top, u, a * u };
        }
        case Shape::small:
        {
            const auto d = displayUnit != nullptr ? displayUnit->preferredHeight() : 0.0f;
            // k is pixels per panel millimetre. It is the room left in a 920 high window after the
            // bars, strip and tray padding, divided by the panel height, and it is capped at 3.6.
            const auto k = juce::jmin (
                (920.0f - (theme.gapUnitDisplay + top + d + theme.infoBarGap + theme.infoBarHeight + theme.infoBarGap) -
                 28.0f) /
                    layout.panelMm.y,
                3.6f);
            const auto width = juce::jmin (k * layout.panelMm.x, W - 2.0f * margin);
            return { margin + (W - 2.0f * margin - width) / 2.0f, top + 14.0f, width, aspect * width };
        }
        case Shape::rack:
            break;
    }
    const auto width = W - 2.0f * margin;
    // A rack unit spans the full width between the margins.
    return { margin, top, width, aspect * width };
}

juce::Rectangle<float> Editor::trayArea() const
{
    const auto margin = theme.sideMargin;
    const auto top = theme.menuBarHeight + theme.gapBarUnit;
    const auto W = (float) designWidth;
    if (shape() == Shape::upright)
    {
        const auto hasArt = layout.artWidth > 0.0f && layout.artHeight > 0.0f;
        const auto aspect = hasArt ? layout.artHeight / layout.artWidth : 3.5f;
        // The tray fills a 760 high window under the menu bar, less the info bar and its gap.
        const auto t = 760.0f - top - theme.gapUnitDisplay - theme.infoBarHeight - theme.infoBarGap;
        // Matches unitArea's upright insets: 80 of height taken out, 40 of width added back.
        const auto width = (t - 80.0f) / aspect + 40.0f;
        // With the strip closed, the tray is centred instead of sitting at the left margin.
        const auto x = displayShown ? margin : (W - width) / 2.0f;
        return { x, top, width, t };
    }
    if (shape() == Shape::small)
    {
        const auto unit = unitArea();
        return { margin, unit.getY() - 14.0f, W - 2.0f * margin, unit.getHeight() + 28.0f };
    }
    return {};
}

juce::Rectangle<float> Editor::displayArea() const
{
    const auto margin = theme.sideMargin;
    const auto top = theme.menuBarHeight + theme.gapBarUnit;
    const auto W = (float) designWidth;
    if (shape() == Shape::upright)
    {
        const auto t = trayArea();
        const auto x = t.getRight() + 16.0f;
        // For an upright unit, the strip takes the space right of the tray, 16 away from it, at
        // the tray's height.
        return { x, top, W - margin - x, t.getHeight() };
    }
    return { margin, top + faceHeight() + theme.gapUnitDisplay, W - 2.0f * margin, displayUnit->preferredHeight() };
}

int Editor::baseHeightFor (bool open) const
{
    // Upright windows are always 760 high: the strip sits beside the tray and adds no height.
    if (shape() == Shape::upright)
        return 760;
    const auto top = theme.menuBarHeight + theme.gapBarUnit;
    return juce::roundToInt (top + faceHeight() +
                             (open ? theme.gapUnitDisplay + displayUnit->preferredHeight() : 0.0f) + theme.infoBarGap +
                             theme.infoBarHeight + theme.infoBarGap);
}

bool Editor::isDisplayOpen() const
{
    // Open by default, and never open while the strip has no height to show.
    return (bool) processor.getViewProperty ("displayOpen", true) && displayUnit->preferredHeight() > 0.0f;
}

void Editor::setDisplayOpen (bool open)
{
    processor.setViewProperty ("displayOpen", open);
    applyDisplayState();
}

float Editor::zoomThatFits (int width, int height, juce::Rectangle<int> userArea)
{
    // Room for a title bar and, in the standalone app, its notice bar.
    constexpr int frameWidth = 32, frameHeight = 96;
    if (width <= 0 || height <= 0 || userArea.isEmpty())
        return 1.0f;
    // Example: a 1920 x 1080 user area for a 1200 x 762 design gives min(1888/1200, 984/762),
    // which is about 1.29. The result is then clamped to the zoom range.
    const auto fits = juce::jmin ((float) (userArea.getWidth() - frameWidth) / (float) width,
                                  (float) (userArea.getHeight() - frameHeight) / (float) height);
    return juce::jlimit (tinyZoom, largestZoom, fits);
}

float Editor::zoomThatFits() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
    if (display == nullptr)
        return largestZoom;
    return zoomThatFits (designWidth, designHeight, display->userArea);
}

float Editor::zoom() const
{
    // The zoom is read from the width alone, since the aspect ratio is fixed by the constrainer.
    return designWidth > 0 && getWidth() > 0 ? (float) getWidth() / (float) designWidth : 1.0f;
}

void Editor::applyDisplayState()
{
    const auto open = isDisplayOpen();
    // Once the window has a size, an unchanged state needs no new layout.
    if (open == displayShown && getWidth() > 0)
        return;

    // Keeps the user's zoom when the strip is toggled, so only the height changes.
    const auto wanted = getWidth() > 0 ? zoom() : 1.0f;
    displayShown = open;
    designHeight = baseHeightFor (open);
    layoutContent();
    // Layout comes first, so the strip is already placed when it becomes visible.
    displayUnit->setVisible (open);

    const auto W = designWidth, H = designHeight;
    const auto fits = zoomThatFits();
    // A new window opens at 100 %, or at the largest listed size below it that fits, or smaller
    // still on a screen where none does.
    auto z = juce::jmin (wanted, fits);
    if (getWidth() <= 0 && z < 1.0f && z >= smallestZoom)
        z = smallestZoom;

    // The new limits and ratio go in together, before the new size, and the size is checked only
    // after it: the old size checked against the new limits with the old ratio was a passing size
    // (1553 x 572 on the way from 1200 x 442 to 1200 x 762). The standalone window handed it to the
    // window manager, whose late answer came back as a resize of the window and zoomed it.
    setZoomLimits (fits);
    limits.setFixedAspectRatio ((double) W / (double) H);
    limits.leave (getLocalBounds());
    setSize (juce::roundToInt ((float) W * z), juce::roundToInt ((float) H * z));
    // Puts the new size through the new limits and ratio.
    setBoundsConstrained (getBounds());
    menuBar.repaint();
}

void Editor::layoutContent()
{
    const auto W = designWidth, H = designHeight;
    const auto margin = theme.sideMargin;
    // Content always has the design size; resized scales it to the window.
    content.setBounds (0, 0, W, H);
    menuBar.setBounds (0, 0, W, juce::roundToInt (theme.menuBarHeight));

    const auto s = shape();
    tray.setVisible (s == Shape::upright || s == Shape::small);
    tray.vertical = s == Shape::upright;
    tray.earWidth = theme.earWidth;
    tray.setBounds (trayArea().toNearestInt());

    const auto unit = unitArea();
    if (const auto c = earCrop(); c > 0.0f)
    {
        earHolder.setBounds (unit.toNearestInt());
        const auto f = unit.getWidth() / (layout.artWidth - 2.0f * c);
        // The faceplate is drawn at full art width and shifted left by one scaled ear. For
        // example, an f of 0.5 with a crop of 68 places it at x = -34.
        faceplate->setBounds (juce::roundToInt (-c * f), 0, juce::roundToInt (f * layout.artWidth),
                              juce::roundToInt (unit.getHeight()));
    }
    else
    {
        faceplate->setBounds (unit.toNearestInt());
    }

    displayUnit->setBoxed (s == Shape::upright);
    displayUnit->setBounds (displayArea().toNearestInt());
    // The strip's backdrop depends on its Y within the window, so it is refreshed after every
    // move.
    displayUnit->backdropChanged();
    infoBar.setBounds (juce::Rectangle<float> (margin, (float) H - theme.infoBarGap - theme.infoBarHeight,
                                               (float) W - 2.0f * margin, theme.infoBarHeight)
                           .toNearestInt());
}

void Editor::resized()
{
    // Shrinking is posted to the message loop instead of resizing from inside resized.
    if (zoom() > zoomThatFits() + 0.001f)
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<Editor> (this)]
                                         {
                                             if (weak != nullptr)
                                                 weak->shrinkToFit();
                                         });
    }
    const auto z = zoom();
    content.setTransform (juce::AffineTransform::scale (z));
    // Controls read the zoom from the look and feel, kept between 0.5 and 3.
    lookAndFeel.scale = juce::jlimit (0.5f, 3.0f, z);
    noticesOverlay.setBounds (getLocalBounds());
}

void Editor::parentHierarchyChanged()
{
    // Once the window is on its screen.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Editor> (this)]
                                     {
                                         if (weak != nullptr)
                                             weak->shrinkToFit();
                                     });
}

// A size restored by a host, or a window moved onto a smaller display, may not fit any more.
void Editor::shrinkToFit()
{
    // Nothing to fit before the window has been given a size.
    if (getWidth() <= 0 || designWidth <= 0)
        return;

    // The first time the window is on a screen too small for the strip even at the smallest size,
    // it goes without it (VIEW brings it back).
    const auto fits = zoomThatFits();
    setZoomLimits (fits);
    setBoundsConstrained (getBounds());
    if (zoom() > fits + 0.001f)
        setSize (juce::roundToInt ((float) designWidth * fits), juce::roundToInt ((float) designHeight * fits));
}

void Editor::setZoomLimits (float fits)
{
    // The lower limit drops below smallestZoom only when even that size does not fit. The upper
    // limit is the size that fits.
    const auto smallest = juce::jmin (smallestZoom, fits);
    limits.setSizeLimits (
        juce::roundToInt (smallest * (float) designWidth), juce::roundToInt (smallest * (float) designHeight),
        juce::roundToInt (fits * (float) designWidth), juce::roundToInt (fits * (float) designHeight));
}

//==============================================================================
void Editor::onVBlank()
{
    const auto period = 1000.0 / tickHz;
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Within a few milliseconds of due counts as due, so a 60 Hz refresh that comes a hair early
    // is not skipped; falling behind is not made up in a burst.
    if (now < nextTickMs - 4.0)
        return;
    // Example at 60 Hz (a period of 16.7): a tick due at 1000 that comes at 998 still runs, and
    // the next is due at 1016.7. A tick that comes at 1050 schedules the next for 1066.7 instead
    // of catching up.
    nextTickMs = (now - nextTickMs > period ? now : nextTickMs) + period;
    tick();
}

// On X11 the framework's isShowing asks the X server whether the window is minimised, a round
// trip to the server and back on every call: too dear for every tick. The answer is kept for a
// quarter of a second. An editor in no window is painted into images (tests, screenshots) and
// counts as shown.
bool Editor::windowShown()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return true;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now >= nextMinimisedCheckMs)
    {
        minimised = peer->isMinimised();
        nextMinimisedCheckMs = now + 250.0;
    }
    return ! minimised;
}

void Editor::keepTooltipsWhile (bool mouseInside)
{
    // Without a compositor, nothing repaints what a tip covered when a click dismisses it: the
    // window keeps the tip's pixels until something else is drawn there.
    const auto tipShown = tooltipWindow != nullptr && tooltipWindow->isVisible();
    // The tip's area is remembered while it is shown, so it can be repainted once the tip is gone.
    if (tipShown)
        tipArea = getLocalArea (nullptr, tooltipWindow->getScreenBounds()).getIntersection (getLocalBounds());
    else if (! tipArea.isEmpty())
    {
        repaint (tipArea);
        tipArea = {};
    }

    if (mouseInside && tooltipWindow == nullptr)
    {
        // The tooltip window exists only while the pointer is inside the editor, with a 700 ms
        // delay.
        tooltipWindow = std::make_unique<TooltipWindow> (nullptr, 700);
        tooltipWindow->setLookAndFeel (&lookAndFeel);
    }
    else if (! mouseInside)
        tooltipWindow.reset();
}

void Editor::tick()
{
    // A hidden or minimised window shows nothing: the feed is only drained, so the next tick
    // starts fresh.
    if (! windowShown())
    {
        // Collecting with samples off drains the feed without handing it to anything.
        feedCollector.collect (false, processor.getSampleRate());
        keepTooltipsWhile (false);
        return;
    }

    // Catches a change to the view property made elsewhere since the last tick.
    if (isDisplayOpen() != displayShown)
        applyDisplayState();

    // Sample data is gathered only when a shown strip has a display that wants it.
    const auto wants = displayShown && displayUnit->wantsSamples();
    const auto& feed = feedCollector.collect (wants, processor.getSampleRate());
    faceplate->feed (feed);
    if (displayShown)
        displayUnit->feed (feed);

    const auto signature = barSignature();
    // The menu bar repaints only when its text or key states change, not on every tick.
    if (signature != lastBarSignature)
    {
        lastBarSignature = signature;
        menuBar.repaint();
    }

    // While learning, the armed highlight and the timed banner can change on any tick, so they are
    // redrawn every tick.
    if (armedParam().isNotEmpty() || isLearnMode())
    {
        faceplate->repaint();
        displayUnit->repaint();
        menuBar.repaint (menuBar.keyArea ("MIDI").getSmallestIntegerContainer());
    }

    juce::String hover;
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    const bool inside = under != nullptr && (under == this || isParentOf (under));
    // The pointer resting on the tooltip itself still counts as inside, so the tip is not torn
    // down under it.
    keepTooltipsWhile (inside || (under != nullptr && under == tooltipWindow.get()));
    if (inside)
        if (auto* client = dynamic_cast<juce::TooltipClient*> (under))
            hover = infoLineFor (client->getTooltip());
    if (hover != infoText)
    {
        infoText = hover;
        infoBar.repaint();
    }
}

juce::String Editor::infoLineFor (const juce::String& tooltip)
{
    // Newlines become wide gaps, so a tooltip fits the one-line info bar.
    return tooltip.replace ("\n", "   ");
}

juce::String Editor::barSignature() const
{
    const auto& undo = processor.getUndoHistory();
    juce::String s;
    // Holds every value the menu bar draws from, so any change to one alters the string.
    s << processor.presetDisplayName() << "|" << (processor.getActiveSlot() == Processor::Slot::B ? 1 : 0) << "|"
      << (undo.canUndo() ? "1" : "0") << (undo.canRedo() ? "1" : "0") << "|" << learnBanner();
    return s;
}

juce::String Editor::learnBanner() const
{
    const auto& learn = processor.getMidiLearn();
    auto nameOf = [this] (const juce::String& id)
    {
        if (auto* parameter = processor.getParameterState().getParameter (id))
            return parameter->getName (32).toUpperCase();
        return id;
    };

    // Listening comes first, then the learned confirmation for learnedBannerMs after learnedAt,
    // then the general learn-mode hint.
    if (learn.getState() == MidiLearn::State::Listening)
        return "Move a MIDI controller for " + nameOf (learn.getArmedParam());
    if (learn.getState() == MidiLearn::State::Learned &&
        juce::Time::getMillisecondCounterHiRes() - learnedAt < learnedBannerMs)
        return nameOf (learn.getLastLearned()) + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x90 CC ")) +
               juce::String (learn.getLearnedCc()) + " (channel " + juce::String (learn.getLearnedCh()) + ")";
    if (learn.isLearnMode())
        return "MIDI Learn: click a control, then move a controller";
    return {};
}

//==============================================================================
void Editor::paint (juce::Graphics& g)
{
    g.fillAll (theme.window);
}

void Editor::Content::paint (juce::Graphics& g)
{
    background.draw (g, *this, [this] (juce::Graphics& layer) { paintGradient (layer, 0); });
}

void Editor::Content::paintGradient (juce::Graphics& g, int top) const
{
    const auto& theme = editor.theme;
    // top shifts the gradient, so a child passing its negated Y gets the window's colours at its
    // own position.
    g.setGradientFill (juce::ColourGradient::vertical (theme.window, (float) top, theme.window.darker (0.5f),
                                                       (float) (top + getHeight())));
    g.fillAll();
}

void Editor::InfoBar::paint (juce::Graphics& g)
{
    const auto& theme = editor.theme;
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xFF0D0E10));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    const auto labelFont = theme.font (8.5f, true).withExtraKerningFactor (0.2f);
    g.setFont (labelFont);
    g.setColour (theme.keyInk);
    // The label width shrinks on a bar narrower than 72.
    const auto helpWidth = juce::jmin (44.0f, bounds.getWidth() - 28.0f);
    g.drawText ("HELP", juce::Rectangle<float> (14.0f, 0.0f, helpWidth, bounds.getHeight()),
                juce::Justification::centredLeft, false);

    const auto model = editor.processor.getSpec().product.model.toUpperCase();
    const auto modelWidth = labelFont.getStringWidthFloat (model);
    g.setColour (theme.inkDim);
    g.drawText (model,
                juce::Rectangle<float> (bounds.getRight() - 14.0f - modelWidth, 0.0f, modelWidth, bounds.getHeight()),
                juce::Justification::centredRight, false);

    const auto textLeft = 14.0f + helpWidth;
    // The help text ends 12 before the model name.
    const auto textRight = bounds.getRight() - 14.0f - modelWidth - 12.0f;
    g.setColour (theme.keyInk.withMultipliedAlpha (0.85f));
    g.setFont (theme.font (10.0f, false));
    // Fitted to one line, and shrunk to 80 % at most before it is cut.
    g.drawFittedText (
        editor.infoText.isNotEmpty() ? editor.infoText : idleHelp,
        juce::Rectangle<float> (textLeft, 0.0f, juce::jmax (0.0f, textRight - textLeft), bounds.getHeight())
            .toNearestInt(),
        juce::Justification::centredLeft, 1, 0.8f);
}

void Editor::Tray::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // Draws one screw head with a tilted slot; every screw uses the same angle.
    auto screw = [&g] (juce::Point<float> centre)
    {
        const auto head = juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFD9DDE1), head.getX() + 3.5f, head.getY() + 3.0f,
                                                 juce::Colour (0xFF3A3D42), head.getRight(), head.getBottom(), true));
        g.fillEllipse (head);
        juce::Path slot;
        slot.addRectangle (juce::Rectangle<float> (7.0f, 1.2f).withCentre (centre));
        g.setColour (juce::Colour (0xFF2A2C2F));
        g.fillPath (slot, juce::AffineTransform::rotation (-0.61f, centre.x, centre.y));
    };

    // An upright tray is a rounded body with a screwed rail at the top and bottom.
    if (vertical)
    {
        juce::ColourGradient body (juce::Colour (0xFF141518), bounds.getX(), 0.0f, juce::Colour (0xFF141518),
                                   bounds.getRight(), 0.0f, false);
        body.addColour (0.12, juce::Colour (0xFF1D1F23));
        body.addColour (0.88, juce::Colour (0xFF1D1F23));
        g.setGradientFill (body);
        g.fillRoundedRectangle (bounds, 8.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (bounds.getX() + 8.0f, bounds.getY() + 1.0f, bounds.getWidth() - 16.0f, 1.0f);
        g.setColour (juce::Colour (0xFF141518));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);
        for (const auto railY : { bounds.getY() + 8.0f, bounds.getBottom() - 34.0f })
        {
            const juce::Rectangle<float> rail (bounds.getX() + 8.0f, railY, bounds.getWidth() - 16.0f, 26.0f);
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF2A2C30), rail.getY(),
                                                               juce::Colour (0xFF1A1B1E), rail.getBottom()));
            g.fillRoundedRectangle (rail, 4.0f);
            g.setColour (juce::Colours::white.withAlpha (0.03f));
            for (auto x = rail.getX(); x < rail.getRight(); x += 3.0f)
                g.fillRect (x, rail.getY(), 1.0f, rail.getHeight());
            g.setColour (juce::Colours::white.withAlpha (0.1f));
            g.fillRect (rail.getX(), rail.getY(), rail.getWidth(), 1.0f);
            screw (rail.getCentre());
        }
        return;
    }

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF26282C), bounds.getY(),
                                                       juce::Colour (0xFF121315), bounds.getBottom()));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.018f));
    for (auto x = bounds.getX(); x < bounds.getRight(); x += 4.0f)
        g.fillRect (x, bounds.getY(), 1.0f, bounds.getHeight());
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.fillRect (bounds.getX() + 3.0f, bounds.getY(), bounds.getWidth() - 6.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    // Lines mark the inner edge of each rack ear, earWidth in from each side.
    g.fillRect (bounds.getX() + earWidth, bounds.getY(), 1.0f, bounds.getHeight());
    g.fillRect (bounds.getRight() - earWidth, bounds.getY(), 1.0f, bounds.getHeight());
    // Each ear gets two mounting slots, 22 from the top and 22 from the bottom.
    for (const auto x : { bounds.getX() + earWidth / 2.0f, bounds.getRight() - earWidth / 2.0f })
        for (const auto y : { bounds.getY() + 22.0f, bounds.getBottom() - 22.0f })
        {
            const auto slot = juce::Rectangle<float> (20.0f, 10.0f).withCentre ({ x, y });
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF26282C), slot.getY(),
                                                               juce::Colour (0xFF121315), slot.getBottom()));
            g.fillRoundedRectangle (slot, 5.0f);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.fillRect (slot.getX() + 4.0f, slot.getY(), slot.getWidth() - 8.0f, 1.0f);
        }
}

} // namespace kelderwick::hw
