/*
 * Drives UpdateChecker end to end against a server on this machine. Each test builds a
 * CheckerFixture and serves a list signed with the test key, whose Linux installer points back at
 * that server with the real size and hash. It then calls checkNow and pumps the message loop with
 * waitForState until the checker reaches the state under test. From Available, primaryClicked
 * starts the download, and from ReadyToInstall it hands the folder to xdg-open, which
 * DesktopStandIn replaces. Table tests build a fresh fixture for each case, so no state, route or
 * download folder carries over.
 */
#include "UpdateCheckerFixture.h"

#include <gtest/gtest.h>

using namespace kelderwick::update;
using namespace kelderwick::update::testing;
using State = UpdateChecker::State;

namespace
{
// Byte i is (i * 7 + 3) cut to a char, so bytes 0, 1 and 2 are 3, 10 and 17; the content is the
// same on every run and any changed byte changes its SHA-256.
juce::MemoryBlock installerBytes (size_t size)
{
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) (i * 7 + 3);
    return block;
}

// A signed list for Tamberlo at the version, its Linux installer served by the test server.
juce::String listFor (LocalHttpServer& server, const juce::String& version, const juce::MemoryBlock& installer,
                      const std::function<void (const juce::var&)>& edit = {},
                      const signing::KeyPair& keys = testKeys())
{
    // The edits are made to the good payload before signing, so whatever they change, including
    // the caller's edit, is covered by the signature.
    return signedList (edited (
                           [&] (const juce::var& payload)
                           {
                               set (payload, "allowed_hosts", juce::Array<juce::var> { "127.0.0.1" });
                               set (tamberlo (payload), "version", version);
                               auto linux = linuxInstaller (payload);
                               set (linux, "url", server.url ("/Tamberlo.tar.gz"));
                               // Size and hash are taken from the real bytes, so serving exactly
                               // these bytes passes verification and serving anything else fails
                               // it.
                               set (linux, "size", (juce::int64) installer.getSize());
                               set (linux, "sha256", shaOf (installer));
                               // Without min_os (5.10 in the good payload) the system version
                               // cannot decide the verdict, unless a case's edit sets it again, as
                               // "newer OS" does with 999.0.
                               remove (linux, "min_os");
                               // Leaves linux-x86_64, the fixture's platformKey, as the only
                               // installer, so a case that removes it leaves none.
                               remove (tamberlo (payload)["platforms"], "mac-universal");
                               // The caller's edit runs last so it can undo any of the changes
                               // above.
                               if (edit)
                                   edit (payload);
                           }),
                       keys);
}

} // namespace

TEST (UpdateChecker, VerdictsEndOnTheirCards)
{
    const auto installer = installerBytes (1000);
    struct Case
    {
        const char* what;
        juce::String version;
        std::function<void (const juce::var&)> edit;
        State state;
        const char* title;
        const char* textPart;
    };
    // The fixture runs 1.0.2, so 1.0.3 is newer and 1.0.2 is the same. "not listed" removes the
    // product, so no product name is available and the text says "this plug-in".
    const Case cases[] = {
        { "newer", "1.0.3", {}, State::Available, "Version 1.0.3 is available", "You have 1.0.2" },
        { "same",
          "1.0.2",
          {},
          State::Current,
          "You're up to date (1.0.2)",
          "There is no newer version of KW-T7 Tube Bus Limiter." },
        { "not listed", "1.0.3", [] (const juce::var& p) { remove (p["products"], "Tamberlo"); }, State::Current,
          "You're up to date (1.0.2)", "this plug-in" },
        { "no installer", "1.0.3", [] (const juce::var& p) { remove (tamberlo (p)["platforms"], "linux-x86_64"); },
          State::Notice, "Version 1.0.3 is available", "There is no installer for Linux in this update yet." },
        { "newer OS", "1.0.3", [] (const juce::var& p) { set (linuxInstaller (p), "min_os", "999.0"); }, State::Notice,
          "Version 1.0.3 needs a newer Linux", "It needs Linux 999.0 or later" },
    };
    for (const auto& c : cases)
    {
        CheckerFixture f;
        f.serveList (listFor (f.server, c.version, installer, c.edit));
        f.checker->checkNow();
        // checkNow moves to Checking before returning, before any reply can arrive.
        EXPECT_EQ (f.checker->state, State::Checking);
        ASSERT_TRUE (f.waitForState (c.state))
            << c.what << ": " << (int) f.checker->state << " " << f.checker->messageText;
        ASSERT_NE (f.checker->overlay, nullptr);
        EXPECT_EQ (f.checker->overlay->title.getText(), c.title) << c.what;
        EXPECT_TRUE (f.checker->overlay->text.getText().contains (c.textPart))
            << c.what << ": " << f.checker->overlay->text.getText();
        // Only the Available card shows the notes, which come from the good payload's "notes".
        if (c.state == State::Available)
        {
            EXPECT_TRUE (f.checker->overlay->notes.isVisible());
            EXPECT_EQ (f.checker->overlay->notes.getText(), "Smoother release.");
            EXPECT_EQ (f.checker->overlay->primary.getButtonText(), "Download and install");
        }
    }
}

