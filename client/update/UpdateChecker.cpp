/*
 * Checks for a newer release, downloads its installer, verifies it and opens it, while showing
 * each step on the Overlay card. Network and file work runs on one Job thread at a time. Each job
 * reports back through post, which runs callbacks on the message thread and drops them if the
 * checker is gone or the job has been replaced. The state goes Checking → Current, Available or
 * Notice; then Available → Downloading → Verifying → ReadyToInstall; then openInstaller →
 * Verifying → InstallerOpen or Notice. Every change of state is followed by showCard, which
 * rebuilds the card from the checker's fields.
 */
#include "UpdateChecker.h"

#include "UpdateUrl.h"

#include <juce_cryptography/juce_cryptography.h>

namespace kelderwick::update
{

namespace
{
    const juce::String couldNotCheck { "Couldn't check for updates" };

    // A platform key starting with "mac" or "linux" picks that system's name and installer format.
    // Every other key is handled as Windows.
    bool startsWithMac (const juce::String& key)
    {
        return key.startsWith ("mac");
    }
    bool startsWithLinux (const juce::String& key)
    {
        return key.startsWith ("linux");
    }

    // The installer must still be the one the signed list names: present, the listed size, the
    // listed SHA-256.
    bool matchesList (const juce::File& file, const Installer& installer)
    {
        // The size is compared before the hash, so a missing or wrong-sized file is refused
        // without reading it. This check runs after the download and again just before launch, so
        // a file changed in between is not opened.
        return file.existsAsFile() && file.getSize() == installer.size &&
               UpdateChecker::sha256Of (file) == installer.sha256.toLowerCase();
    }
} // namespace

// The generation is stamped when the job is made; post compares it with the checker's current
// generation.
UpdateChecker::Job::Job (std::function<void (Job&)> jobBody, int jobGeneration)
    : juce::Thread ("Kelderwick updater"), generation (jobGeneration), body (std::move (jobBody))
{
}

UpdateChecker::Job::~Job()
{
    // Waits up to 8 seconds for run to return before the job is destroyed.
    stopThread (8000);
}

void UpdateChecker::Job::run()
{
    if (body)
        body (*this);
}

UpdateChecker::UpdateChecker (juce::String key, juce::String version, juce::Component& hostComponent,
                              juce::LookAndFeel* lf)
    : productKey (std::move (key)), currentVersion (std::move (version)), host (hostComponent), lookAndFeel (lf)
{
    // The checker listens to the host so componentMovedOrResized can keep the overlay covering it.
    host.addComponentListener (this);
    // Workers take weak references to the checker; the shared pointer behind them is made here,
    // on the message thread, so that no two threads race to make it.
    [[maybe_unused]] const juce::WeakReference<UpdateChecker> self (this);
}

UpdateChecker::~UpdateChecker()
{
    // The worker is stopped before anything else is torn down, so no job outlives the checker. The
    // overlay is removed from the host before it is destroyed.
    stopJob();
    host.removeComponentListener (this);
    if (overlay != nullptr)
        host.removeChildComponent (overlay.get());
    overlay.reset();
}

bool UpdateChecker::isBusy() const
{
    // These are the states in which a worker job may be running.
    return state == State::Checking || state == State::Downloading || state == State::Verifying;
}

//==============================================================================
void UpdateChecker::startJob (std::function<void (Job&)> body)
{
    // Only one job runs at a time: starting one first stops the previous one.
    stopJob();
    // Generation now differs from any stopped job's stamp. For example, at 4, stopJob makes it 5
    // and this makes it 6, so callbacks stamped 4 or 5 are dropped in post.
    ++generation;
    job = std::make_unique<Job> (std::move (body), generation);
    job->startThread (juce::Thread::Priority::low);
}

void UpdateChecker::stopJob()
{
    if (job == nullptr)
        return;
    job->signalThreadShouldExit();
    // Cancelling the connection wakes a blocked network call, so the thread can see the exit
    // signal within the wait.
    job->connection.cancel();
    job->stopThread (8000);
    job.reset();
    // Bumping the generation here also drops callbacks the stopped job had already queued. When
    // there is no job, the generation is left unchanged.
    ++generation;
}

void UpdateChecker::post (Job& worker, std::function<void (UpdateChecker&)> callback)
{
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<UpdateChecker> (this), jobGeneration = worker.generation,
         callback = std::move (callback)]
        {
            // The weak reference covers a checker destroyed after the callback was queued; the
            // generation check covers a job that has since been stopped or replaced.
            if (auto* checker = weak.get(); checker != nullptr && checker->generation == jobGeneration)
                callback (*checker);
        });
}

