/*
 * Drives face controls built by FaceFixture with synthetic mouse and wheel events, then checks the
 * resulting positions, parameter values, undo steps and host gestures. Each test makes a control
 * from a spec in the shipped layout, or from a hand-built spec, sets a starting point with
 * setPosition, feeds events and reads position(), which runs 0..1 over the control's travel.
 * GestureCounter listens to the parameter for gesture and value callbacks, and the fixture's
 * StubHost records learn clicks and menu requests. The meter tests push MeterFrame batches through
 * a UiFeed to step the needle.
 */
#include "FaceTestSupport.h"

#include <gtest/gtest.h>

using namespace kelderwick;
using test::mouseEvent;

namespace
{
// Counts host gesture begin/end on one parameter, as a host's automation recorder would see them.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    // A single callback counts both edges: starting adds to begins, anything else adds to ends.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

// Modifier sets used to build events with Shift held or with the right button.
const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
} // namespace

TEST (FaceControl, SelectorStepsTowardTheClickedHalf)
{
    test::FaceFixture f;
    auto control = f.make (f.spec ("time_constant"));
    // Six positions put the steps 0.2 apart, so index i sits at i / 5.
    ASSERT_EQ (control->numPositions(), 6);
    control->setPosition (0.0f, true);

    // Each case is a click at 20 % or 80 % of the width, half-way down. From 0, a left-half click
    // stays at the bottom (0.0), two right-half clicks go to 0.2 then 0.4, and a left-half click
    // steps back to 0.2.
    const auto w = (float) control->getWidth(), h = (float) control->getHeight();
    struct Case
    {
        float x;
        float expected;
    };
    // From index 0: left half does nothing, right half steps up; then down again from the left.
    for (const auto& c :
         { Case { 0.2f * w, 0.0f }, Case { 0.8f * w, 0.2f }, Case { 0.8f * w, 0.4f }, Case { 0.2f * w, 0.2f } })
    {
        control->mouseDown (mouseEvent (*control, { c.x, h / 2.0f }));
        control->mouseUp (mouseEvent (*control, { c.x, h / 2.0f }));
        EXPECT_NEAR (control->position(), c.expected, 1.0e-6f);
    }
}

// Beside the clicks, the switch turns with a drag (up or right is clockwise, a step per few
// pixels, one undo step) and with the wheel (a step per notch).
TEST (FaceControl, SelectorTurnsWithADragAndTheWheel)
{
    test::FaceFixture f;
    auto control = f.make (f.spec ("time_constant"));
    control->setPosition (0.0f, true);
    const auto centre = control->getLocalBounds().getCentre().toFloat();
    // At the fixture's default scale of 0.5, jmax (2 * 0.5, 0.25) = 1, so a step takes exactly
    // selectorDragPixels. Each drag point is i steps plus one pixel up, so it lands just past the
    // i-th threshold.
    const auto pixelsPerStep = hw::FaceControl::selectorDragPixels * juce::jmax (2.0f * control->scale, 0.25f);
    auto& undo = f.processor->getUndoHistory();
    undo.clear();

    // Pressed on the lever at position 1, dragged up three steps and released: no click step.
    control->mouseDown (mouseEvent (*control, centre));
    for (int i = 1; i <= 3; ++i)
        control->mouseDrag (mouseEvent (*control, centre - juce::Point<float> (0.0f, pixelsPerStep * (float) i + 1.0f),
                                        {}, 1, centre, true));
    control->mouseUp (mouseEvent (*control, centre - juce::Point<float> (0.0f, 3.0f * pixelsPerStep + 1.0f)));
    // Three steps from index 0 reach index 3, i.e. 3 / 5 = 0.6.
    EXPECT_NEAR (control->position(), 0.6f, 1.0e-6f);
    undo.undo();
    EXPECT_NEAR (control->position(), 0.0f, 1.0e-6f) << "the drag was one undo step";

    // A notch down from 4 gives 3; one past the ends stays there.
    control->setPosition (0.6f, true);
    juce::MouseWheelDetails notch {};
    // A deltaY of 50 / 256 is treated as one notch. Here it is negative, so it steps down from 0.6
    // to 0.4.
    notch.deltaY = -50.0f / 256.0f;
    control->mouseWheelMove (mouseEvent (*control, centre), notch);
    EXPECT_NEAR (control->position(), 0.4f, 1.0e-6f);
    notch.deltaY = 50.0f / 256.0f;
    // Five notches up from 0.4 would reach 1.4, but the switch stops at its last position, 1.0.
    for (int i = 0; i < 5; ++i)
        control->mouseWheelMove (mouseEvent (*control, centre), notch);
    EXPECT_NEAR (control->position(), 1.0f, 1.0e-6f);
}

