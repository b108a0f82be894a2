// "Check for updates…" from the editor's menu, end to end: the editor's own checker, pointed at a
// server on this machine, offers the update, downloads and verifies it and hands its folder to the
// desktop; a server that does not answer gives the "Couldn't check for updates" card.

#include <tests/update/UpdateCheckerFixture.h>

#include <client/hw/editor/HwEditor.h>
#include <client/hw/processor/HwProcessor.h>
#include <units/tamberlo/TamberloUnit.h>

#include <gtest/gtest.h>

using namespace kelderwick;
using namespace kelderwick::update::testing;
using State = update::UpdateChecker::State;

namespace
{
constexpr int updatesItem = 20007;

// Builds a real processor and its editor, then points the editor's own update checker at the local
// test server before any check is started. The menu command therefore runs the same checker the
// product uses, with only its addresses, key, platform and download folder replaced.
struct EditorCheckerFixture
{
    EditorCheckerFixture()
    {
        processor = std::make_unique<hw::Processor> (tamberlo::makeUnit());
        // createEditor returns a base-class pointer. The cast gives access to updateChecker and
        // chooseMainItem, and the unique_ptr takes ownership of the editor.
        editor.reset (static_cast<hw::Editor*> (processor->createEditor()));
        auto& checker = editor->updateChecker;
        checker.listAddress = server.url ("/updates/manifest.json");
        checker.publicKey = testKeys().publicKey;
        // The test server answers plain HTTP on the loopback address, so the checker has to be
        // allowed to fetch from it.
        checker.allowLocalHttp = true;
        checker.platformKey = "linux-x86_64";
        // The download folder sits under a temporary file's path, which the destructor removes
        // recursively once the editor is gone.
        checker.downloadsParent = downloads.getFile();
    }

    ~EditorCheckerFixture()
    {
        editor.reset();
        downloads.getFile().deleteRecursively();
    }

    // Pumps the message loop in 10 ms slices until the checker reaches the wanted state, and
    // returns false after 15 s. Polling between dispatch slices lets queued messages run while the
    // test waits, and the caller streams messageText when it fails.
    bool waitForState (State wanted)
    {
        const auto end = juce::Time::getMillisecondCounter() + 15000;
        while (editor->updateChecker.state != wanted)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }

    juce::TemporaryFile downloads;
    LocalHttpServer server;
    std::unique_ptr<hw::Processor> processor;
    std::unique_ptr<hw::Editor> editor;
};
} // namespace

TEST (EditorUpdates, TheMenuCommandChecksDownloadsAndHandsOver)
{
    EditorCheckerFixture f;
    // Byte i is (char) (i * 13 + 1), so the 200000-byte body has fixed contents whose exact size
    // and SHA-256 go into the signed list below.
    juce::MemoryBlock installer (200000);
    for (size_t i = 0; i < installer.getSize(); ++i)
        static_cast<char*> (installer.getData())[i] = (char) (i * 13 + 1);
    f.server.route ("/Tamberlo.tar.gz", { 200, {}, installer });
    const auto list = signedList (edited (
        [&] (const juce::var& payload)
        {
            set (payload, "allowed_hosts", juce::Array<juce::var> { "127.0.0.1" });
            set (update::testing::tamberlo (payload), "version", "1.0.3");
            auto linux = linuxInstaller (payload);
            set (linux, "url", f.server.url ("/Tamberlo.tar.gz"));
            set (linux, "size", (juce::int64) installer.getSize());
            set (linux, "sha256", shaOf (installer));
            remove (linux, "min_os");
            remove (update::testing::tamberlo (payload)["platforms"], "mac-universal");
        }));
    f.server.route ("/updates/manifest.json", { 200, {}, { list.toRawUTF8(), list.getNumBytesAsUTF8() } });

    f.editor->chooseMainItem (updatesItem);
    ASSERT_TRUE (f.waitForState (State::Available)) << f.editor->updateChecker.messageText;
    f.editor->updateChecker.primaryClicked();
    ASSERT_TRUE (f.waitForState (State::ReadyToInstall)) << f.editor->updateChecker.messageText;

    const DesktopStandIn desktop;
    f.editor->updateChecker.primaryClicked();
    ASSERT_TRUE (f.waitForState (State::InstallerOpen)) << f.editor->updateChecker.messageText;
    // The desktop is given the folder that holds the downloaded file, not the file itself.
    EXPECT_EQ (desktop.opened(), juce::File (f.editor->updateChecker.downloadedFile).getParentDirectory().getFullPathName());
}

TEST (EditorUpdates, AServerThatDoesNotAnswerGivesTheCard)
{
    EditorCheckerFixture f;
    f.editor->updateChecker.listAddress = "http://127.0.0.1:9/updates/manifest.json"; // nothing listens on discard
    f.editor->chooseMainItem (updatesItem);
    // Waits on messageTitle rather than on state, for up to 15 s. If time runs out, the
    // expectation below reports whatever title was reached.
    const auto end = juce::Time::getMillisecondCounter() + 15000;
    while (f.editor->updateChecker.messageTitle != "Couldn't check for updates" && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (f.editor->updateChecker.messageTitle, "Couldn't check for updates");
}