//==============================================================================
void UpdateChecker::checkNow()
{
    // A check or download already in progress is only shown again; no second job is started.
    if (isBusy())
    {
        showCard();
        return;
    }

    // An unparseable version of this build ends the check without going to the network.
    const auto parsed = Version::parse (currentVersion);
    if (! parsed)
    {
        messageTitle = couldNotCheck;
        messageText = "This build's version (" + currentVersion + ") is not a version number.";
        state = State::Notice;
        showCard();
        return;
    }

    // Results of any earlier check are cleared first, so a refused or failed check cannot leave an
    // older release, host list or file in place.
    release = {};
    allowedHosts.clear();
    downloadedFile.clear();
    state = State::Checking;
    showCard();

    // The job gets copies of everything it needs, so while running it reads no checker fields;
    // this is used only to reach post.
    startJob (
        [this, address = listAddress, platform = platformKey, os = thisOsVersion(), product = productKey,
         current = *parsed, key = publicKey, localHttp = allowLocalHttp] (Job& worker)
        {
            // The download of the list is capped at maxListBytes.
            auto got = worker.connection.get (address, maxListBytes);
            // After a cancel the job ends silently: whoever stopped it has already set the state.
            if (got.error == "cancelled" || worker.threadShouldExit())
                return;
            // A disallowed list address turns any answer into an error, so its body is never
            // opened.
            if (! urlAllowedForManifest (address, localHttp))
                got.error = "the update address is not https";

            if (got.error.isNotEmpty() || got.status != 200)
            {
                const auto error = got.error;
                post (worker,
                      [error] (UpdateChecker& c)
                      {
                          c.messageTitle = couldNotCheck;
                          c.messageText = "No answer from the update server (" + error +
                                          "). Check your internet connection and try again, or get the latest version "
                                          "from the download page.";
                          c.state = State::Notice;
                          c.showCard();
                      });
                return;
            }

            // The list's signature is checked against the key, and any refusal is reported with
            // its reason; nothing further is fetched.
            const auto opened = openManifest (got.body.toString(), key, localHttp);
            if (opened.refusal != Refusal::None)
            {
                const auto why = opened.why;
                post (worker,
                      [why] (UpdateChecker& c)
                      {
                          c.messageTitle = couldNotCheck;
                          c.messageText =
                              "The update information could not be verified (" + why +
                              "), so nothing was downloaded. Please get the latest version from the download page.";
                          c.state = State::Notice;
                          c.showCard();
                      });
                return;
            }

            // evaluate decides among update, no installer, newer OS needed, up to date or not
            // listed. The list's allowed hosts are stored on the checker so startDownload can
            // check the installer's address against them.
            const auto verdict = evaluate (opened.manifest, product, current, platform, os);
            post (worker,
                  [verdict, hosts = opened.manifest.allowedHosts, platform, os] (UpdateChecker& c)
                  {
                      c.allowedHosts = hosts;
                      c.checked (verdict, platform, os);
                  });
        });
}

// For example, "linux-arm64" gives "Linux", and any key that starts with neither "mac" nor "linux"
// gives "Windows".
juce::String UpdateChecker::osNameFor (const juce::String& key)
{
    if (startsWithMac (key))
        return "macOS";
    if (startsWithLinux (key))
        return "Linux";
    return "Windows";
}

