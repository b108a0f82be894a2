/*
 * Tests the transfer, frequency-response and sine-capture probes against FakeUnit, whose port has
 * a known gain, delay, two-tap average or curve, so every expected result has a closed form.
 * Requests run on the probe's own thread and are polled with take through waitFor; the static
 * measure functions run the same measurement directly. The threading tests hold a port's first
 * block on an event to see when a cancelled or destroyed probe stops. The unit's port, block and
 * sample counters show how much work each measurement did.
 */
#include <client/hw/processor/HwProbe.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

using namespace kelderwick::hw;

namespace
{
// A stand-in unit with one parameter: its port is a gain of twice that value, optionally with a
// pure delay, a two-tap average (|H| = |cos (pi f / rate)|) or a curve on the samples. It counts
// ports, blocks and samples, and can hold the first block of one port until released.
struct FakeUnit
{
    enum class Curve
    {
        none,
        quadratic, // x + 0.2 x^2: only a second harmonic
        clip       // min (x, 0.2): every harmonic
    };

    // Samples of pure delay per port, also reported by latencySamples; the sine test's sample
    // count includes it.
    int latency = 0;
    bool average = false;
    Curve curve = Curve::none;
    // Index of the port whose first block waits for release; -1 matches no port, since indices
    // start at 0.
    int heldPort = -1;

    // Atomic because ports run on the probe's thread while the test thread reads the counts.
    std::atomic<int> portsMade{ 0 }, portsAlive{ 0 };
    // One counter per port index, taken modulo 16, so indices past 15 share slots.
    std::array<std::atomic<int>, 16> blocksOfPort{};
    std::atomic<juce::int64> samples{ 0 };
    juce::WaitableEvent holding, release;

    class Port final : public kelderwick::hw::Port
    {
    public:
        // Counting in both constructor and destructor lets a test check that every port a probe
        // made was destroyed.
        Port (FakeUnit& u, int i) : unit (u), index (i) { ++unit.portsAlive; }
        ~Port() override { --unit.portsAlive; }

        void prepare (double, int) override
        {
            // A ring of latency + 1 samples: next writes the newest sample and then reads the
            // following slot, the oldest, so output lags input by exactly latency samples; with
            // latency 0 the one slot returns the sample just written.
            line.assign ((size_t) unit.latency + 1, 0.0f);
            previous = 0.0f;
        }
        void reconfigure (double rate, int block) override { prepare (rate, block); }
        // Twice the first value: 0.25 gives gain 0.5, about -6.02 dB, which gainDb reproduces.
        void apply (const float* values) override { gain = 2.0f * values[0]; }
        void process (float* left, float* right, int n) override
        {
            // Post-increment, so the first block of each port reads 0.
            const int block = unit.blocksOfPort[(size_t) index % unit.blocksOfPort.size()]++;
            unit.samples += n;
            // The held port signals holding and then stalls its probe's thread until release,
            // which lets a test act mid-measurement.
            if (index == unit.heldPort && block == 0)
            {
                unit.holding.signal();
                unit.release.wait();
            }
            for (int i = 0; i < n; ++i)
                left[i] = right[i] = next (left[i]);
        }
        void stop() override {}
        float gainReductionDb() const override { return 0.0f; }
        int latencySamples() const override { return unit.latency; }
        void setReference (bool) override {}
        bool isReference() const override { return false; }

    private:
        // The curve is applied first, then the average, then the delay, and the gain multiplies
        // the delayed sample last.
        float next (float x)
        {
            if (unit.curve == Curve::quadratic)
                x += 0.2f * x * x;
            else if (unit.curve == Curve::clip)
                x = std::min (x, 0.2f);
            if (unit.average)
            {
                // Mean of this and the previous sample, the filter whose magnitude the response
                // test compares with cos (pi f / rate).
                const float averaged = 0.5f * (x + previous);
                previous = x;
                x = averaged;
            }
            line[writeAt] = x;
            writeAt = (writeAt + 1) % line.size();
            return gain * line[writeAt];
        }

