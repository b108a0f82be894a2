/*
 * Builds and drives one display unit: a row of measurement displays under a header with a caption
 * and clickable trace keys, and below it an "advanced" strip of controls for every processor
 * parameter the face layout leaves unbound. The constructor creates displays from the requested
 * kinds, wires their view-property and parameter lookups to the processor, creates only the sine,
 * curve and per-part response probes that those displays need, and builds the strip controls. Each
 * feed tick compares parameter values, tells displays when settings moved, then calls updateCurve.
 * updateCurve turns the parameter snapshot into a key, re-requests a probe only when that key
 * changed, and hands finished results to the displays. Static art is painted once into a cached
 * background layer, which backgroundChanged invalidates together with each display's own static
 * layer.
 */
#include "HwDisplayUnit.h"

#include <client/hw/processor/HwProcessor.h>

#include <cmath>
#include <set>

namespace kelderwick::hw
{

namespace
{
    // Parameters without an ID yield an empty string, so they never match a non-empty ID in the
    // lookups below.
    juce::String idOf (const juce::AudioProcessorParameter* parameter)
    {
        if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            return withId->getParameterID();
        return {};
    }

    // Linear search over every processor parameter that returns the first one with this ID. The
    // result is null when nothing matches or when the match is not a ranged parameter. An empty id
    // matches the first parameter that has no ID.
    juce::RangedAudioParameter* findParameter (const Processor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (idOf (parameter) == id)
                return dynamic_cast<juce::RangedAudioParameter*> (parameter);
        return nullptr;
    }