TEST (FaceControl, TwoPositionLeverFlipsWhereverClicked)
{
    test::FaceFixture f;
    auto power = f.make (f.spec ("power"));
    auto& bypass = f.param ("bypass");
    ASSERT_EQ (power->numPositions(), 2);
    ASSERT_LT (bypass.getValue(), 0.5f);
    // Bypass is off, so the inverted lever reads 1.0.
    EXPECT_FLOAT_EQ (power->position(), 1.0f) << "inverted: switched in is up";

    // Clicks at the left edge, the right edge and the centre each flip bypass, so the lever has no
    // left/right halves like the selector.
    for (const auto x : { 1.0f, (float) power->getWidth() - 1.0f, (float) power->getWidth() / 2.0f })
    {
        const auto before = bypass.getValue();
        power->mouseDown (mouseEvent (*power, { x, 10.0f }));
        EXPECT_NE (bypass.getValue() >= 0.5f, before >= 0.5f);
    }
}

TEST (FaceControl, DragWeightFineModeAndOvershoot)
{
    test::FaceFixture f;
    auto knob = f.make (f.spec ("threshold"), 0.5f);
    const juce::Point<float> start { 50.0f, 50.0f };

    struct Case
    {
        const char* what;
        juce::Point<float> to;
        juce::ModifierKeys mods;
        float change;
    };
    // The rates follow from the cases: 125 px up gives 0.5, so a normal drag moves 0.004 per
    // pixel. Shift gives 0.0004, a tenth of that. Four sideways pixels count as one vertical pixel
    // (0.004), and 25 px down gives -0.1.
    const Case cases[] = {
        { "125 px up is half the travel", { 50.0f, -75.0f }, {}, 0.5f },
        { "with Shift a twentieth", { 50.0f, -75.0f }, shift, 0.05f },
        { "4 px sideways count as 1 up", { 54.0f, 50.0f }, {}, 1.0f / 250.0f },
        { "down lowers", { 50.0f, 75.0f }, {}, -0.1f },
    };
    for (const auto& c : cases)
    {
        knob->setPosition (0.3f, true);
        knob->mouseDown (mouseEvent (*knob, start));
        knob->mouseDrag (mouseEvent (*knob, c.to, c.mods, 1, start, true));
        knob->mouseUp (mouseEvent (*knob, c.to));
        EXPECT_NEAR (knob->position(), 0.3f + c.change, 2.0e-3f) << c.what;
    }

    // Overshoot: the end holds until the mouse comes back past where it went beyond.
    knob->setPosition (0.9f, true);
    knob->mouseDown (mouseEvent (*knob, start));
    // From 0.9, a drag to y = -75 is 125 px up, i.e. 0.9 + 0.5 = 1.4, held at 1.0. The value is
    // 0.9 + (50 - y) * 0.004, clamped, so it only leaves the end below y = 25. At y = 40 it is
    // 0.94, and at y = 60 it is 0.86.
    for (const auto& [y, expected] :
         { std::pair { -75.0f, 1.0f }, { 0.0f, 1.0f }, { 25.0f, 1.0f }, { 40.0f, 0.94f }, { 60.0f, 0.86f } })
    {
        knob->mouseDrag (mouseEvent (*knob, { 50.0f, y }, {}, 1, start, true));
        EXPECT_NEAR (knob->position(), expected, 2.0e-3f) << y;
    }
    knob->mouseUp (mouseEvent (*knob, start));

    // Fine moves re-base, so the end is left at once when the direction turns.
    knob->setPosition (0.99f, true);
    knob->mouseDown (mouseEvent (*knob, start));
    // With Shift, 250 px up adds 0.1 to 0.99, held at 1.0. Because the base is reset at the end,
    // the next 25 px down subtracts 25 * 0.0004 = 0.01 straight from 1.0, giving 0.99.
    knob->mouseDrag (mouseEvent (*knob, { 50.0f, -200.0f }, shift, 1, start, true));
    EXPECT_FLOAT_EQ (knob->position(), 1.0f);
    knob->mouseDrag (mouseEvent (*knob, { 50.0f, -175.0f }, shift, 1, start, true));
    EXPECT_NEAR (knob->position(), 0.99f, 2.0e-3f);
    knob->mouseUp (mouseEvent (*knob, start));
}