        FakeUnit& unit;
        int index;
        float gain = 1.0f;
        float previous = 0.0f;
        std::vector<float> line;
        size_t writeAt = 0;
    };

    // One parameter with default 0.5, that is gain 1; each makePort call builds a port with the
    // next index, so portsMade counts every port a probe asked for.
    UnitSpec spec()
    {
        UnitSpec s;
        ParamSpec gainParam;
        gainParam.id = "gain";
        gainParam.defaultValue = 0.5f;
        s.params = { gainParam };
        s.makePort = [this] { return std::make_unique<Port> (*this, portsMade++); };
        return s;
    }
};

// Waits for a probe's result; the deadline only keeps a broken probe from hanging the run.
template <typename Probe, typename Result>
bool waitFor (Probe& probe, Result& out)
{
    // Thirty seconds, far beyond any measurement here; reaching it fails the test instead of
    // hanging it.
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (! probe.take (out))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

// For 0.25 this gives 20 log10 0.5, about -6.02 dB.
float gainDb (float value)
{
    return 20.0f * std::log10 (2.0f * value);
}
} // namespace

// A bypassed request is answered with identity results and without making a port: output equals
// input on every probe.
TEST (Probes, BypassedRequestsAnswerWithoutAPort)
{
    FakeUnit unit;
    const auto spec = unit.spec();
    TransferProbe transfer (spec);
    ResponseProbe response (spec);
    SineProbe sine (spec);
    transfer.request ({ 0.1f }, 48000.0, true);
    response.request ({ 0.1f }, 48000.0, true);
    sine.request ({ 0.1f }, 44100.0, true);

    Curve unity, flat;
    SineCapture capture;
    ASSERT_TRUE (waitFor (transfer, unity));
    ASSERT_TRUE (waitFor (response, flat));
    ASSERT_TRUE (waitFor (sine, capture));
    EXPECT_EQ (unit.portsMade, 0);

    // Twenty-one levels from -60 to 0 dB in 3 dB steps, each mapped to itself.
    ASSERT_EQ (unity.size(), 21u);
    for (size_t i = 0; i < unity.size(); ++i)
        EXPECT_EQ (unity[i], std::make_pair (-60.0f + 3.0f * (float) i, -60.0f + 3.0f * (float) i));

    // 241 points at 80 per decade: index 80 is 200 Hz, and three decades, 20 Hz to 20 kHz, make
    // 240 steps.
    ASSERT_EQ (flat.size(), 241u);
    EXPECT_FLOAT_EQ (flat.front().first, 20.0f);
    EXPECT_FLOAT_EQ (flat[80].first, 200.0f);
    EXPECT_FLOAT_EQ (flat.back().first, 20000.0f);
    for (const auto& [hz, db] : flat)
        EXPECT_EQ (db, 0.0f);

    EXPECT_EQ (capture.output, capture.input);
    // At 44.1 kHz the probe tone has a 44-sample period, so two periods give 88 samples, and index
    // 11, a quarter period, is the 0.5 peak, whose level is 20 log10 0.5 = -6.02 dB.
    EXPECT_EQ (capture.input.size(), 88u);
    EXPECT_FLOAT_EQ (capture.input[11], 0.5f);
    EXPECT_EQ (capture.thdPercent, 0.0f);
    EXPECT_NEAR (capture.fundamentalDb, -6.0206f, 1e-3f);
    EXPECT_EQ (capture.harmonicsDb[0], 0.0f);
    // -140 dB stands for a harmonic with nothing in it.
    for (size_t h = 1; h < 10; ++h)
        EXPECT_EQ (capture.harmonicsDb[h], -140.0f);
}

// The first run is held inside its first block while a second request arrives; after release only
// the second request's result is delivered, and only once.
TEST (Probes, ANewerRequestCancelsTheRunningMeasurement)
{
    FakeUnit unit;
    unit.heldPort = 0;
    const auto spec = unit.spec();
    TransferProbe probe (spec);

    probe.request ({ 0.25f }, 48000.0, false);
    ASSERT_TRUE (unit.holding.wait (30000));
    EXPECT_TRUE (probe.isMeasuring());
    probe.request ({ 0.75f }, 48000.0, false);
    unit.release.signal();

    Curve curve;
    ASSERT_TRUE (waitFor (probe, curve));
    ASSERT_EQ (curve.size(), 21u);
    for (const auto& [in, out] : curve)
        EXPECT_NEAR (out - in, gainDb (0.75f), 1e-3f);

    // One block from port 0 means the cancelled run stopped before its second block; two ports
    // were made and both destroyed.
    EXPECT_EQ (unit.blocksOfPort[0], 1); // cut off at the check before its second block
    EXPECT_EQ (unit.portsMade, 2);
    EXPECT_EQ (unit.portsAlive, 0);
    EXPECT_FALSE (probe.take (curve));
    EXPECT_FALSE (probe.isMeasuring());
}

TEST (Probes, DestroyingAProbeStopsItsMeasurementAtTheNextBlock)
{
    FakeUnit unit;
    unit.heldPort = 0;
    const auto spec = unit.spec();
    auto probe = std::make_unique<ResponseProbe> (spec);
    probe->request ({ 0.5f }, 48000.0, false);
    ASSERT_TRUE (unit.holding.wait (30000));

    // Release the held block only once the destructor has asked the thread to stop.
    const juce::Thread* thread = probe.get();
    std::thread releaser (
        [&]
        {
            while (! thread->threadShouldExit())
                std::this_thread::yield();
            unit.release.signal();
        });
    probe.reset();
    releaser.join();

    // Only the held block ran, and the port was still destroyed.
    EXPECT_EQ (unit.blocksOfPort[0], 1);
    EXPECT_EQ (unit.portsAlive, 0);
}

TEST (Probes, TransferCurveIsRmsLevelInAgainstOut)
{
    FakeUnit unit;
    const auto spec = unit.spec();
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto curve = TransferProbe::measure (spec, { 0.25f }, rate, {});
        ASSERT_EQ (curve.size(), 21u);
        for (size_t i = 0; i < curve.size(); ++i)
        {
            // The input levels are allowed 0.02 dB at each rate, while output minus input must
            // match the port's gain to 1e-3 dB.
            EXPECT_NEAR (curve[i].first, -60.0f + 3.0f * (float) i, 0.02f) << rate;
            EXPECT_NEAR (curve[i].second - curve[i].first, gainDb (0.25f), 1e-3f) << rate;
        }
    }
}