void UpdateChecker::checked (const Verdict& verdict, const juce::String& key, const std::optional<Version>& thisOs)
{
    // A verdict without a release or installer leaves default values, so the cards that read them
    // still have something to show.
    release = verdict.release.value_or (Release {});
    installer = verdict.installer.value_or (Installer {});
    const auto osName = osNameFor (key);
    const auto version = release.version.toString();

    switch (verdict.kind)
    {
        case Verdict::Kind::UpdateAvailable:
            state = State::Available;
            break;
        case Verdict::Kind::NoInstaller:
            messageTitle = "Version " + version + " is available";
            messageText =
                "There is no installer for " + osName + " in this update yet. Please get it from the download page.";
            state = State::Notice;
            break;
        case Verdict::Kind::NeedsNewerOs:
            messageTitle = "Version " + version + " needs a newer " + osName;
            // This computer's OS version is added only when thisOsVersion could read one.
            messageText = "It needs " + osName + " " + installer.minOs + " or later" +
                          (thisOs ? ", and this computer has " + thisOs->toString() : juce::String()) +
                          ". The version you have keeps working.";
            state = State::Notice;
            break;
        case Verdict::Kind::UpToDate:
        // Not being listed is shown the same as being up to date.
        case Verdict::Kind::NotListed:
            state = State::Current;
            break;
    }
    showCard();
}

//==============================================================================
void UpdateChecker::startDownload()
{
    // The installer, the version and the address check are taken on the message thread, so the
    // worker never reads allowedHosts or installer.
    const auto chosen = installer;
    const auto version = release.version;
    const auto allowed = urlAllowed (chosen.url, allowedHosts, allowLocalHttp);
    downloadedFile.clear();
    receivedBytes = 0;
    progress = 0.0;
    state = State::Downloading;
    showCard();

    startJob (
        [this, chosen, version, allowed, product = productKey, platform = platformKey,
         parent = downloadsParent] (Job& worker)
        {
            // A refused address creates and deletes nothing on disk.
            if (! allowed)
            {
                post (worker,
                      [] (UpdateChecker& c)
                      {
                          c.messageTitle = "Download refused";
                          c.messageText = "The installer's address is not one we trust.";
                          c.state = State::Notice;
                          c.showCard();
                      });
                return;
            }

            // Old download folders of this product are removed before a new one is made, so only
            // the latest download is kept.
            for (const auto& old : parent.findChildFiles (juce::File::findDirectories, false, product + "-*"))
                old.deleteRecursively();

            const auto folder = makeDownloadFolder (product, parent);
            const auto file = folder.getChildFile (installerFileName (product, version, platform));
            // Starting one second in the past lets the first callback post at once whenever
            // progressIntervalMs is at most 1000.
            auto lastPost = juce::Time::getMillisecondCounterHiRes() - 1000.0;
            const auto got = worker.connection.download (
                chosen.url, file, chosen.size,
                [&] (juce::int64 received)
                {
                    // Returning false asks the connection to stop the download.
                    if (worker.threadShouldExit())
                        return false;
                    const auto now = juce::Time::getMillisecondCounterHiRes();
                    // Progress is posted at most once per interval, but the final count, where
                    // received equals the listed size, always gets through.
                    if (now - lastPost >= progressIntervalMs || received == chosen.size)
                    {
                        lastPost = now;
                        post (worker,
                              [received] (UpdateChecker& c)
                              {
                                  c.receivedBytes = received;
                                  // For example, 5 000 000 of 20 000 000 bytes gives 0.25, which
                                  // the bar shows as "25%". A size of 0 gives 0 instead of a
                                  // division by zero.
                                  c.progress =
                                      c.installer.size > 0 ? (double) received / (double) c.installer.size : 0.0;
                                  // Only the card's contents are refreshed here; the state stays
                                  // Downloading.
                                  if (c.overlay != nullptr)
                                      c.overlay->configure();
                              });
                    }
                    return true;
                });

            // Each failed or cancelled download removes its folder, so no partial installer is
            // left behind.
            if (got.error == "cancelled" || worker.threadShouldExit())
            {
                folder.deleteRecursively();
                return;
            }
            if (got.error.isNotEmpty() || got.status != 200)
            {
                folder.deleteRecursively();
                const auto error = got.error;
                post (worker,
                      [error] (UpdateChecker& c)
                      {
                          c.messageTitle = "The download didn't finish";
                          c.messageText =
                              "The update could not be downloaded (" + error +
                              "). Nothing was installed. Try again, or get the installer from the download page.";
                          c.state = State::Notice;
                          c.showCard();
                      });
                return;
            }

            // Verifying is posted before the hash is computed, so the card shows it while the file
            // is being read.
            post (worker,
                  [] (UpdateChecker& c)
                  {
                      c.state = State::Verifying;
                      c.showCard();
                  });
            if (matchesList (file, chosen))
            {
                post (worker,
                      [path = file.getFullPathName()] (UpdateChecker& c)
                      {
                          c.downloadedFile = path;
                          c.state = State::ReadyToInstall;
                          c.showCard();
                      });
            }
            else
            {
                folder.deleteRecursively();
                // A file that does not match is deleted before the user is told, and is never
                // opened.
                post (worker, [] (UpdateChecker& c) { c.hashRefused(); });
            }
        });
}

