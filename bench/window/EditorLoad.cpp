// The open editor's cost as a user's desktop sees it: the real editor in a window, the processor
// fed in real time on an audio thread of its own, and the process's CPU per second of wall time
// over each case (idle, a loud drum-and-bass-like signal, the same with the display strip closed,
// the same with the window minimised), beside the audio thread alone with no window and beside an
// empty window of the framework's at the editor's size (what any window costs on this desktop);
// and each thread's share.
//   kwt7_editor_load [SECONDS [audio|floor|idle|live|closed|minimised]]   (all cases by default)
// Needs a display; bench/window/editor-load runs it on virtual desktops at scale 1 and 2.
#include <bench/DrumLoop.h>
#include <client/hw/editor/HwEditor.h>
#include <client/hw/processor/HwProcessor.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSamples = 512;

// Blocks of 512 at the pace of a 48 kHz device, silence or the loop.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioProcessor& p)
        : processor (p), loop (kelderwick::bench::makeDrumLoop (rate, blockSamples))
    {
        thread = std::thread ([this] { run(); });
    }
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }
    std::atomic<bool> playing { false };
    std::atomic<long long> processNs { 0 }; // time spent in processBlock

private:
    void run()
    {
        pthread_setname_np (pthread_self(), "audio");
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
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            processNs +=
                std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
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

// Each thread's CPU time so far in seconds, by the thread's name (the main thread is the message
// thread; the framework's timer thread is named JUCE_Timer).
std::map<std::string, double> threadSeconds()
{
    std::map<std::string, double> seconds;
    const auto self = std::to_string (getpid());
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream nameFile (task.path() / "comm"), statFile (task.path() / "schedstat");
        std::string name;
        double runNs = 0.0;
        if (! std::getline (nameFile, name) || ! (statFile >> runNs))
            continue;
        seconds[task.path().filename() == self ? "message" : name] += runNs * 1.0e-9;
    }
    return seconds;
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

class Window : public juce::DocumentWindow
{
public:
    Window() : juce::DocumentWindow ("KW-T7 editor load", juce::Colours::black, allButtons)
    {
        setUsingNativeTitleBar (true);
    }
    void closeButtonPressed() override {}
};

// The floor: a window holding nothing but one opaque colour, painted once.
class Blank : public juce::Component
{
public:
    Blank() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

enum class Shown
{
    nothing,
    blank,
    editor,
    minimised
};
} // namespace

// One case: how it is set up, and how long it settles before it is measured.
struct Case
{
    juce::String name, key;
    Shown shown;
    bool playing, stripOpen;
    int settleMs;
};

// An application, as the standalone app is: only then does the framework take the desktop's
// scale. The cases run one after another from timers on the framework's own message loop, which
// sleeps between events as the app's does.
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

    void initialise (const juce::String& arguments) override
    {
        const auto words = juce::StringArray::fromTokens (arguments, false);
        seconds = words.size() > 0 ? juce::jmax (1.0, words[0].getDoubleValue()) : 10.0;
        const auto only = words[1];
        // The idle case waits for the last sound to scroll off the six-second history, and the
        // live one for the silence before it: each measures the window as it stays.
        for (const auto& c : { Case { "no window, live", "audio", Shown::nothing, true, true, 2000 },
                               Case { "empty window, idle", "floor", Shown::blank, false, true, 2000 },
                               Case { "idle", "idle", Shown::editor, false, true, 8000 },
                               Case { "live", "live", Shown::editor, true, true, 8000 },
                               Case { "live, strip closed", "closed", Shown::editor, true, false, 2000 },
                               Case { "live, minimised", "minimised", Shown::minimised, true, true, 2000 } })
            if (only.isEmpty() || only == c.key)
                cases.push_back (c);

        processor.reset (static_cast<kelderwick::hw::Processor*> (createPluginFilter()));
        processor->setRateAndBufferSizeDetails (rate, blockSamples);
        processor->prepareToPlay (rate, blockSamples);
        processor->getParameterState().getParameter ("threshold")->setValueNotifyingHost (0.7f);
        audio = std::make_unique<AudioThread> (*processor);
        next();
    }

    void shutdown() override
    {
        if (editor != nullptr)
            editor->setDisplayOpen (true);
        blankWindow.reset();
        window.reset();
        editor.reset();
        audio.reset();
        processor.reset();
    }

private:
    void next()
    {
        if (cases.empty())
            return quit();
        const auto c = cases.front();
        cases.erase (cases.begin());

        if (c.shown == Shown::blank && blankWindow == nullptr)
            openBlankWindow();
        if (c.shown == Shown::editor || c.shown == Shown::minimised)
        {
            blankWindow.reset();
            if (window == nullptr)
                openWindow();
            window->setMinimised (c.shown == Shown::minimised);
        }
        audio->playing = c.playing;
        if (editor != nullptr)
            editor->setDisplayOpen (c.stripOpen);

        juce::Timer::callAfterDelay (c.settleMs,
                                     [this, c]
                                     {
                                         const auto wallStart = juce::Time::getMillisecondCounterHiRes();
                                         const auto cpuStart = cpuSeconds();
                                         threadsStart = threadSeconds();
                                         const auto processStart = audio->processNs.load();
                                         juce::Timer::callAfterDelay ((int) (seconds * 1000.0),
                                                                      [this, c, wallStart, cpuStart, processStart]
                                                                      {
                                                                          report (c, wallStart, cpuStart, processStart);
                                                                          next();
                                                                      });
                                     });
    }

    void openWindow()
    {
        editor.reset (static_cast<kelderwick::hw::Editor*> (processor->createEditor()));
        window = std::make_unique<Window>();
        window->setContentNonOwned (editor.get(), true);
        // The editor's limits on the window, as hosts and the standalone app put them: a window
        // mapped right at start-up could otherwise take the window manager's 128 x 128 first guess.
        window->setResizable (true, false);
        window->setConstrainer (editor->getConstrainer());
        window->setTopLeftPosition (40, 40);
        window->setVisible (true);
        std::printf ("desktop scale %.2f, editor %dx%d, %.0f s a case\n",
                     juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale, editor->getWidth(),
                     editor->getHeight(), seconds);
    }

    void openBlankWindow()
    {
        blankWindow = std::make_unique<Window>();
        blankWindow->setContentOwned (new Blank(), false);
        blankWindow->setContentComponentSize (1200, 762); // the editor at zoom 1, strip open
        blankWindow->setTopLeftPosition (40, 40);
        blankWindow->setVisible (true);
    }

    void report (const Case& c, double wallStart, double cpuStart, long long processStart)
    {
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
        const auto cpu = cpuSeconds() - cpuStart;
        const auto inProcess = (double) (audio->processNs - processStart) * 1.0e-9;
        const auto shownSize = [] (juce::Component* shown)
        {
            return shown != nullptr ? juce::String (shown->getWidth()) + "x" + juce::String (shown->getHeight())
                                    : juce::String ("-");
        };
        const auto size = c.shown == Shown::blank ? "blank " + shownSize (blankWindow->getContentComponent())
                          : window != nullptr && window->isMinimised() ? juce::String ("minimised")
                                                                       : shownSize (editor.get());
        std::printf ("%-20s %5.1f %% of a core (processBlock %.1f %%)   resident %ld MB   editor %s\n",
                     c.name.toRawUTF8(), 100.0 * cpu / wall, 100.0 * inProcess / wall, residentKb() / 1024,
                     size.toRawUTF8());
        // Where it went, thread by thread (threads that ended during the case are not listed).
        juce::String threads;
        for (const auto& [name, secondsNow] : threadSeconds())
        {
            const auto share = 100.0 * (secondsNow - threadsStart[name]) / wall;
            if (share >= 0.05)
                threads << "  " << name << " " << juce::String (share, 1);
        }
        std::printf ("%-20s   threads, %% of a core:%s\n", "", threads.toRawUTF8());
        std::fflush (stdout);
    }

    std::map<std::string, double> threadsStart;

    double seconds = 10.0;
    std::vector<Case> cases;
    std::unique_ptr<kelderwick::hw::Processor> processor;
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<kelderwick::hw::Editor> editor;
    std::unique_ptr<Window> window;
    std::unique_ptr<Window> blankWindow;
};

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new EditorLoad(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