TEST (Probes, ResponseFollowsTheImpulseAfterTheSettleTime)
{
    FakeUnit unit;
    unit.average = true;
    unit.latency = 5;
    const auto spec = unit.spec();
    ResponseProbe probe (spec);
    probe.settleSeconds = 0.5;
    probe.request ({ 0.25f }, 48000.0, false);

    Curve curve;
    ASSERT_TRUE (waitFor (probe, curve));
    // Half a second of settling at 48 kHz is 24000 samples, then 32768 samples follow; the
    // 5-sample delay adds none.
    EXPECT_EQ (unit.samples, 24000 + 32768);
    ASSERT_EQ (curve.size(), 241u);
    for (const auto& [hz, db] : curve)
    {
        // The delay only shifts phase, so the expected magnitude is the gain plus the average's
        // cos (pi f / rate) term.
        const double expected = gainDb (0.25f) + 20.0 * std::log10 (std::cos (std::numbers::pi * hz / 48000.0));
        EXPECT_NEAR (db, expected, 0.01) << hz;
    }
}

TEST (Probes, SineCaptureUsesWholePeriodsAndSkipsHarmonicsAtHalfTheRate)
{
    struct Case
    {
        double rate;
        int period;
        int harmonicsBelowHalfRate;
    };
    // Each period is rate / 1000, a 1 kHz tone, so harmonics count below half the rate: at 8 kHz
    // only the 2nd and 3rd, since the 4th lands exactly on 4 kHz, and at 44.1 kHz all ten fit
    // below 22.05 kHz.
    const Case cases[] = { { 44100.0, 44, 10 }, { 48000.0, 48, 10 }, { 16000.0, 16, 7 }, { 8000.0, 8, 3 } };

    for (const auto& c : cases)
    {
        FakeUnit unit;
        unit.curve = FakeUnit::Curve::clip;
        unit.latency = 5;
        const auto capture = SineProbe::measure (unit.spec(), { 0.5f }, c.rate, false, {});

        EXPECT_DOUBLE_EQ (capture.frequency, c.rate / c.period);
        // Sixteen captured periods after the latency and a warm-up of 401 whole periods.
        EXPECT_EQ (unit.samples, 16 * c.period + 5 + 401 * c.period) << c.rate;
        // Two of the sixteen captured periods are kept for each of input and output.
        ASSERT_EQ (capture.input.size(), (size_t) (2 * c.period));
        ASSERT_EQ (capture.output.size(), capture.input.size());
        for (size_t i = 0; i < capture.input.size(); ++i)
        {
            const double phase = 2.0 * std::numbers::pi * (double) (i % (size_t) c.period) / c.period;
            // Exact equality: the sine is recomputed from the phase within a period, and the
            // output must be the clip applied to that same sample, so the capture lines up output
            // with input past the 5-sample delay.
            EXPECT_EQ (capture.input[i], (float) (0.5 * std::sin (phase)));
            EXPECT_EQ (capture.output[i], std::min (capture.input[i], 0.2f)) << c.rate << " " << i;
        }
        for (int h = 2; h <= 10; ++h)
        {
            if (h <= c.harmonicsBelowHalfRate)
                EXPECT_GT (capture.harmonicsDb[(size_t) h - 1], -100.0f) << c.rate << " " << h;
            else
                EXPECT_EQ (capture.harmonicsDb[(size_t) h - 1], -140.0f) << c.rate << " " << h;
        }
    }
}