    // Bold theme font with extra letter spacing, shared by the trace keys, the caption and the
    // strip labels.
    juce::Font headerFont (const Theme& theme, float height, float kerning)
    {
        return theme.font (height, true).withExtraKerningFactor (kerning);
    }
} // namespace

// Returns, in the processor's parameter order, the IDs that no layout control binds. A control
// param starting with "view:" names a view property, not a parameter, so it does not count as
// bound. Parameters without an ID are never listed.
juce::StringArray paramsOffPanel (const Processor& processor, const FaceLayout& layout)
{
    std::set<juce::String> bound;
    for (const auto& control : layout.controls)
        if (control.param.isNotEmpty() && ! control.param.startsWith ("view:"))
            bound.insert (control.param);

    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (const auto id = idOf (parameter); id.isNotEmpty() && bound.count (id) == 0)
            ids.add (id);
    return ids;
}

// Replaces each {...} placeholder in a line. "{id}" becomes the parameter's current value text.
// "{id|a|b|c}" picks an option from the normalised value: n = 4, index = round(value * 2) clamped
// to 0..2, so a value of 0.3 gives round(0.6) = 1 and "b". A placeholder for an unknown ID is
// dropped, and a '{' with no later '}' leaves the rest of the line unchanged.
juce::String expandModeLine (const Processor& processor, const juce::String& line)
{
    juce::String out;
    int position = 0;
    while (position < line.length())
    {
        const auto open = line.indexOfChar (position, '{');
        // The closing brace is searched from the opening one, so a '}' before the '{' is copied as
        // plain text.
        const auto close = open < 0 ? -1 : line.indexOfChar (open, '}');
        if (open < 0 || close < 0)
        {
            out << line.substring (position);
            break;
        }
        out << line.substring (position, open);

        const auto tokens = juce::StringArray::fromTokens (line.substring (open + 1, close), "|", "");
        if (auto* parameter = findParameter (processor, tokens[0].trim()))
        {
            if (tokens.size() == 1)
                out << parameter->getCurrentValueAsText();
            else
            {
                const auto n = tokens.size();
                // Rounding maps the range 0..1 evenly onto the options, and the clamp keeps the
                // index within them whatever getValue returns.
                const auto i = juce::jlimit (0, n - 2, (int) std::nearbyint (parameter->getValue() * (float) (n - 2)));
                out << tokens[i + 1];
            }
        }
        // Scanning resumes after the closing brace, so the next placeholder in the same line is
        // expanded on the next pass.
        position = close + 1;
    }
    return out;
}

DisplayUnit::DisplayUnit (Processor& p, FaceHost& h, const LookAndFeel& lf, const FaceLayout& layout,
                          const std::vector<DisplayKind>& kinds)
    : processor (p), host (h), lookAndFeel (lf), finish (lf.theme.panel)
{
    const auto& faceSpec = processor.getSpec().face;
    juce::StringArray captions;
    auto anyThd = false;

    // Kinds for which makeDisplay returns null are skipped. The two readout kinds add no caption,
    // so the header names only the graphic displays.
    for (const auto kind : kinds)
    {
        auto display = makeDisplay (kind, lookAndFeel, faceSpec);
        if (display == nullptr)
            continue;
        if (kind != DisplayKind::readouts && kind != DisplayKind::paramReadouts)
            captions.add (display->title.toUpperCase());

        // The displays live in this unit's displays vector, so these callbacks never run after the
        // unit that they capture is gone.
        display->getView = [this] (const juce::String& key, const juce::var& fallback)
        { return processor.getViewProperty (key, fallback); };
        display->setView = [this] (const juce::String& key, const juce::var& value)
        { processor.setViewProperty (key, value); };
        display->findParam = [this] (const juce::String& id) { return findParameter (processor, id); };

        if (auto* history = dynamic_cast<GrHistoryDisplay*> (display.get()))
        {
            // A positive grRangeDb from the spec also sets the history's starting range. A value
            // of zero or less leaves the display's own default range.
            history->fixedRange = faceSpec.grRangeDb;
            if (faceSpec.grRangeDb > 0.0f)
                history->range = faceSpec.grRangeDb;
        }
        else if (auto* readouts = dynamic_cast<ReadoutsDisplay*> (display.get()))
        {
            if (faceSpec.modeLine.isNotEmpty())
                readouts->modeLine = [this, line = faceSpec.modeLine] { return expandModeLine (processor, line); };
            for (const auto& [label, text] : faceSpec.readoutRows)
            {
                // Records whether any row uses {@thd}. That alone makes the unit create a sine
                // probe further down, even when no sine display exists.
                anyThd = anyThd || text.contains ("{@thd}");
                readouts->lines.push_back ({ label, [this, text = text] {
                                                // {@thd} is swapped for the latest THD text first,
                                                // so the text then goes through the usual
                                                // placeholder expansion.
                                                return expandModeLine (processor, text.replace ("{@thd}", thdText()));
                                            } });
            }
        }
        else if (auto* paramReadouts = dynamic_cast<ParamReadoutsDisplay*> (display.get()))
        {
            if (faceSpec.modeLine.isNotEmpty())
                paramReadouts->modeLine = [this, line = faceSpec.modeLine] { return expandModeLine (processor, line); };
        }
        else if (auto* eq = dynamic_cast<EqCurveDisplay*> (display.get()))
        {
            // The EQ display gets the band list, the same parameter lookup as every display, and
            // the spec's dB range.
            eq->setBands (faceSpec.eqBands, display->findParam, faceSpec.eqRangeDb);
        }

        // A display that keeps a static layer is opaque. It draws the unit's background behind
        // itself, with the origin shifted by its own position so the art lines up with the unit's.
        if (display->keepsStaticLayer())
        {
            display->paintBackdrop = [this, d = display.get()] (juce::Graphics& g)
            {
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (-d->getPosition());
                paintBackground (g);
            };
            display->setOpaque (true);
        }
        addAndMakeVisible (*display);
        displays.push_back (std::move (display));
    }

    // Default trace keys follow the display kinds. If both a gain-reduction history and a waveform
    // are present, the gain-reduction set wins.
    const auto hasKind = [&] (DisplayKind k) { return std::find (kinds.begin(), kinds.end(), k) != kinds.end(); };
    if (hasKind (DisplayKind::grHistory))
        traceKeys = { { "INPUT", "traceIn", {} }, { "OUTPUT", "traceOut", {} }, { "GR", "traceGr", {} } };
    else if (hasKind (DisplayKind::waveform) || hasKind (DisplayKind::harmonicBars))
        traceKeys = { { "INPUT", "traceIn", {} }, { "OUTPUT", "traceOut", {} }, { "HARMONICS", "traceHarm", {} } };

    // If several displays share a kind, the last transfer and the last EQ display are kept, while
    // every sine display is collected.
    for (const auto& display : displays)
    {
        if (auto* t = dynamic_cast<TransferDisplay*> (display.get()))
            transfer = t;
        if (auto* sine = dynamic_cast<SineCaptureDisplay*> (display.get()))
            sineDisplays.push_back (sine);
        if (auto* eq = dynamic_cast<EqCurveDisplay*> (display.get()))
            eqCurve = eq;
    }

    // Settle time falls back to 0.3 s when the spec gives no positive value.
    const auto settleSeconds = faceSpec.responseSeconds > 0.0f ? (double) faceSpec.responseSeconds : 0.3;
    // Captures by reference, so it may only be called inside this constructor.
    auto responseProbe = [&]
    {
        auto probe = std::make_unique<ResponseProbe> (processor.getSpec());
        probe->settleSeconds = settleSeconds;
        return probe;
    };

    if (! sineDisplays.empty() || anyThd)
        sineProbe = std::make_unique<SineProbe> (processor.getSpec());
    // A transfer display takes the single curve probe ahead of an EQ display. An EQ display also
    // replaces both the trace keys and the caption.
    if (transfer != nullptr)
        curveProbe = std::make_unique<TransferProbe> (processor.getSpec());
    else if (eqCurve != nullptr)
    {
        curveProbe = responseProbe();
        traceKeys = { { "PRE", "tracePre", {} }, { "POST", "tracePost", {} }, { "CURVE", "traceCurve", {} } };
        captions = juce::StringArray ("RESPONSE", "SPECTRUM");
    }

    // The whole unit, then the unit with each response part's parameters at zero.
    for (const auto& display : displays)
        if (auto* process = dynamic_cast<ProcessCurveDisplay*> (display.get()))
        {
            // Makes one probe per response part plus one more, so two parts give three probes. The
            // clear means that with several process-curve displays only the last one is fed.
            processCurve = process;
            responseProbes.clear();
            for (size_t i = 0; i <= faceSpec.responseParts.size(); ++i)
                responseProbes.push_back (responseProbe());
        }

    // Keys that a display reports are appended after the defaults, unless a key with the same name
    // is already listed.
    for (const auto& display : displays)
        for (const auto& labelAndKey : display->traceKeys())
            if (std::none_of (traceKeys.begin(), traceKeys.end(), [&] (const TraceKey& t) { return t.key == labelAndKey.second; }))
                traceKeys.push_back ({ labelAndKey.first, labelAndKey.second, {} });

    caption = captions.joinIntoString (juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));