TEST (FaceControl, OneDragIsOneUndoStepAndOneHostGesture)
{
    test::FaceFixture f;
    auto knob = f.make (f.spec ("input_gain"));
    auto& parameter = *knob->parameter;
    const auto before = parameter.getValue();
    GestureCounter gestures (parameter);
    auto& undo = f.processor->getUndoHistory();
    undo.clear();
    ASSERT_FALSE (undo.canUndo());

    const juce::Point<float> start { 40.0f, 40.0f };
    knob->mouseDown (mouseEvent (*knob, start));
    // Thirteen drag events, from y = 38 down to -34 in steps of 6, all belong to one press. The
    // test expects many value changes but only one begin/end pair and a single undo entry.
    for (int y = 38; y > -40; y -= 6)
        knob->mouseDrag (mouseEvent (*knob, { 40.0f, (float) y }, {}, 1, start, true));
    knob->mouseUp (mouseEvent (*knob, { 40.0f, -40.0f }));

    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_GT (gestures.changes, 5);
    EXPECT_GT (parameter.getValue(), before);

    ASSERT_TRUE (undo.canUndo());
    undo.undo();
    EXPECT_FLOAT_EQ (parameter.getValue(), before);
    EXPECT_FALSE (undo.canUndo()) << "the whole drag was one step";
}

TEST (FaceControl, WheelStepsAndGestureEnd)
{
    test::FaceFixture f;
    auto knob = f.make (f.spec ("threshold"));
    GestureCounter gestures (*knob->parameter);
    juce::MouseWheelDetails wheel {};
    // From the cases below, a deltaY of 0.1 moves 0.012, or 0.002 with Shift. isReversed flips the
    // sign, and a horizontal delta alone moves by minus that amount.
    wheel.deltaY = 0.1f;

    knob->setPosition (0.5f, true);
    knob->mouseWheelMove (mouseEvent (*knob, { 10.0f, 10.0f }), wheel);
    EXPECT_NEAR (knob->position(), 0.512f, 1.0e-4f);
    knob->mouseWheelMove (mouseEvent (*knob, { 10.0f, 10.0f }, shift), wheel);
    EXPECT_NEAR (knob->position(), 0.514f, 1.0e-4f);
    wheel.isReversed = true;
    knob->mouseWheelMove (mouseEvent (*knob, { 10.0f, 10.0f }), wheel);
    EXPECT_NEAR (knob->position(), 0.502f, 1.0e-4f);
    wheel = {};
    wheel.deltaX = 0.1f;
    knob->mouseWheelMove (mouseEvent (*knob, { 10.0f, 10.0f }), wheel);
    EXPECT_NEAR (knob->position(), 0.490f, 1.0e-4f) << "sideways: minus the horizontal delta";

    EXPECT_TRUE (knob->wheelGesture);
    // setPosition's own gesture has already closed, so begins is ends + 1 while the wheel gesture
    // stays open.
    EXPECT_EQ (gestures.begins - 1, 0 + gestures.ends) << "one gesture open";
    // The wheel gesture closes on a timer, so the loop is run to let time pass. It is still open
    // after 400 ms and closed by 900 ms after the last notch.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_TRUE (knob->wheelGesture) << "still open 400 ms after the last notch";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_FALSE (knob->wheelGesture);
    EXPECT_EQ (gestures.begins, 2) << "setPosition's complete gesture plus the wheel's";
    EXPECT_EQ (gestures.ends, 2);
}

