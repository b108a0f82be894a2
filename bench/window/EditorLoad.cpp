// The open editor's cost as a user's desktop sees it: the real editor in a window, the processor
// fed in real time on an audio thread of its own, and the process's CPU per second of wall time
// over each case (idle, a loud drum-and-bass-like signal, the same with the display strip closed),
// beside the audio thread alone with no window.
//   kwt7_editor_load [SECONDS [audio|idle|live|closed]]   (all cases by default)
// Needs a display; bench/window/editor-load runs it on virtual desktops at scale 1 and 2.
#include <client/hw/editor/HwEditor.h>
#include <client/hw/processor/HwProcessor.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>

#include <sys/resource.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSamples = 512;

// Two bars of kick, bass and hats at 174 BPM, loud enough for the limiter to work hard; made once,
// so the audio thread's cost is the processor's.
juce::AudioBuffer<float> makeLoop()
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    const double beat = 60.0 / 174.0;
    const auto length = (int) (8.0 * beat * rate) / blockSamples * blockSamples;
    juce::AudioBuffer<float> loop (2, length);
    juce::Random noise (7);
    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / rate;
        const auto inBeat = std::fmod (t, beat);
        const auto kick = std::exp (-inBeat * 14.0) * std::sin (twoPi * (45.0 * inBeat + 3.6 * (1.0 - std::exp (-inBeat / 0.03))));
        const auto bass = 0.5 * std::sin (twoPi * (std::fmod (t, 4.0 * beat) < 2.0 * beat ? 55.0 : 65.4) * t);
        const auto inEighth = std::fmod (t, beat / 2.0);
        const auto hat = 0.2 * (noise.nextDouble() * 2.0 - 1.0) * std::exp (-inEighth / 0.02);
        loop.setSample (0, i, (float) (1.1 * kick + bass + hat));
        loop.setSample (1, i, (float) (1.1 * kick + bass - hat));
    }
    return loop;
}

// Blocks of 512 at the pace of a 48 kHz device, silence or the loop.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioProcessor& p) : processor (p), loop (makeLoop())
    {
        thread = std::thread ([this] { run(); });
    }
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }
    std::atomic<bool> playing { false };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSamples);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSamples / rate);
        auto next = std::chrono::steady_clock::now();
        int position = 0;
        while (! stop)
        {
            if (playing)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, loop, ch, position, blockSamples);
                position = (position + blockSamples) % loop.getNumSamples();
            }
            else
                buffer.clear();
            processor.processBlock (buffer, midi);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    juce::AudioBuffer<float> loop;
    std::atomic<bool> stop { false };
    std::thread thread;
};

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

long residentKb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return 0;
}

void runFor (double seconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
}

class Window : public juce::DocumentWindow
{
public:
    Window() : juce::DocumentWindow ("KW-T7 editor load", juce::Colours::black, allButtons) {}
    void closeButtonPressed() override {}
};
} // namespace

// An application, as the standalone app is: only then does the framework take the desktop's scale.
class EditorLoad : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "kwt7_editor_load"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void shutdown() override {}

    void initialise (const juce::String& arguments) override
    {
        const auto words = juce::StringArray::fromTokens (arguments, false);
        const auto seconds = words.size() > 0 ? juce::jmax (1.0, words[0].getDoubleValue()) : 10.0;
        const auto only = words[1];
        juce::MessageManager::callAsync ([seconds, only]
                                         {
                                             run (seconds, only);
                                             quit();
                                         });
    }

    static void run (double seconds, const juce::String& only)
    {
        std::unique_ptr<kelderwick::hw::Processor> processor (
            static_cast<kelderwick::hw::Processor*> (createPluginFilter()));
        processor->setRateAndBufferSizeDetails (rate, blockSamples);
        processor->prepareToPlay (rate, blockSamples);
        processor->getParameterState().getParameter ("threshold")->setValueNotifyingHost (0.7f);

        AudioThread audio (*processor);
        auto report = [] (const char* name, double cpuStart, double wallStart)
        {
            const auto cpu = cpuSeconds() - cpuStart;
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
            std::printf ("%-20s %5.1f %% of a core   resident %ld MB\n", name, 100.0 * cpu / wall, residentKb() / 1024);
            std::fflush (stdout);
        };

        // What the window adds to: the audio thread alone, with the signal.
        if (only.isEmpty() || only == "audio")
        {
            audio.playing = true;
            runFor (2.0);
            const auto wallStart = juce::Time::getMillisecondCounterHiRes();
            const auto cpuStart = cpuSeconds();
            runFor (seconds);
            report ("no window, live", cpuStart, wallStart);
        }

        std::unique_ptr<kelderwick::hw::Editor> editor (
            static_cast<kelderwick::hw::Editor*> (processor->createEditor()));
        Window window;
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);

        std::printf ("desktop scale %.2f, editor %dx%d, %.0f s a case\n",
                     juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale, editor->getWidth(),
                     editor->getHeight(), seconds);

        auto measure = [&] (const char* name, bool playing, bool stripOpen)
        {
            if (only.isNotEmpty() && juce::String (name) != (only == "closed" ? "live, strip closed" : only))
                return;
            audio.playing = playing;
            editor->setDisplayOpen (stripOpen);
            // Settle: the window resized, the meters moving, or (idle) the last sound scrolled
            // off the six-second history.
            runFor (playing ? 2.0 : 8.0);
            const auto wallStart = juce::Time::getMillisecondCounterHiRes();
            const auto cpuStart = cpuSeconds();
            runFor (seconds);
            report (name, cpuStart, wallStart);
        };
        measure ("idle", false, true);
        measure ("live", true, true);
        measure ("live, strip closed", true, false);

        editor->setDisplayOpen (true);
        window.clearContentComponent();
        editor.reset();
    }
};

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new EditorLoad(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