    // Adds one advanced control per parameter that the face layout leaves unbound.
    for (const auto& id : paramsOffPanel (processor, layout))
    {
        const auto paramSpec = processor.paramSpec (id);
        ControlSpec spec;
        spec.id = "advanced." + id;
        spec.param = id;
        // The label is the spec's short label, else its name, else the raw ID, all upper-cased.
        spec.label = paramSpec
                         ? (paramSpec->shortLabel.isNotEmpty() ? paramSpec->shortLabel : paramSpec->name).toUpperCase()
                         : id.toUpperCase();
        const auto isChoice = paramSpec && paramSpec->kind == ParamSpec::choice;
        const auto isSwitch = paramSpec && paramSpec->kind == ParamSpec::toggle;
        // Choices and toggles become levers of radius 12, everything else knobs of radius 15, each
        // swinging from -135 to 135 degrees.
        spec.kind = (isChoice || isSwitch) ? ControlSpec::Kind::lever : ControlSpec::Kind::knob;
        const auto r = spec.kind == ControlSpec::Kind::knob ? 15.0f : 12.0f;
        spec.centre = { r, r };
        spec.radius = r;
        spec.angleMin = -135.0f;
        spec.angleMax = 135.0f;
        if (isChoice)
            spec.labels = paramSpec->choices;

        auto control = std::make_unique<FaceControl> (processor, host, lookAndFeel, spec, false, nullptr);
        control->onDisplay = true;
        control->scale = 1.0f;
        if (isChoice)
            control->style = FaceControl::Style::segments;
        else if (isSwitch)
        {
            control->style = FaceControl::Style::key;
            control->caption = paramSpec->onText.isNotEmpty() ? paramSpec->onText : "ON";
        }
        // Black ink on a finish brighter than 0.45, white otherwise. setFinish recomputes this ink
        // when the finish changes.
        control->ink = finish.getPerceivedBrightness() > 0.45f ? juce::Colours::black : juce::Colours::white;
        addAndMakeVisible (*control);
        advanced.push_back (std::move (control));
        // groups runs parallel to advanced, one entry per control, empty when there is no spec.
        // Layout and painting compare neighbouring entries to place gaps and dividers.
        groups.add (paramSpec ? paramSpec->group : juce::String());
    }

    // Reserving room for every parameter lets the per-tick refill of both vectors reuse their
    // storage.
    requestValues.reserve ((size_t) processor.getParameters().size());
    tickValues.reserve ((size_t) processor.getParameters().size());
}

// Releases the probes explicitly, in this order, before the remaining members are destroyed.
DisplayUnit::~DisplayUnit()
{
    responseProbes.clear();
    sineProbe.reset();
    curveProbe.reset();
}

// Header height, plus the screen when there are displays, plus the strip when there are advanced
// controls. Returns zero when the unit has neither.
float DisplayUnit::preferredHeight() const
{
    if (displays.empty() && advanced.empty())
        return 0.0f;
    const auto& theme = lookAndFeel.theme;
    return theme.unitHeader + (displays.empty() ? 0.0f : theme.displayHeight) +
           (advanced.empty() ? 0.0f : theme.advancedHeight);
}

// Unboxed, the screen sits between the ears with 14 px margins, directly under the header,
// displayHeight tall. Boxed, it is inset 30 px at the sides and starts at 40. Its height is what
// remains after the top, a 30 px bottom margin and the strip, so h = 300 with a 60 px strip gives
// 170. The height is clamped at 0 and is 0 without displays.
juce::Rectangle<float> DisplayUnit::screenArea() const
{
    const auto& theme = lookAndFeel.theme;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto e = theme.earWidth, u = theme.unitHeader;
    const auto s = displays.empty() ? 0.0f : theme.displayHeight;
    const auto a = advanced.empty() ? 0.0f : theme.advancedHeight;
    if (boxed)
        return { 30.0f, 40.0f, w - 60.0f, displays.empty() ? 0.0f : juce::jmax (h - 40.0f - 30.0f - a, 0.0f) };
    return { e + 14.0f, u, w - 2.0f * (e + 14.0f), s };
}

