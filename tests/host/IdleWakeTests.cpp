// An instance a host has loaded and left alone (no audio, no editor) must not keep waking the
// host's process: every thread's context switches are counted over a quiet stretch. The built
// VST3 is loaded through JUCE's own VST3 hosting, the LV2 through lilv, as hosts load them.

#include "../support/HostedBundles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// A wake-up is a sleep that ended: a voluntary context switch. The wrappers' own message thread
// wakes once for each message its timers post, a few times a second while idle; polling, it woke
// hundreds of times.
constexpr double maxMessageThreadWakesPerSecond = 20.0;

// Any thread, counting preemptions as well: JUCE's timer thread never waits longer than 100 ms
// and hands each due timer over in a few steps, some 40 switches a second with three timers.
constexpr double maxSwitchesPerSecond = 100.0;

// The name of the wrappers' own message thread (client/hw/processor/HwPluginMessageThread.h).
const std::string pluginMessageThread = "KW-T7 messages";

struct ThreadSwitches
{
    std::string name;
    long long voluntary = 0;
    long long involuntary = 0;
};

// Context switches of each thread of this process, by thread id.
std::map<std::string, ThreadSwitches> switchesByThread()
{
    std::map<std::string, ThreadSwitches> threads;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream status (task.path() / "status");
        ThreadSwitches thread;
        for (std::string line; std::getline (status, line);)
        {
            const auto value = [&] { return std::stoll (line.substr (line.find (':') + 1)); };
            if (line.starts_with ("Name:"))
                thread.name = juce::String (line.substr (5)).trim().toStdString();
            else if (line.starts_with ("voluntary_ctxt_switches:"))
                thread.voluntary = value();
            else if (line.starts_with ("nonvoluntary_ctxt_switches:"))
                thread.involuntary = value();
        }
        threads[task.path().filename().string()] = thread;
    }
    return threads;
}

struct ThreadRates
{
    std::string name;
    double wakesPerSecond = 0.0;
    double switchesPerSecond = 0.0;
};

// Rates of each thread that lived through the stretch.
std::vector<ThreadRates> ratesOver (std::chrono::milliseconds stretch)
{
    const auto before = switchesByThread();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (stretch);
    const auto after = switchesByThread();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    std::vector<ThreadRates> rates;
    for (const auto& [id, thread] : after)
        if (const auto earlier = before.find (id); earlier != before.end())
        {
            const auto wakes = (double) (thread.voluntary - earlier->second.voluntary);
            const auto preemptions = (double) (thread.involuntary - earlier->second.involuntary);
            rates.push_back ({ thread.name, wakes / seconds.count(), (wakes + preemptions) / seconds.count() });
        }
    return rates;
}

using Loaded = std::shared_ptr<void>;

Loaded loadVst3 (bool editorFirst)
{
    std::shared_ptr<juce::AudioPluginInstance> plugin = kwt7::test::loadVst3Bundle (48000.0, 512);
    if (plugin == nullptr)
        return nullptr;
    plugin->prepareToPlay (48000.0, 512);

    if (editorFirst)
    {
        // The host offers its run loop to the editor: the wrapper stops its own message thread
        // while the editor is open and starts it again once the editor is gone.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return nullptr;
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        plugin->editorBeingDeleted (editor.get());
    }
    return plugin;
}

Loaded loadLv2()
{
    auto host = std::make_shared<kwt7::test::Lv2Instance> (48000.0, 512);
    return host->ok() ? host : nullptr;
}

struct IdleCase
{
    const char* name;
    Loaded (*load)();
    bool needsDisplay;
};

const IdleCase idleCases[] = {
    { "Vst3", [] { return loadVst3 (false); }, false },
    { "Vst3AfterEditorClosed", [] { return loadVst3 (true); }, true },
    { "Lv2", loadLv2, false },
};

void PrintTo (const IdleCase& idleCase, std::ostream* out)
{
    *out << idleCase.name;
}

class IdleInstance : public testing::TestWithParam<IdleCase>
{
};
} // namespace

TEST_P (IdleInstance, WakesOnlyForItsTimers)
{
    if (GetParam().needsDisplay && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    const auto instance = GetParam().load();
    ASSERT_NE (instance, nullptr);

    // The plug-in's timers slow to their idle pace a second after the last block (here: none).
    std::this_thread::sleep_for (1500ms);
    bool messageThreadWoke = false;
    for (const auto& thread : ratesOver (1500ms))
    {
        EXPECT_LE (thread.switchesPerSecond, maxSwitchesPerSecond) << thread.name;
        if (thread.name == pluginMessageThread)
        {
            EXPECT_LE (thread.wakesPerSecond, maxMessageThreadWakesPerSecond);
            messageThreadWoke = messageThreadWoke || thread.wakesPerSecond > 0.0;
        }
    }
    // Its timers still reach it.
    EXPECT_TRUE (messageThreadWoke);
}

INSTANTIATE_TEST_SUITE_P (Hosted, IdleInstance, testing::ValuesIn (idleCases),
                          [] (const auto& info) { return std::string (info.param.name); });