void UpdateChecker::hashRefused()
{
    messageTitle = "The download could not be verified";
    messageText = "It did not match the signed update information, so it was deleted and not opened. Try again, or get "
                  "the installer from the download page.";
    state = State::Notice;
    showCard();
}

// The saved file is checked again before launch. The card shows Verifying until the job posts its
// result.
void UpdateChecker::openInstaller()
{
    state = State::Verifying;
    showCard();
    const juce::File file (downloadedFile);
    // The check and the hand-off both run on the worker: neither may hold up the editor.
    startJob (
        [this, file, chosen = installer] (Job& worker)
        {
            if (! matchesList (file, chosen))
            {
                post (worker,
                      [file] (UpdateChecker& c)
                      {
                          // The whole random download folder is deleted, not only the file.
                          file.getParentDirectory().deleteRecursively();
                          c.downloadedFile.clear();
                          c.hashRefused();
                      });
                return;
            }
            // Success is an empty string; otherwise the text is shown with the file's path so it
            // can be opened by hand.
            const auto error = launchInstaller (file);
            post (worker,
                  [file, error] (UpdateChecker& c)
                  {
                      if (error.isNotEmpty())
                      {
                          c.messageTitle = "The installer didn't open";
                          c.messageText = error + ". It is saved at " + file.getFullPathName() +
                                          " -- you can open it from there, or get it from the download page.";
                          c.state = State::Notice;
                      }
                      else
                      {
                          c.state = State::InstallerOpen;
                      }
                      c.showCard();
                  });
        });
}

void UpdateChecker::openDownloadPage()
{
    // Only an https release page is opened; anything else falls back to the maker's site.
    const auto page = release.page.startsWith ("https://") ? release.page : juce::String (makerWebsite);
    juce::URL (page).launchInDefaultBrowser();
}

void UpdateChecker::close()
{
    state = State::Closed;
    showCard();
}

void UpdateChecker::primaryClicked()
{
    switch (state)
    {
        case State::Available:
            startDownload();
            return;
        case State::ReadyToInstall:
            openInstaller();
            return;
        // Opening the download page also closes the card.
        case State::Notice:
            openDownloadPage();
            close();
            return;
        case State::Checking:
        case State::Downloading:
        case State::Verifying:
            // In states with a running job, the job is stopped before the card closes.
            stopJob();
            break;
        case State::Closed:
        case State::Current:
        case State::InstallerOpen:
            break;
    }
    close();
}

void UpdateChecker::secondaryClicked()
{
    // Closing with Later keeps downloadedFile, so a later openInstaller can still use it.
    if (isBusy())
        stopJob();
    close();
}

bool UpdateChecker::escapePressed()
{
    // Escape does what the visible secondary button would do.
    if (overlay != nullptr && overlay->secondary.isVisible())
    {
        secondaryClicked();
        return true;
    }
    // Escape is ignored while verifying, so a check cannot be cut off halfway.
    if (state == State::Verifying)
        return true;
    if (state == State::Checking || state == State::Downloading)
        stopJob();
    close();
    return true;
}