TEST (FaceControl, DoubleClickResetsIncludingInverted)
{
    test::FaceFixture f;
    for (const auto invert : { false, true })
    {
        auto spec = f.spec ("input_gain");
        spec.invert = invert;
        auto knob = f.make (spec);
        knob->setPosition (0.1f, true);
        knob->mouseDoubleClick (mouseEvent (*knob, { 10.0f, 10.0f }, {}, 2));
        const auto normalisedDefault = knob->parameter->getDefaultValue();
        // For an inverted knob the drawn position is mirrored, 1 - default, while the parameter
        // itself still returns to its default value.
        EXPECT_NEAR (knob->position(), invert ? 1.0f - normalisedDefault : normalisedDefault, 1.0e-6f);
        EXPECT_NEAR (knob->parameter->getValue(), normalisedDefault, 1.0e-6f);
    }

    // A right double-click, learn mode and other kinds leave the value alone.
    auto knob = f.make (f.spec ("input_gain"));
    knob->setPosition (0.1f, true);
    // A right-button double-click must not reset the value. Neither must a left double-click in
    // learn mode, so the knob stays at 0.1 after both.
    knob->mouseDoubleClick (mouseEvent (*knob, { 10.0f, 10.0f }, rightButton, 2));
    f.host.learnMode = true;
    knob->mouseDoubleClick (mouseEvent (*knob, { 10.0f, 10.0f }, {}, 2));
    EXPECT_NEAR (knob->position(), 0.1f, 1.0e-6f);
}

TEST (FaceControl, LearnModeClicksLearnAndChangeNothing)
{
    test::FaceFixture f;
    auto knob = f.make (f.spec ("threshold"));
    auto power = f.make (f.spec ("power"));
    knob->setPosition (0.3f, true);
    const auto bypassBefore = f.param ("bypass").getValue();
    f.host.learnMode = true;

    knob->mouseDown (mouseEvent (*knob, { 10.0f, 10.0f }));
    knob->mouseDrag (mouseEvent (*knob, { 10.0f, -100.0f }, {}, 1, { 10.0f, 10.0f }, true));
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    knob->mouseWheelMove (mouseEvent (*knob, { 10.0f, 10.0f }), wheel);
    power->mouseDown (mouseEvent (*power, { 10.0f, 10.0f }));

    // Only the two presses are recorded as learn clicks. The drag and the wheel in learn mode add
    // no entries and move nothing.
    EXPECT_EQ (f.host.learnClicks, juce::StringArray ("threshold", "power"));
    EXPECT_NEAR (knob->position(), 0.3f, 1.0e-6f);
    EXPECT_EQ (f.param ("bypass").getValue(), bypassBefore);

    // A right click asks for the learn menu in any mode.
    knob->mouseDown (mouseEvent (*knob, { 10.0f, 10.0f }, rightButton));
    EXPECT_EQ (f.host.menus, juce::StringArray ("threshold"));
}