// The strip sits directly under the screen at the same x and width. Its height is 0 without
// advanced controls.
juce::Rectangle<float> DisplayUnit::stripArea() const
{
    const auto a = advanced.empty() ? 0.0f : lookAndFeel.theme.advancedHeight;
    const auto screen = screenArea();
    return { screen.getX(), screen.getBottom(), screen.getWidth(), a };
}

// Does nothing when the mode is unchanged. Otherwise the cached art is invalidated and the layout
// redone, because both depend on boxed.
void DisplayUnit::setBoxed (bool shouldBeBoxed)
{
    if (boxed == shouldBeBoxed)
        return;
    boxed = shouldBeBoxed;
    backgroundChanged();
    resized();
    repaint();
}

void DisplayUnit::backgroundChanged()
{
    background.invalidate();
    for (const auto& display : displays)
        display->staticChanged();
}

// Lays out the displays across the screen, then the trace keys in the header, then the advanced
// controls in the strip.
void DisplayUnit::resized()
{
    backgroundChanged();
    const auto& theme = lookAndFeel.theme;
    const auto screen = screenArea();
    auto row = screen.reduced (14.0f, 8.0f);
    row.setWidth (juce::jmax (0.0f, row.getWidth()));
    row.setHeight (juce::jmax (0.0f, row.getHeight()));

    // Displays that report a positive preferred width get exactly that width. The rest share what
    // is left equally.
    auto fixed = 0.0f;
    int flexible = 0;
    for (const auto& display : displays)
    {
        const auto preferred = display->preferredWidth();
        if (preferred > 0.0f)
            fixed += preferred;
        else
            ++flexible;
    }
    const auto count = (float) displays.size();
    // Gaps between displays are 22 px wide. For example, a 600 px row with one 200 px display and
    // two flexible ones gives each flexible display (600 - 200 - 44) / 2 = 178 px.
    const auto flexibleWidth =
        flexible > 0 ? (row.getWidth() - fixed - 22.0f * (count - 1.0f)) / (float) flexible : 0.0f;

    dividers.clear();
    auto x = row.getX();
    for (size_t i = 0; i < displays.size(); ++i)
    {
        auto& display = *displays[i];
        const auto preferred = display.preferredWidth();
        const auto left = row.getRight() - x;
        // Each width is capped at the space still left, so if the fixed widths overflow, later
        // displays shrink to zero rather than spilling past the row.
        const auto width = juce::jmax (0.0f, juce::jmin (preferred > 0.0f ? preferred : flexibleWidth, left));
        display.setBounds (juce::Rectangle<float> (x, row.getY(), width, row.getHeight()).toNearestInt());
        x += width;
        if (i + 1 < displays.size())
        {
            // Each divider sits in the middle of the 22 px gap. paintBackground draws it as a
            // faint line.
            dividers.push_back (x + 11.0f);
            x += juce::jmin (22.0f, row.getRight() - x);
        }
    }

    // Keys are laid out from the right edge leftward. Each key is its label width plus 22 px for
    // the dot and padding, with 10 px between keys.
    const auto keyFont = headerFont (theme, 8.5f, 0.2f);
    auto right = boxed ? (float) getWidth() - 30.0f : (float) getWidth() - theme.earWidth - 18.0f;
    const auto keyY = boxed ? 16.0f : (theme.unitHeader - 18.0f) / 2.0f;
    for (auto key = traceKeys.rbegin(); key != traceKeys.rend(); ++key)
    {
        const auto width = keyFont.getStringWidthFloat (key->label.toUpperCase()) + 22.0f;
        key->bounds = { right - width, keyY, width, 18.0f };
        right = key->bounds.getX() - 10.0f;
    }

    if (! advanced.empty())
    {
        const auto strip = stripArea();
        // 120 px is held back for the right-hand "ADVANCED" label, and slots are capped at 112 px.
        // For example, four controls in an 800 px strip give min(680 / 4, 112) = 112.
        const auto slot = juce::jmin ((strip.getWidth() - 120.0f) / (float) advanced.size(), 112.0f);
        int groupChanges = 0;
        for (size_t i = 0; i < advanced.size(); ++i)
        {
            if (i > 0 && groups[(int) i] != groups[(int) i - 1])
                ++groupChanges;
            auto& control = *advanced[i];
            // Each change of group shifts this control and all later ones a further 18 px right,
            // which leaves room for the group divider.
            const auto cx = strip.getX() + 8.0f + slot * ((float) i + 0.5f) + 18.0f * (float) groupChanges;
            juce::Rectangle<float> bounds;
            if (control.style == FaceControl::Style::segments)
            {
                // A segment bar is 24 px per option, counting at least two options, and never
                // wider than the slot minus 8.
                const auto segments = juce::jmax (control.spec.labels.size(), 2);
                bounds = { juce::jmin ((float) segments * 24.0f, slot - 8.0f), 18.0f };
                bounds.setCentre (cx, strip.getY() + 27.0f + 9.0f);
            }
            else if (control.style == FaceControl::Style::key)
            {
                bounds = { juce::jmin (52.0f, slot - 8.0f), 18.0f };
                bounds.setCentre (cx, strip.getY() + 27.0f + 9.0f);
            }
            else
            {
                const auto d = 2.0f * control.spec.radius;
                bounds = juce::Rectangle<float> (d, d).withCentre ({ cx, strip.getY() + 30.0f });
            }
            control.setBounds (bounds.toNearestInt());
        }
    }
}

