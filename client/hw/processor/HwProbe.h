#pragma once

#include <client/hw/core/HwUnitSpec.h>

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace kelderwick::hw
{

// (x, y) pairs sorted by x: (input dBFS, output dBFS) or (Hz, dB).
using Curve = std::vector<std::pair<float, float>>;

// True when a measurement must stop at once: its thread is exiting or a newer request waits.
// An empty function never cancels.
using ProbeCancel = std::function<bool()>;

// The rate a probe measures at: one no host runs at (not above 0, not finite, above 768 kHz)
// gives 48 kHz, so a bad request can neither divide by zero nor ask for endless buffers.
inline double probeSampleRate (double requested) noexcept
{
    return requested > 0.0 && requested <= 768000.0 ? requested : 48000.0;
}

// One steady-state 1 kHz sine through the unit, two periods of it kept for drawing and all
// sixteen captured periods analysed. Empty before the first measurement and after a cancelled
// one.
struct SineCapture
{
    double sampleRate = 0.0;
    double frequency = 0.0; // the sample rate over a whole-sample period
    float amplitude = 0.5f;
    std::vector<float> input;            // two periods of the test sine
    std::vector<float> output;           // the same two periods of the unit's output
    std::array<float, 10> harmonicsDb{}; // harmonics 1 to 10 against the fundamental; -140 when absent
    float fundamentalDb = -140.0f;       // dBFS, peak amplitude
    float thdPercent = 0.0f;
};

// Measures on a thread of its own, on fresh ports from the unit's factory, so a slow
// measurement never holds up the editor or the audio. The lock guards the request and the
// result and is never held while measuring.
template <typename Result>
class BasicProbeWorker : public juce::Thread
{
public:
    BasicProbeWorker (const juce::String& name, const UnitSpec& unitSpec) : juce::Thread (name), spec (unitSpec) {}

    // Derived probes stop the thread in their own destructors, before their compute is gone.
    ~BasicProbeWorker() override { stopThread (-1); }

    // Asks for a measurement with these normalised values (processor order); it replaces a
    // request that has not started and cancels one that has.
    void request (const std::vector<float>& values, double sampleRate, bool bypassed)
    {
        {
            const juce::ScopedLock sl (lock);
            pendingValues = values;
            pendingSampleRate = probeSampleRate (sampleRate);
            pendingBypassed = bypassed;
            pending = true;
        }

        if (! isThreadRunning())
            startThread (juce::Thread::Priority::low);
        notify();
    }

    // Hands over a finished measurement once.
    bool take (Result& out)
    {
        const juce::ScopedLock sl (lock);
        if (! ready)
            return false;
        out = result;
        ready = false;
        return true;
    }

    // A measurement is running or a request waits for one: both read at once, so a request
    // being picked up never looks like idleness.
    bool isMeasuring() const
    {
        const juce::ScopedLock sl (lock);
        return busy || pending;
    }

protected:
    virtual Result compute (const std::vector<float>& values, double sampleRate, bool bypassed,
                            const ProbeCancel& cancel) = 0;

    const UnitSpec& spec;

private:
    void run() override
    {
        const ProbeCancel cancel = [this]
        {
            const juce::ScopedLock sl (lock);
            return threadShouldExit() || pending;
        };

        std::vector<float> values;
        while (! threadShouldExit())
        {
            double sampleRate = 0.0;
            bool bypassed = false;
            bool started = false;
            {
                const juce::ScopedLock sl (lock);
                if (pending)
                {
                    values = pendingValues;
                    sampleRate = pendingSampleRate;
                    bypassed = pendingBypassed;
                    pending = false;
                    busy = true;
                    started = true;
                }
            }

            if (! started)
            {
                wait (500);
                continue;
            }

            auto measured = compute (values, sampleRate, bypassed, cancel);

            const juce::ScopedLock sl (lock);
            // A newer request or the thread's end makes this one void: it may have been cut short.
            if (! pending && ! threadShouldExit())
            {
                result = std::move (measured);
                ready = true;
            }
            busy = false;
        }
    }

    juce::CriticalSection lock;
    std::vector<float> pendingValues;
    double pendingSampleRate = 48000.0;
    bool pendingBypassed = false;
    bool pending = false;
    bool ready = false;
    bool busy = false;
    Result result{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicProbeWorker)
};

// The steady-state capture of a 1 kHz sine with its harmonics and THD.
class SineProbe final : public BasicProbeWorker<SineCapture>
{
public:
    explicit SineProbe (const UnitSpec& unitSpec);
    ~SineProbe() override;

    static SineCapture measure (const UnitSpec& spec, const std::vector<float>& values, double sampleRate,
                                bool bypassed, const ProbeCancel& cancel, Quality quality = Quality::standard);

private:
    SineCapture compute (const std::vector<float>& values, double sampleRate, bool bypassed,
                         const ProbeCancel& cancel) override;
};

// The static curve: RMS output level against RMS input level of a 1 kHz sine, -60 to 0 dBFS.
class TransferProbe final : public BasicProbeWorker<Curve>
{
public:
    explicit TransferProbe (const UnitSpec& unitSpec);
    ~TransferProbe() override;

    static Curve measure (const UnitSpec& spec, const std::vector<float>& values, double sampleRate,
                          const ProbeCancel& cancel, Quality quality = Quality::standard);

private:
    Curve compute (const std::vector<float>& values, double sampleRate, bool bypassed,
                   const ProbeCancel& cancel) override;
};

// The frequency response from 20 Hz to 20 kHz, from an impulse after a settling time.
class ResponseProbe final : public BasicProbeWorker<Curve>
{
public:
    explicit ResponseProbe (const UnitSpec& unitSpec);
    ~ResponseProbe() override;

    static Curve measure (const UnitSpec& spec, const std::vector<float>& values, double sampleRate,
                          const ProbeCancel& cancel, double settleSeconds, Quality quality = Quality::standard);

    // Silence run through the port before the impulse, so filters and envelopes come to rest.
    // Atomic because the display may set it while a measurement runs.
    std::atomic<double> settleSeconds{ 0.3 };

private:
    Curve compute (const std::vector<float>& values, double sampleRate, bool bypassed,
                   const ProbeCancel& cancel) override;
};

} // namespace kelderwick::hw