TEST (FaceControl, MeterRestsAndSwingsWithDampedOvershoot)
{
    test::FaceFixture f;
    auto vu = f.make (f.spec ("vu"));
    // Both the starting needle position and restValue() must equal this value, which is computed
    // from the shipped meter's constants.
    const auto rest = (20.66f + 65.2440331808082f) / 130.88977517049653f;
    EXPECT_NEAR (vu->needlePosition, rest, 1.0e-5f);
    EXPECT_NEAR (vu->restValue(), rest, 1.0e-5f);
    EXPECT_EQ (vu->vuMode(), "gr");

    // A steady reading of -10 dB gain reduction: the needle overshoots by about 1.3 % and settles.
    std::vector<hw::MeterFrame> frames (1);
    frames[0].grDb = -10.0f;
    frames[0].numSamples = 512;
    hw::UiFeed feed;
    feed.frames = frames.data();
    feed.frameCount = 1;
    // Each feed advances the needle by dt, so 90 feeds at 1/30 s simulate three seconds.
    feed.dt = 1.0f / 30.0f;
    const auto target = vu->vuDeflectionTarget (feed);
    EXPECT_NEAR (target, vu->positionForDb (-10.0f), 1.0e-6f);
    auto lowest = vu->needlePosition;
    for (int i = 0; i < 90; ++i)
    {
        vu->feed (feed);
        lowest = juce::jmin (lowest, vu->needlePosition);
    }
    // The needle swings down from rest toward the target. The overshoot is how far it went below
    // the target, as a fraction of the whole swing from rest to target.
    EXPECT_NEAR ((target - lowest) / (rest - target), 0.013f, 0.004f);
    EXPECT_NEAR (vu->needlePosition, target, 1.0e-4f);

    // Bypassed frames carry no reading: back to rest.
    frames[0].bypassed = true;
    for (int i = 0; i < 90; ++i)
        vu->feed (feed);
    EXPECT_NEAR (vu->needlePosition, rest, 1.0e-4f);

    // A long gap counts as 0.25 s.
    frames[0].bypassed = false;
    auto a = f.make (f.spec ("vu")), b = f.make (f.spec ("vu"));
    // A 3 s gap must give exactly the same position and velocity as 0.25 s, so a long stall cannot
    // fling the needle.
    feed.dt = 3.0f;
    a->feed (feed);
    feed.dt = 0.25f;
    b->feed (feed);
    EXPECT_FLOAT_EQ (a->needlePosition, b->needlePosition);
    EXPECT_FLOAT_EQ (a->needleVelocity, b->needleVelocity);
}

TEST (FaceControl, LevelMeterFallsToMinusFortyWithoutSamples)
{
    test::FaceFixture f;
    auto spec = f.spec ("vu");
    spec.source = "out";
    auto vu = f.make (spec);
    // A meter fed from "out" starts at the -40 dB position, and a feed with no frames also targets
    // -40.
    EXPECT_NEAR (vu->needlePosition, vu->positionForDb (-40.0f), 1.0e-6f);

    hw::UiFeed empty;
    EXPECT_NEAR (vu->vuDeflectionTarget (empty), vu->positionForDb (-40.0f), 1.0e-6f);

    // Full-scale sine power at -18 dBFS reference reads +18 on the scale (pinned past +3).
    hw::MeterFrame frame;
    frame.outMeanSquare = 0.5f;
    frame.numSamples = 100;
    hw::UiFeed loud;
    loud.frames = &frame;
    loud.frameCount = 1;
    // A mean square of 0.5 gives an RMS of about 0.707, i.e. 20 * log10 (0.707) ≈ -3.01 dBFS.
    // Adding 18 gives about +15 on the scale, well past the top mark.
    EXPECT_NEAR (vu->vuDeflectionTarget (loud), vu->positionForDb (20.0f * std::log10 (std::sqrt (0.5f)) + 18.0f),
                 1.0e-5f);
    for (int i = 0; i < 60; ++i)
        vu->feed (loud);
    // The bound of 1.08 leaves room for the damped overshoot past the top while showing the needle
    // does not run on.
    EXPECT_LE (vu->needlePosition, 1.08f) << "held at the end stop";
}