TEST (UpdateChecker, FailedFetchesAndForeignSignaturesGiveNotices)
{
    struct Case
    {
        const char* what;
        std::function<void (CheckerFixture&)> serve;
        const char* textPart;
    };
    // The 404 case adds no route. The 302 case expects a notice naming the status, so the redirect
    // is reported rather than followed. The third list is signed by a key from another seed, which
    // the checker does not hold.
    const Case cases[] = {
        { "404", [] (CheckerFixture&) {}, "(the update server answered 404)" },
        { "redirect",
          [] (CheckerFixture& f) {
              f.server.route ("/updates/manifest.json",
                              { 302, "Location: " + f.server.url ("/elsewhere") + "\r\n", {} });
          },
          "(the update server answered 302)" },
        { "other key",
          [] (CheckerFixture& f) {
              f.serveList (
                  listFor (f.server, "1.0.3", installerBytes (10), {}, signing::keyPairFromSeed ({ 1, 2, 3 })));
          },
          "The update information could not be verified (" },
    };
    for (const auto& c : cases)
    {
        CheckerFixture f;
        // The route must exist before checkNow sends its request.
        c.serve (f);
        f.checker->checkNow();
        ASSERT_TRUE (f.waitForState (State::Notice)) << c.what;
        EXPECT_EQ (f.checker->messageTitle, "Couldn't check for updates");
        EXPECT_TRUE (f.checker->messageText.contains (c.textPart)) << c.what << ": " << f.checker->messageText;
        EXPECT_EQ (f.checker->overlay->primary.getButtonText(), "Open download page");
    }
}

TEST (UpdateChecker, ListSizeCapIsExactlyOneMebibyte)
{
    LocalHttpServer server;
    // Both blocks are zero-filled: 1048576 is 1024 × 1024, so the cap is checked at the limit and
    // one byte over.
    server.route ("/exact", { 200, {}, juce::MemoryBlock (1048576, true) });
    server.route ("/over", { 200, {}, juce::MemoryBlock (1048577, true) });
    // Uses Connection directly, with no checker, to test only the byte cap.
    Connection exact, over;
    const auto gotExact = exact.get (server.url ("/exact"), UpdateChecker::maxListBytes);
    EXPECT_EQ (gotExact.error, "");
    EXPECT_EQ (gotExact.body.getSize(), 1048576u);
    EXPECT_EQ (over.get (server.url ("/over"), UpdateChecker::maxListBytes).error, "the reply was too large");
}