TEST (Probes, HarmonicLevelsAndThdOfAKnownCurve)
{
    // 0.5 sin + 0.2 (0.5 sin)^2 = 0.025 + 0.5 sin - 0.025 cos 2wt.
    FakeUnit unit;
    unit.curve = FakeUnit::Curve::quadratic;
    const auto capture = SineProbe::measure (unit.spec(), { 0.5f }, 48000.0, false, {});
    // The fundamental is 0.5, that is -6.02 dB; the second harmonic, 0.025, is 0.05 relative to
    // it, about -26 dB. THD is 0.025 / 0.5 = 5 percent, and the DC term plays no part.
    EXPECT_NEAR (capture.fundamentalDb, -6.0206f, 1e-4f);
    EXPECT_NEAR (capture.harmonicsDb[1], 20.0f * std::log10 (0.05f), 1e-3f);
    for (size_t h = 2; h < 10; ++h)
        EXPECT_EQ (capture.harmonicsDb[h], -140.0f) << h + 1;
    EXPECT_NEAR (capture.thdPercent, 5.0f, 1e-3f);
}

TEST (Probes, BadRequestsAreMeasuredSafely)
{
    FakeUnit unit;
    const auto spec = unit.spec();
    // No values, or a value that is not a number: the parameter's default (gain 1).
    for (const auto& values : { std::vector<float>{}, std::vector<float>{ std::nanf ("") } })
    {
        const auto curve = TransferProbe::measure (spec, values, 48000.0, {});
        ASSERT_EQ (curve.size(), 21u);
        EXPECT_NEAR (curve[10].second - curve[10].first, 0.0f, 1e-3f);
    }
    // A rate no host runs at is measured at 48 kHz.
    for (double rate : { 0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan (""), 1.0e12 })
    {
        const auto capture = SineProbe::measure (spec, {}, rate, false, {});
        EXPECT_EQ (capture.sampleRate, 48000.0) << rate;
        // 96 samples are two 48-sample periods at 48 kHz, the rate each bad rate falls back to.
        EXPECT_EQ (capture.input.size(), 96u);
    }
}
