#pragma once

#include "UpdateBuildConfig.h"
#include "UpdateConnection.h"
#include "UpdateVerdict.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelderwick::update
{

// The editor's "Check for updates…": fetches the signed update list on a worker thread, offers a
// newer release with its notes, downloads the installer, checks its size and SHA-256 against the
// list (after the download and again before opening), and hands it to the system. Everything the
// user sees is one card over the editor.
class UpdateChecker : private juce::ComponentListener
{
public:
    enum class State
    {
        Closed = 0,
        Checking = 1,
        Current = 2,
        Available = 3,
        Downloading = 4,
        Verifying = 5,
        ReadyToInstall = 6,
        InstallerOpen = 7,
        Notice = 8
    };

    class Job : public juce::Thread
    {
    public:
        Job (std::function<void (Job&)> body, int generation);
        ~Job() override;
        void run() override;

        const int generation;
        Connection connection;

    private:
        std::function<void (Job&)> body;
    };

    class Overlay;

    UpdateChecker (juce::String productKey, juce::String currentVersion, juce::Component& host,
                   juce::LookAndFeel* lookAndFeel);
    ~UpdateChecker() override;

    void checkNow();
    void checked (const Verdict& verdict, const juce::String& platformKey, const std::optional<Version>& thisOs);
    void primaryClicked();
    void secondaryClicked();
    bool escapePressed();
    void startDownload();
    void openInstaller();
    void openDownloadPage();
    void hashRefused();
    void showCard();
    void close();
    bool isBusy() const;

    void startJob (std::function<void (Job&)> body);
    void stopJob();
    void post (Job& job, std::function<void (UpdateChecker&)> callback);

    // The system's temporary folder / "Kelderwick Updates".
    static juce::File downloadsFolder();
    static juce::File makeDownloadFolder (const juce::String& productKey, const juce::File& parent = downloadsFolder());
    static juce::String installerFileName (const juce::String& productKey, const Version& version,
                                           const juce::String& platformKey);
    static juce::String osNameFor (const juce::String& platformKey);
    static juce::String sha256Of (const juce::File& file);
    // Empty on success, else what went wrong.
    static juce::String launchInstaller (const juce::File& file);
    static std::optional<Version> thisOsVersion();

    const juce::String productKey;
    const juce::String currentVersion;
    juce::Component& host;
    juce::LookAndFeel* lookAndFeel;
    State state = State::Closed;
    Release release;
    Installer installer;
    juce::StringArray allowedHosts;
    juce::String downloadedFile;
    double progress = 0.0;
    juce::int64 receivedBytes = 0;
    juce::String messageTitle, messageText;
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Job> job;
    int generation = 0;

    // Where the list comes from and whose key signs it; tests point these at a local server.
    juce::String listAddress = juce::String ("https://") + updateServerHost + "/updates/manifest.json";
    PublicKey publicKey = makerPublicKey;
    juce::String platformKey = buildPlatformKey;
    bool allowLocalHttp = false;
    juce::File downloadsParent = downloadsFolder();

    static constexpr size_t maxListBytes = 1048576;
    static constexpr int progressIntervalMs = 80;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};

// The card: title, text, release notes, progress and two buttons, over the whole editor.
class UpdateChecker::Overlay : public juce::Component
{
public:
    class Bar : public juce::ProgressBar
    {
    public:
        Bar();
        void setValue (double newValue);
        double value = 0.0;
    };

    explicit Overlay (UpdateChecker& checker);

    void configure();
    juce::Rectangle<int> cardBounds() const { return card; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    UpdateChecker& checker;
    juce::Label title, text, progressLabel;
    juce::TextEditor notes;
    Bar bar;
    juce::TextButton primary, secondary;

private:
    juce::Rectangle<int> card;
};

} // namespace kelderwick::update