// Fills values with every parameter's normalised value. It also returns a text key of those values
// to 6 decimals, then "B" or "-" for bypass, then the sample rate. Equal settings therefore always
// give equal keys.
juce::String DisplayUnit::requestKey (std::vector<float>& values, bool& bypassed, double sampleRate) const
{
    values.clear();
    juce::String key;
    key.preallocateBytes (256);
    for (auto* parameter : processor.getParameters())
    {
        values.push_back (parameter->getValue());
        key << juce::String (parameter->getValue(), 6) << ",";
    }
    auto* bypass = processor.getBypassParameter();
    // Bypass counts as on from a normalised value of 0.5, and as off when the processor has no
    // bypass parameter.
    bypassed = bypass != nullptr && bypass->getValue() >= 0.5f;
    key << (bypassed ? "B" : "-") << juce::String (sampleRate);
    return key;
}

// Returns at once when no probe or process curve exists.
void DisplayUnit::updateCurve (double sampleRate)
{
    if (sineProbe == nullptr && curveProbe == nullptr && processCurve == nullptr)
        return;

    // The key text is only rebuilt when a value moved, so a steady tick allocates nothing.
    auto bypassed = false;
    tickValues.clear();
    for (auto* parameter : processor.getParameters())
        tickValues.push_back (parameter->getValue());
    auto* bypass = processor.getBypassParameter();
    bypassed = bypass != nullptr && bypass->getValue() >= 0.5f;
    // The key is also built on the first call, when currentKey is still empty.
    if (tickValues != requestValues || sampleRate != requestRate || bypassed != requestBypassed || currentKey.isEmpty())
    {
        currentKey = requestKey (requestValues, requestBypassed, sampleRate);
        requestRate = sampleRate;
    }

    if (sineProbe != nullptr)
    {
        // A new request goes out only when the key differs from the last one sent, but finished
        // captures are collected on every call.
        if (currentKey != lastSineKey)
        {
            lastSineKey = currentKey;
            sineProbe->request (requestValues, sampleRate, requestBypassed);
        }
        takeCapture();
    }

    // Response probes are serviced before the single curve probe, and with the same snapshot and
    // key.
    updateCurves (requestValues, currentKey, sampleRate, requestBypassed);
    if (curveProbe != nullptr)
    {
        if (currentKey != lastCurveKey)
        {
            lastCurveKey = currentKey;
            curveProbe->request (requestValues, sampleRate, requestBypassed);
        }
        Curve fresh;
        if (curveProbe->take (fresh))
            takeCurve (std::move (fresh));
    }
}

// Copies the newest capture into every sine display and repaints them. The unit itself also
// repaints, because readout rows can show THD from this capture.
void DisplayUnit::takeCapture()
{
    SineCapture fresh;
    if (! sineProbe->take (fresh))
        return;
    capture = std::move (fresh);
    for (auto* display : sineDisplays)
    {
        display->capture = capture;
        display->repaint();
    }
    repaint();
}

void DisplayUnit::updateCurves (const std::vector<float>& values, const juce::String& key, double sampleRate,
                                bool bypassed)
{
    if (processCurve == nullptr)
        return;

    // Requests go out only for a new key. Each probe gets its own copy of the values, built in the
    // reused partValues buffer.
    if (key != lastResponseKey)
    {
        lastResponseKey = key;
        const auto& parts = processor.getSpec().face.responseParts;
        const auto& parameters = processor.getParameters();
        for (size_t c = 0; c < responseProbes.size(); ++c)
        {
            partValues = values;
            // Probe c from 1 up zeroes the parameters named by part c - 1. The loop is bounded by
            // both the parameter count and the value count, so neither index can run past its end.
            if (c >= 1)
                for (int i = 0; i < parameters.size() && i < (int) partValues.size(); ++i)
                    if (parts[c - 1].zeroedParams.contains (idOf (parameters[i])))
                        partValues[(size_t) i] = 0.0f;
            responseProbes[c]->request (partValues, sampleRate, bypassed);
        }
    }

    // Results are collected on every call whether or not the key changed. Probe index j becomes
    // the curve slot on the process-curve display.
    for (size_t j = 0; j < responseProbes.size(); ++j)
    {
        Curve fresh;
        if (responseProbes[j]->take (fresh))
            processCurve->setCurve ((int) j, std::move (fresh));
    }
}

