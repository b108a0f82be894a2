#pragma once

#include "LocalHttpServer.h"
#include "UpdateTestLists.h"

#include <client/update/UpdateChecker.h>

#include <juce_cryptography/juce_cryptography.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace kelderwick::update::testing
{

inline juce::String shaOf (const juce::MemoryBlock& block)
{
    return juce::SHA256 (block.getData(), block.getSize()).toHexString().toLowerCase();
}

// An update checker for Tamberlo at the given version, reading its list from a server on this
// machine, trusting the test key, and downloading into a folder of its own.
struct CheckerFixture
{
    explicit CheckerFixture (const juce::String& currentVersion = "1.0.2")
    {
        host.setBounds (0, 0, 900, 600);
        checker = std::make_unique<UpdateChecker> ("Tamberlo", currentVersion, host, &lookAndFeel);
        checker->listAddress = server.url ("/updates/manifest.json");
        checker->publicKey = testKeys().publicKey;
        checker->allowLocalHttp = true;
        checker->platformKey = "linux-x86_64";
        // A folder of the test's own: tests running side by side must not clear each other's downloads.
        checker->downloadsParent = downloads.getFile();
    }

    ~CheckerFixture()
    {
        checker.reset();
        downloads.getFile().deleteRecursively();
    }

    void serveList (const juce::String& list)
    {
        server.route ("/updates/manifest.json", { 200, {}, { list.toRawUTF8(), list.getNumBytesAsUTF8() } });
    }

    // Pumps the message loop until the predicate holds or the time is up.
    bool waitFor (const std::function<bool()>& done, int timeoutMs = 15000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }

    bool waitForState (UpdateChecker::State wanted)
    {
        return waitFor ([&] { return checker->state == wanted; });
    }

    std::vector<juce::File> downloadFolders() const
    {
        auto found = downloads.getFile().findChildFiles (juce::File::findDirectories, false, "Tamberlo-*");
        return { found.begin(), found.end() };
    }

    juce::TemporaryFile downloads;
    LocalHttpServer server;
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Component host;
    std::unique_ptr<UpdateChecker> checker;
};

// A stand-in for the desktop's xdg-open, first on the PATH while it exists: it records what it
// was given, or fails with the given status.
class DesktopStandIn
{
public:
    explicit DesktopStandIn (int exitCode = 0)
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText (exitCode == 0 ? "#!/bin/sh\necho \"$@\" > '" + record().getFullPathName() + "'\n"
                                              : "#!/bin/sh\nexit " + juce::String (exitCode) + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~DesktopStandIn()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // What the desktop was asked to open.
    juce::String opened() const { return record().loadFileAsString().trim(); }

private:
    juce::File record() const { return folder.getChildFile ("args.txt"); }

    const juce::String oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kwt7-test-bin", "");
};

} // namespace kelderwick::update::testing