TEST (UpdateChecker, DownloadsVerifiesAndHandsTheFolderToTheDesktop)
{
    CheckerFixture f;
    const auto installer = installerBytes (300000);
    f.serveList (listFor (f.server, "1.0.3", installer));
    f.server.route ("/Tamberlo.tar.gz", { 200, {}, installer });

    // An earlier download's folder is cleared first.
    const auto stale = UpdateChecker::makeDownloadFolder ("Tamberlo", f.downloads.getFile());
    // The stale folder was made before the check, so clearing it is part of this download.
    f.checker->checkNow();
    ASSERT_TRUE (f.waitForState (State::Available));
    // On the Available card the primary button starts the download, and the state is already
    // Downloading when the call returns.
    f.checker->primaryClicked();
    EXPECT_EQ (f.checker->state, State::Downloading);
    ASSERT_TRUE (f.waitForState (State::ReadyToInstall)) << f.checker->messageText;
    EXPECT_FALSE (stale.exists());
    EXPECT_EQ (f.checker->receivedBytes, 300000);
    EXPECT_DOUBLE_EQ (f.checker->progress, 1.0);
    // downloadedFile holds a path string; it is empty when no download was kept.
    const juce::File file (f.checker->downloadedFile);
    EXPECT_EQ (file.getFileName(), "Tamberlo-1.0.3-linux-x86_64.tar.gz");
    // Hashes the file on disk again, so the check covers what was written, not only what was
    // received.
    EXPECT_EQ (UpdateChecker::sha256Of (file), shaOf (installer));
    EXPECT_EQ (f.checker->overlay->primary.getButtonText(), "Open the installer");

    // The folder goes to xdg-open; a stand-in on the PATH records what it was given.
    {
        const DesktopStandIn desktop;
        f.checker->primaryClicked();
        ASSERT_TRUE (f.waitForState (State::InstallerOpen)) << f.checker->messageText;
        // xdg-open receives the folder holding the archive, not the archive itself.
        EXPECT_EQ (desktop.opened(), file.getParentDirectory().getFullPathName());
    }

    // A stand-in that fails gives the notice and keeps the file.
    const DesktopStandIn failing (3);
    EXPECT_EQ (UpdateChecker::launchInstaller (file), "The desktop would not open the download folder");
}

TEST (UpdateChecker, BadDownloadsAreDeletedAndNeverOpened)
{
    const auto installer = installerBytes (200000);
    struct Case
    {
        const char* what;
        juce::MemoryBlock served;
        const char* title;
        const char* textPart;
    };
    // Flips the lowest bit of byte 1000: same size as the list says, different hash.
    auto tampered = installer;
    static_cast<char*> (tampered.getData())[1000] ^= 1;
    auto longer = installer;
    // One extra byte makes 200001 bytes against the listed 200000.
    longer.append ("x", 1);
    const Case cases[] = {
        { "hash", tampered, "The download could not be verified", "so it was deleted and not opened" },
        { "longer", longer, "The download didn't finish", "(the download is larger than the update list says)" },
        { "shorter", juce::MemoryBlock (installer.getData(), 150000), "The download didn't finish",
          "(the download stopped part way (150000 of 200000 bytes))" },
    };
    for (const auto& c : cases)
    {
        CheckerFixture f;
        f.serveList (listFor (f.server, "1.0.3", installer));
        // Every case serves bytes that differ from those the list was built from.
        f.server.route ("/Tamberlo.tar.gz", { 200, {}, c.served });
        f.checker->checkNow();
        ASSERT_TRUE (f.waitForState (State::Available)) << c.what;
        f.checker->primaryClicked();
        ASSERT_TRUE (f.waitForState (State::Notice)) << c.what;
        EXPECT_EQ (f.checker->messageTitle, c.title) << c.what;
        EXPECT_TRUE (f.checker->messageText.contains (c.textPart)) << c.what << ": " << f.checker->messageText;
        // No Tamberlo-* folder and no downloadedFile remain, so nothing bad is left to open.
        EXPECT_TRUE (f.downloadFolders().empty()) << c.what;
        EXPECT_EQ (f.checker->downloadedFile, "");
    }
}

TEST (UpdateChecker, CancelStopsAStalledDownloadAtOnceAndLeavesNothing)
{
    CheckerFixture f;
    const auto installer = installerBytes (400000);
    f.serveList (listFor (f.server, "1.0.3", installer));
    f.server.route ("/Tamberlo.tar.gz", { 200, {}, installer, 100000 });
    f.checker->checkNow();
    ASSERT_TRUE (f.waitForState (State::Available));
    f.checker->primaryClicked();
    // Waits for the first bytes so the cancel lands on a running download, and the next line
    // checks it has not finished.
    ASSERT_TRUE (f.waitFor ([&] { return f.checker->receivedBytes > 0; }));
    EXPECT_LT (f.checker->receivedBytes, 400000);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // On the Downloading card the secondary button cancels.
    f.checker->secondaryClicked();
    // The connection's own time-out is 20 s: a stall must not hold the editor anywhere near that.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
    EXPECT_EQ (f.checker->state, State::Closed);
    // The job is gone as soon as the cancel returns, not later.
    EXPECT_EQ (f.checker->job, nullptr);
    EXPECT_TRUE (f.downloadFolders().empty());
    // The predicate never holds, so this pumps the loop for 200 ms, giving any queued result time
    // to arrive and change the state.
    f.waitFor ([] { return false; }, 200);
    EXPECT_EQ (f.checker->state, State::Closed) << "no late result";
}