// True while any response probe is still measuring.
bool DisplayUnit::responsesPending() const
{
    return std::any_of (responseProbes.begin(), responseProbes.end(), [] (const auto& p) { return p->isMeasuring(); });
}

// A transfer display takes the curve ahead of an EQ display, and its static layer is reset because
// the curve is drawn into it.
void DisplayUnit::takeCurve (Curve curve)
{
    if (transfer != nullptr)
    {
        transfer->curve = std::move (curve);
        transfer->staticChanged();
        transfer->repaint();
    }
    else if (eqCurve != nullptr)
    {
        eqCurve->curve = std::move (curve);
        eqCurve->repaint();
    }
}

bool DisplayUnit::hasCurve() const
{
    if (transfer != nullptr)
        return ! transfer->curve.empty();
    return eqCurve != nullptr && ! eqCurve->curve.empty();
}

// Blocks the calling thread, polling every 20 ms, until each probe present has a result. One
// deadline covers all the stages. Without a processor sample rate, 44100 is used. Returns false on
// timeout, or when the process curve still has no curves.
bool DisplayUnit::waitForCurve (int timeoutMs)
{
    const auto sampleRate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    auto waiting = [&] { return juce::Time::getMillisecondCounterHiRes() < deadline; };

    if (processCurve != nullptr)
    {
        for (;;)
        {
            updateCurve (sampleRate);
            if ((! responsesPending() && processCurve->hasCurves()) || ! waiting())
                break;
            juce::Thread::sleep (20);
        }
        // One more pass after the loop picks up results that finished during the last sleep.
        updateCurve (sampleRate);
        if (! processCurve->hasCurves())
            return false;
    }

    updateCurve (sampleRate);
    if (sineProbe != nullptr)
    {
        // A sine result counts only once the capture has output samples, so an idle probe with no
        // capture keeps the wait going.
        while (sineProbe->isMeasuring() || capture.output.empty())
        {
            if (! waiting())
                return false;
            juce::Thread::sleep (20);
            updateCurve (sampleRate);
        }
    }
    if (curveProbe != nullptr)
    {
        while (curveProbe->isMeasuring() || ! hasCurve())
        {
            if (! waiting())
                return false;
            juce::Thread::sleep (20);
            updateCurve (sampleRate);
        }
    }
    return true;
}

void DisplayUnit::feed (const UiFeed& uiFeed)
{
    // Settings are compared value by value, so a steady tick allocates nothing.
    bool moved = false;
    const auto& parameters = processor.getParameters();
    // New slots start at -1, outside the normalised 0..1 range, so the first tick always counts as
    // moved and displays get settingsMoved.
    settingValues.resize ((size_t) parameters.size(), -1.0f);
    for (int i = 0; i < parameters.size(); ++i)
        if (const auto v = parameters[i]->getValue(); v != settingValues[(size_t) i])
        {
            settingValues[(size_t) i] = v;
            moved = true;
        }
    if (moved)
        for (const auto& display : displays)
            display->settingsMoved();

    updateCurve (uiFeed.sampleRate);
    for (const auto& display : displays)
        display->feed (uiFeed);
    // Only the strip is repainted, because the value chips painted there are the only part of the
    // unit drawn from parameter text.
    if (moved && ! advanced.empty())
        repaint (stripArea().getSmallestIntegerContainer());
}

bool DisplayUnit::wantsSamples() const
{
    return std::any_of (displays.begin(), displays.end(), [] (const auto& d) { return d->wantsSamples(); });
}

// A trace missing from the view properties counts as on, so the first click turns it off.
void DisplayUnit::toggleTrace (const juce::String& key)
{
    processor.setViewProperty (key, ! (bool) processor.getViewProperty (key, true));
    repaint();
}

// Mutes the colour toward its luminance, using Rec. 709 weights and keeping 35% of each channel's
// difference. Pure red gives l = 0.2126 and a finish of (0.488, 0.138, 0.138). Control ink is
// chosen from the brightness of the unmuted colour.
void DisplayUnit::setFinish (juce::Colour colour)
{
    const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    const auto l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    auto muted = [l] (float channel) { return juce::jlimit (0.0f, 1.0f, l + 0.35f * (channel - l)); };
    finish = juce::Colour::fromFloatRGBA (muted (r), muted (g), muted (b), 1.0f);
    const auto controlInk = colour.getPerceivedBrightness() > 0.45f ? juce::Colours::black : juce::Colours::white;
    for (const auto& control : advanced)
    {
        control->ink = controlInk;
        control->repaint();
    }
    backgroundChanged();
    repaint();
}

