// The release that the packaging made, end to end through the update checker: the signed list
// names the tarball with its size and SHA-256, and the checker offers it, downloads it from a
// server on this machine, verifies it and hands it to the desktop. The release files' folder
// comes from KWT7_PACKAGE_DIR (tests/package/make.sh makes it).

#include "../update/UpdateCheckerFixture.h"

#include <units/tamberlo/TamberloUnit.h>

#include <gtest/gtest.h>

using namespace kelderwick::update;
using namespace kelderwick::update::testing;
using State = UpdateChecker::State;

namespace
{
juce::File packageFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("KWT7_PACKAGE_DIR", {}));
}
} // namespace

TEST (UpdateFromPackage, TheTarballIsOfferedDownloadedVerifiedAndHandedToTheDesktop)
{
    const auto folder = packageFolder();
    ASSERT_TRUE (folder.isDirectory()) << "KWT7_PACKAGE_DIR names no folder of release files";

    const auto product = tamberlo::makeUnit().product;
    const auto version = Version::parse (product.version);
    ASSERT_TRUE (version.has_value());
    const auto tarball =
        folder.getChildFile (UpdateChecker::installerFileName (product.codeName, *version, buildPlatformKey));
    ASSERT_TRUE (tarball.existsAsFile()) << "no " << tarball.getFileName() << " in " << folder.getFullPathName();

    // The list the packaging signed: exactly its payload file, this release, this tarball.
    const auto opened =
        openManifest (folder.getChildFile ("manifest.json").loadFileAsString(), testKeys().publicKey, false);
    ASSERT_EQ (opened.refusal, Refusal::None) << opened.why;
    juce::MemoryBlock payload;
    ASSERT_TRUE (folder.getChildFile ("update-payload.json").loadFileAsData (payload));
    juce::MemoryOutputStream signedPayload;
    juce::Base64::convertFromBase64 (
        signedPayload,
        juce::JSON::parse (folder.getChildFile ("manifest.json").loadFileAsString())["payload"].toString());
    EXPECT_EQ (signedPayload.getMemoryBlock(), payload);

    ASSERT_EQ (opened.manifest.products.count (product.codeName), 1u);
    const auto& release = opened.manifest.products.at (product.codeName);
    EXPECT_EQ (release.name, product.fullName);
    EXPECT_EQ (release.version.compare (*version), 0);
    EXPECT_TRUE (release.notes.isNotEmpty());
    ASSERT_EQ (release.installers.count (buildPlatformKey), 1u);
    const auto& installer = release.installers.at (buildPlatformKey);
    EXPECT_EQ (installer.url,
               juce::String ("https://") + updateServerHost + installerDownloadPath + tarball.getFileName());
    EXPECT_EQ (installer.size, tarball.getSize());
    EXPECT_EQ (installer.sha256, UpdateChecker::sha256Of (tarball));
    EXPECT_TRUE (opened.manifest.allowedHosts.contains (updateServerHost));

    // The same payload served from this machine: only the address changes, so it is signed again.
    CheckerFixture f ("0.9");
    const auto served = juce::JSON::parse (payload.toString());
    const auto platform =
        served["products"][juce::Identifier (product.codeName)]["platforms"][juce::Identifier (buildPlatformKey)];
    set (served, "allowed_hosts", juce::Array<juce::var> { "127.0.0.1" });
    set (platform, "url", f.server.url (installerDownloadPath + tarball.getFileName()));
    f.serveList (signedList (bytesOf (juce::JSON::toString (served))));
    juce::MemoryBlock tarballBytes;
    ASSERT_TRUE (tarball.loadFileAsData (tarballBytes));
    f.server.route (installerDownloadPath + tarball.getFileName(), { 200, {}, tarballBytes });
    f.checker->platformKey = buildPlatformKey;

    f.checker->checkNow();
    ASSERT_TRUE (f.waitForState (State::Available)) << f.checker->messageText;
    EXPECT_EQ (f.checker->overlay->title.getText(), "Version " + product.version + " is available");
    EXPECT_EQ (f.checker->overlay->notes.getText(), release.notes);

    f.checker->primaryClicked();
    ASSERT_TRUE (f.waitForState (State::ReadyToInstall)) << f.checker->messageText;
    const juce::File downloaded (f.checker->downloadedFile);
    EXPECT_EQ (downloaded.getFileName(), tarball.getFileName());
    EXPECT_EQ (f.checker->receivedBytes, tarball.getSize());
    EXPECT_EQ (UpdateChecker::sha256Of (downloaded), installer.sha256);

    const DesktopStandIn desktop;
    f.checker->primaryClicked();
    ASSERT_TRUE (f.waitForState (State::InstallerOpen)) << f.checker->messageText;
    EXPECT_EQ (desktop.opened(), downloaded.getParentDirectory().getFullPathName());
}