void UpdateChecker::showCard()
{
    if (overlay == nullptr)
    {
        // The overlay is made on first use and kept; Closed only hides it.
        overlay = std::make_unique<Overlay> (*this);
        overlay->setLookAndFeel (lookAndFeel);
    }
    if (state == State::Closed)
    {
        overlay->setVisible (false);
        return;
    }
    // The overlay is added to the host only once, then fills it and comes to the front without
    // taking focus; configure then sets its texts and focus.
    if (overlay->getParentComponent() != &host)
        host.addChildComponent (*overlay);
    overlay->setBounds (host.getLocalBounds());
    overlay->setVisible (true);
    overlay->toFront (false);
    overlay->configure();
}

void UpdateChecker::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only size changes matter, because the overlay's bounds are the host's local bounds.
    if (wasResized && overlay != nullptr)
        overlay->setBounds (host.getLocalBounds());
}

//==============================================================================
juce::File UpdateChecker::downloadsFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Kelderwick Updates");
}

juce::File UpdateChecker::makeDownloadFolder (const juce::String& key, const juce::File& parent)
{
    parent.createDirectory();
    juce::Random random;
    for (;;)
    {
        // Each attempt adds a random 64-bit hex suffix and is retried until a folder is created
        // that did not exist before. The "key-" prefix is what startDownload's cleanup pattern
        // matches.
        const auto folder = parent.getChildFile (key + "-" + juce::String::toHexString (random.nextInt64()));
        if (! folder.exists() && folder.createDirectory())
            return folder;
    }
}

juce::String UpdateChecker::installerFileName (const juce::String& key, const Version& version,
                                               const juce::String& platform)
{
    // For example, platform "linux-arm64" gives key-version-linux-arm64.tar.gz. A "mac" key gives
    // a .pkg, and any other key gives -Setup.exe.
    if (startsWithMac (platform))
        return key + "-" + version.toString() + ".pkg";
    if (startsWithLinux (platform))
        return key + "-" + version.toString() + "-" + platform + ".tar.gz";
    return key + "-" + version.toString() + "-Setup.exe";
}

juce::String UpdateChecker::sha256Of (const juce::File& file)
{
    juce::FileInputStream in (file);
    // A file that cannot be opened gives an empty string; otherwise the hash is lowercase hex, as
    // matchesList expects.
    if (! in.openedOk())
        return {};
    return juce::SHA256 (in).toHexString().toLowerCase();
}

juce::String UpdateChecker::launchInstaller (const juce::File& file)
{
#if JUCE_MAC
    juce::ChildProcess process;
    // open returns once the request is handed on; whether the installer window then appears is not
    // checked.
    if (! process.start (juce::StringArray { "/usr/bin/open", "-b", "com.apple.installer", file.getFullPathName() }))
        return "macOS would not open the installer";
    return {};
#else
    // Linux plug-ins are installed by hand from the unpacked bundles: show the user the folder.
    juce::ChildProcess process;
    // The Linux build opens the download folder, not the file, and succeeds only if xdg-open exits
    // with 0 within 10 seconds.
    const auto started =
        process.start (juce::StringArray { "xdg-open", file.getParentDirectory().getFullPathName() }, 0);
    if (! started || ! process.waitForProcessToFinish (10000) || process.getExitCode() != 0)
        return "The desktop would not open the download folder";
    return {};
#endif
}

std::optional<Version> UpdateChecker::thisOsVersion()
{
    auto fromName = [] (const juce::String& name) -> std::optional<Version>
    {
        const auto tokens = juce::StringArray::fromTokens (name, " ", "");
        // Tokens are scanned from the last one back, and the first that starts with a digit is
        // parsed. For example, "Name 10 Other 11.3" gives 11.3. If that parse fails, the result is
        // empty rather than an earlier token.
        for (int i = tokens.size(); --i >= 0;)
            if (juce::CharacterFunctions::isDigit (tokens[i][0]))
                return Version::parse (tokens[i]);
        return std::nullopt;
    };

    if (auto version = fromName (juce::SystemStats::getOperatingSystemName()))
        return version;

#if JUCE_LINUX
    // The kernel's name carries no version here; the distribution's release does.
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/etc/os-release").loadFileAsString()))
        if (line.startsWith ("VERSION_ID="))
            return Version::parse (line.fromFirstOccurrenceOf ("=", false, false).unquoted());
#endif
    return std::nullopt;
}

} // namespace kelderwick::update