TEST (FaceControl, PilotLitExactlyWhileSwitchedIn)
{
    test::FaceFixture f;
    auto pilot = f.make (f.spec ("pilot"));
    EXPECT_FALSE (pilot->isInteractive());
    for (const auto bypassed : { false, true, false })
    {
        f.turn ("bypass", bypassed ? 1.0f : 0.0f);
        // The pilot follows bypass both ways: lit when bypass is 0, dark when it is 1.
        EXPECT_EQ (pilot->isLampLit(), ! bypassed);
    }
}

TEST (FaceControl, AnglesFollowTheLayout)
{
    test::FaceFixture f;

    // A decorative knob with a default angle always points at it (the shipped zero knob's is 0).
    auto decorative = f.spec ("zero");
    ASSERT_TRUE (decorative.isStatic);
    decorative.hasAngleDefault = true;
    decorative.angleDefault = 12.0f;
    auto zero = f.make (decorative);
    ASSERT_EQ (zero->parameter, nullptr);
    for (const auto p : { 0.0f, 0.5f, 1.0f })
        EXPECT_NEAR (zero->angleFor (p), 12.0f * 0.017453292f, 1.0e-6f);
    EXPECT_FALSE (zero->hitTest (zero->getWidth() / 2, zero->getHeight() / 2));
    EXPECT_FALSE (zero->isInteractive());

    // The time-constant switch sits at its six printed angles.
    auto selector = f.make (f.spec ("time_constant"));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (selector->angleFor ((float) i / 5.0f), selector->spec.angles[(size_t) i] * 0.017453292f, 1.0e-6f);

    // The input knob follows its printed scale: at each legend value, exactly that legend's angle.
    auto input = f.make (f.spec ("input_gain"));
    for (const auto& [value, angle] : input->spec.scale)
    {
        // Each legend value is first mapped through the parameter's 0..1 range, so the check
        // covers the parameter's skew as well as the angle table.
        const auto p = input->parameter->convertTo0to1 (value);
        EXPECT_NEAR (input->angleFor (p) / 0.017453292f, angle, 0.05f) << value;
    }
}

TEST (FaceControl, LegendInterpolationAndMeterScale)
{
    test::FaceFixture f;
    hw::ControlSpec spec;
    spec.kind = hw::ControlSpec::Kind::knob;
    // The table has a repeated value, 10, at 0 and 20 degrees. Values below the first point and
    // above the last are held at the end angles, -100 and 100.
    spec.scale = { { 0.0f, -100.0f }, { 10.0f, 0.0f }, { 10.0f, 20.0f }, { 20.0f, 100.0f } };
    auto knob = f.make (spec);
    struct Case
    {
        float value, degrees;
    };
    // Value 5 is half-way from (0, -100) to (10, 0), giving -50. Value 10 returns 0, the first of
    // its two entries. Value 15 is half-way from (10, 20) to (20, 100), giving 60.
    for (const auto& c : { Case { -5.0f, -100.0f }, Case { 5.0f, -50.0f }, Case { 10.0f, 0.0f }, Case { 15.0f, 60.0f },
                           Case { 30.0f, 100.0f } })
        EXPECT_NEAR (knob->legendDegrees (c.value), c.degrees, 1.0e-4f) << c.value;

    // Without marks the meter uses the VU law: -20 dB at 0, 0 dB at 0.6857, +3 dB at 1.
    hw::ControlSpec meter;
    meter.kind = hw::ControlSpec::Kind::vu;
    meter.source = "gr";
    auto vu = f.make (meter);
    EXPECT_NEAR (vu->positionForDb (-20.0f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (vu->positionForDb (0.0f), 0.6857143f, 1.0e-6f);
    EXPECT_NEAR (vu->positionForDb (3.0f), 1.0f, 1.0e-3f);
    // For a gain-reduction meter the rest position equals the 0 dB position.
    EXPECT_NEAR (vu->restValue(), 0.6857142f, 1.0e-6f);
}