// Shows a placeholder until a capture exists. After that, two decimals below 10% and one from 10%
// up, so 3.456 gives "3.46 %" and 12.34 gives "12.3 %".
juce::String DisplayUnit::thdText() const
{
    if (capture.output.empty())
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"));
    return juce::String (capture.thdPercent, capture.thdPercent < 10.0f ? 2 : 1) + " %";
}

// Dark text on a finish brighter than 0.45, light otherwise, both at 82% alpha.
juce::Colour DisplayUnit::captionColour() const
{
    return juce::Colour (finish.getPerceivedBrightness() > 0.45f ? 0xFF1F2124 : 0xFFE4E7EA).withAlpha (0.82f);
}

// Every key under the pointer toggles, so a click on overlapping keys flips each of them.
void DisplayUnit::mouseDown (const juce::MouseEvent& event)
{
    for (const auto& key : traceKeys)
        if (key.bounds.contains (event.position))
            toggleTrace (key.key);
}

void DisplayUnit::mouseMove (const juce::MouseEvent& event)
{
    const auto overKey = std::any_of (traceKeys.begin(), traceKeys.end(),
                                      [&] (const TraceKey& k) { return k.bounds.contains (event.position); });
    setMouseCursor (overKey ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

// Background art comes from the cache. Trace keys and value chips are drawn fresh each time,
// because they change with view properties and parameter values.
void DisplayUnit::paint (juce::Graphics& g)
{
    background.draw (g, *this, [this] (juce::Graphics& layer) { paintBackground (layer); });

    const auto& theme = lookAndFeel.theme;
    const auto ink = captionColour();
    for (const auto& key : traceKeys)
    {
        const juce::Point<float> dot { key.bounds.getX() + 7.0f, key.bounds.getCentreY() };
        // A trace counts as on unless its view property says otherwise, which matches
        // toggleTrace's default.
        const auto on = (bool) processor.getViewProperty (key.key, true);
        if (on)
        {
            g.setColour (theme.accent.withAlpha (0.35f));
            g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (dot));
        }
        g.setColour (on ? theme.accent : juce::Colour (0xFF3A3E44));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (dot));
        g.setColour (ink);
        g.setFont (headerFont (theme, 8.5f, 0.2f));
        g.drawText (key.label.toUpperCase(), key.bounds.withTrimmedLeft (15.0f), juce::Justification::centredLeft,
                    false);
    }

    // The advanced controls' values, in chips under the knobs.
    for (const auto& control : advanced)
    {
        // Only controls with the face style and a bound parameter get a value chip.
        if (control->style != FaceControl::Style::face || control->parameter == nullptr)
            continue;
        const auto box = control->getBounds().toFloat();
        const auto text = control->parameter->getCurrentValueAsText();
        const auto chipFont = theme.font (8.4f, true);
        const auto chip = juce::Rectangle<float> (chipFont.getStringWidthFloat (text) + 12.0f, 13.0f)
                              .withCentre ({ box.getCentreX(), box.getBottom() + 9.0f });
        g.setColour (juce::Colour (0xFF07080A));
        g.fillRoundedRectangle (chip, 3.0f);
        g.setColour (theme.accent);
        g.setFont (chipFont);
        g.drawText (text, chip, juce::Justification::centred, false);
    }
}