// The editor closes while a download runs: the checker goes with it, and nothing reaches it later.
TEST (UpdateChecker, ClosingMidDownloadIsSafe)
{
    // Held by pointer so the fixture can be destroyed part way through the test.
    auto f = std::make_unique<CheckerFixture>();
    const auto installer = installerBytes (400000);
    f->serveList (listFor (f->server, "1.0.3", installer));
    f->server.route ("/Tamberlo.tar.gz", { 200, {}, installer, 200000 });
    f->checker->checkNow();
    ASSERT_TRUE (f->waitForState (State::Available));
    f->checker->primaryClicked();
    ASSERT_TRUE (f->waitFor ([&] { return f->checker->receivedBytes > 0; }));
    // Destroys the checker while bytes are still arriving, then pumps the loop so anything already
    // queued for it runs.
    f->checker.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    f.reset();
}

TEST (UpdateChecker, CheckWhileDownloadingShowsTheDownloadAgain)
{
    CheckerFixture f;
    const auto installer = installerBytes (400000);
    f.serveList (listFor (f.server, "1.0.3", installer));
    f.server.route ("/Tamberlo.tar.gz", { 200, {}, installer, 100000 });
    f.checker->checkNow();
    ASSERT_TRUE (f.waitForState (State::Available));
    f.checker->primaryClicked();
    // Counts the list requests made so far, to show that the second checkNow adds none.
    const auto listRequests = f.server.requestsFor ("/updates/manifest.json");
    // A check while a download runs shows the download card again rather than starting a new
    // check.
    f.checker->checkNow();
    EXPECT_EQ (f.checker->state, State::Downloading);
    EXPECT_TRUE (f.checker->overlay->isVisible());
    f.waitFor ([] { return false; }, 100);
    EXPECT_EQ (f.server.requestsFor ("/updates/manifest.json"), listRequests);
    // Escape on the download card closes it.
    f.checker->escapePressed();
    EXPECT_EQ (f.checker->state, State::Closed);
}

TEST (UpdateChecker, SupportFunctions)
{
    const auto v = *Version::parse ("1.0.3");
    // Each platform key maps to its own file name pattern: .pkg, -Setup.exe, or the key and
    // .tar.gz.
    EXPECT_EQ (UpdateChecker::installerFileName ("Tamberlo", v, "mac-universal"), "Tamberlo-1.0.3.pkg");
    EXPECT_EQ (UpdateChecker::installerFileName ("Tamberlo", v, "win-x64"), "Tamberlo-1.0.3-Setup.exe");
    EXPECT_EQ (UpdateChecker::installerFileName ("Tamberlo", v, "linux-x86_64"), "Tamberlo-1.0.3-linux-x86_64.tar.gz");
    EXPECT_EQ (UpdateChecker::osNameFor ("mac-universal"), "macOS");
    // linux-arm64 is not in the list's platforms, yet it still maps to Linux.
    EXPECT_EQ (UpdateChecker::osNameFor ("linux-arm64"), "Linux");
    EXPECT_EQ (UpdateChecker::osNameFor ("win-x64"), "Windows");

    const juce::TemporaryFile parent;
    const auto a = UpdateChecker::makeDownloadFolder ("Tamberlo", parent.getFile());
    // Two folders for the same product under one parent are distinct directories.
    const auto b = UpdateChecker::makeDownloadFolder ("Tamberlo", parent.getFile());
    EXPECT_TRUE (a.isDirectory());
    EXPECT_NE (a, b);
    EXPECT_TRUE (a.getFileName().startsWith ("Tamberlo-"));
    parent.getFile().deleteRecursively();
    // A file that cannot be read hashes to the empty string.
    EXPECT_EQ (UpdateChecker::sha256Of (juce::File ("/nonexistent/file")), "");
}