// Paints everything static. It runs into the cached layer and, through their paintBackdrop hooks,
// behind displays that keep a static layer.
void DisplayUnit::paintBackground (juce::Graphics& g)
{
    // An optional hook on the unit itself, drawn first when set.
    if (paintBackdrop)
        paintBackdrop (g);
    const auto& theme = lookAndFeel.theme;
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto e = theme.earWidth;
    const auto bright = finish.getPerceivedBrightness() > 0.45f;

    g.setGradientFill (
        juce::ColourGradient::vertical (finish.brighter (bright ? 0.1f : 0.035f), 0.0f, finish.darker (0.16f), h));
    g.fillRoundedRectangle (bounds, 3.0f);
    // The fixed seed gives the same grain on every redraw, so cached and live paints match.
    juce::Random grain (47);
    for (int y = 0; y < getHeight(); y += 2)
    {
        g.setColour ((grain.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (0.02f));
        g.fillRect (0.0f, (float) y, w, 1.0f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);

    // Boxed mode draws four screw heads at the corners. Unboxed mode draws ear seams and two slots
    // in each ear.
    if (boxed)
    {
        for (const auto& centre : { juce::Point<float> (15.0f, 15.0f),
                                    { w - 15.0f, 15.0f },
                                    { 15.0f, h - 15.0f },
                                    { w - 15.0f, h - 15.0f } })
        {
            const auto head = juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFD9DDE1), head.getX() + 3.5f, head.getY() + 3.0f,
                                                     juce::Colour (0xFF3A3D42), head.getX() + 10.0f,
                                                     head.getY() + 10.0f, true));
            g.fillEllipse (head);
            g.setColour (juce::Colour (0xFF2A2C2F));
            juce::Path slot;
            slot.addRectangle (juce::Rectangle<float> (7.0f, 1.2f).withCentre (centre));
            g.fillPath (slot, juce::AffineTransform::rotation (-0.61f, centre.x, centre.y));
        }
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillRect (e, 2.0f, 1.0f, h - 4.0f);
        g.fillRect (w - e, 2.0f, 1.0f, h - 4.0f);
        g.setColour (theme.window);
        for (const auto x : { e / 2.0f, w - e / 2.0f })
            for (const auto fy : { 0.18f, 0.82f })
                g.fillRoundedRectangle (juce::Rectangle<float> (20.0f, 10.0f).withCentre ({ x, fy * h }), 5.0f);
    }

    const auto ink = captionColour();
    g.setColour (ink);
    g.setFont (headerFont (theme, 10.0f, 0.22f));
    const auto captionBox = boxed ? juce::Rectangle<float> (32.0f, 16.0f, 0.6f * w, 18.0f)
                                  : juce::Rectangle<float> (e + 18.0f, 0.0f, 0.6f * w, theme.unitHeader);
    g.drawText (caption, captionBox, juce::Justification::centredLeft, true);

    // Trimming the bottom by 6 px leaves a margin between the glass and the strip.
    const auto screen = screenArea().withTrimmedBottom (6.0f);
    if (screen.getWidth() > 0.0f && screen.getHeight() > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (screen.expanded (1.5f), 10.0f, 1.0f);
        g.setGradientFill (juce::ColourGradient (theme.displayGlass, screen.getCentreX(), screen.getY(),
                                                 theme.displayBezel, screen.getCentreX(),
                                                 screen.getY() + screen.getHeight() + 60.0f, true));
        g.fillRoundedRectangle (screen, 9.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (screen, 9.0f, 1.5f);
        {
            juce::Graphics::ScopedSaveState state (g);
            juce::Path clip;
            clip.addRoundedRectangle (screen, 9.0f);
            g.reduceClipRegion (clip);
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.55f), screen.getY(),
                                                               juce::Colours::transparentBlack, screen.getY() + 14.0f));
            g.fillRect (screen.withHeight (14.0f));
            juce::Path glare;
            glare.addTriangle (screen.getTopLeft(), { screen.getX() + 0.35f * screen.getWidth(), screen.getY() },
                               { screen.getX(), screen.getY() + 0.6f * screen.getHeight() });
            g.setColour (juce::Colours::white.withAlpha (0.03f));
            g.fillPath (glare);
        }
        // The x positions come from resized. Each line fades in toward the middle of the screen
        // and out again.
        for (const auto x : dividers)
        {
            const auto top = screen.getY() + 8.0f, bottom = screen.getBottom() - 8.0f;
            juce::ColourGradient fade (juce::Colours::transparentWhite, x, top, juce::Colours::transparentWhite, x,
                                       bottom, false);
            fade.addColour (0.5, juce::Colours::white.withAlpha (0.09f));
            g.setGradientFill (fade);
            g.fillRect (x, top, 1.0f, bottom - top);
        }
    }

    if (! advanced.empty())
    {
        const auto strip = stripArea();
        g.setColour (ink.withMultipliedAlpha (0.45f));
        g.setFont (headerFont (theme, 7.6f, 0.3f));
        g.drawText ("ADVANCED",
                    juce::Rectangle<float> (strip.getRight() - 116.0f, strip.getY(), 112.0f, strip.getHeight()),
                    juce::Justification::centredRight, false);

        for (size_t i = 0; i < advanced.size(); ++i)
        {
            const auto& control = *advanced[i];
            const auto box = control.getBounds().toFloat();
            const auto knob = control.style == FaceControl::Style::face;
            g.setColour (ink);
            g.setFont (headerFont (theme, 7.6f, 0.16f));
            const auto labelY = knob ? strip.getY() + 9.0f : box.getY() - 8.0f;
            g.drawText (control.spec.label,
                        juce::Rectangle<float> (110.0f, 10.0f).withCentre ({ box.getCentreX(), labelY }),
                        juce::Justification::centred, false);

            if (i > 0 && groups[(int) i] != groups[(int) i - 1])
            {
                g.setColour (ink.withMultipliedAlpha (0.25f));
                g.fillRect (box.getX() - 30.0f, strip.getY() + 12.0f, 1.0f, theme.advancedHeight - 24.0f);
            }
        }
    }
}

// Learn marks are drawn after the children so they sit on top of the advanced controls.
void DisplayUnit::paintOverChildren (juce::Graphics& g)
{
    paintLearnMarks (g, advanced, host, lookAndFeel.theme);
}

} // namespace kelderwick::hw
