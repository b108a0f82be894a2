/*
 * Checks evaluate against a one-product manifest built in code, with no parsing or signing. Each
 * case gives a product key, a running version, a platform key and an optional system version. It
 * then compares the verdict kind, the echoed current version, and whether a release and an
 * installer came back. The cases show the order: an unlisted product comes first, then a running
 * version at or above the release, then a missing installer for the platform, then the system
 * minimum.
 */
#include <client/update/UpdateVerdict.h>

#include <gtest/gtest.h>

using namespace kelderwick::update;

namespace
{
Version v (const char* text)
{
    // Dereferences without a check, so every text passed here must parse.
    return *Version::parse (text);
}

// Release 1.0.3 of the product, with a Linux installer that wants at least 5.10 and a macOS one
// that names no minimum.
Manifest listing()
{
    Release release;
    release.key = "Tamberlo";
    release.name = "KW-T7 Tube Bus Limiter";
    release.version = v ("1.0.3");
    // The fields are url, size, sha256 and minimum system version; the hash stays empty because
    // only the verdict is tested.
    release.installers["linux-x86_64"] = { "https://dl.kelderwick.example/T.tar.gz", 100, "", "5.10" };
    release.installers["mac-universal"] = { "https://dl.kelderwick.example/T.pkg", 200, "", "" };

    Manifest manifest;
    manifest.products[release.key] = release;
    return manifest;
}
} // namespace

TEST (UpdateVerdict, DecidesByVersionInstallerAndOperatingSystem)
{
    using Kind = Verdict::Kind;

    struct Case
    {
        const char* what;
        const char* product;
        const char* current;
        const char* platform;
        std::optional<Version> os;
        Kind kind;
        bool hasRelease, hasInstaller;
    };

    // 5.9.9 is below 5.10, while 5.10.0 equals it because missing parts count as zero. An unknown
    // system version or an empty minimum passes. A release comes back whenever the product is
    // listed, and an installer only when a newer version exists and this platform has one.
    const Case cases[] = {
        { "product not listed", "Other", "1.0.2", "linux-x86_64", v ("6.1"), Kind::NotListed, false, false },
        { "same version", "Tamberlo", "1.0.3", "linux-x86_64", v ("6.1"), Kind::UpToDate, true, false },
        { "same version, no installer here", "Tamberlo", "1.0.3", "win-x64", v ("6.1"), Kind::UpToDate, true, false },
        { "running build is newer", "Tamberlo", "1.1", "linux-x86_64", v ("6.1"), Kind::UpToDate, true, false },
        { "newer, no installer here", "Tamberlo", "1.0.2", "win-x64", v ("6.1"), Kind::NoInstaller, true, false },
        { "newer, system too old", "Tamberlo", "1.0.2", "linux-x86_64", v ("5.9.9"), Kind::NeedsNewerOs, true, true },
        { "newer, system just new enough", "Tamberlo", "1.0.2", "linux-x86_64", v ("5.10.0"), Kind::UpdateAvailable,
          true, true },
        { "newer, system version unknown", "Tamberlo", "1.0.2", "linux-x86_64", std::nullopt, Kind::UpdateAvailable,
          true, true },
        { "newer, installer names no minimum", "Tamberlo", "1.0.2", "mac-universal", v ("1"), Kind::UpdateAvailable,
          true, true },
    };

    const auto manifest = listing();

    for (const auto& c : cases)
    {
        const auto verdict = evaluate (manifest, c.product, v (c.current), c.platform, c.os);
        EXPECT_EQ (verdict.kind, c.kind) << c.what;
        // The running version is echoed as given, so "1.1" prints back as "1.1".
        EXPECT_EQ (verdict.current.toString(), c.current) << c.what;
        EXPECT_EQ (verdict.release.has_value(), c.hasRelease) << c.what;
        EXPECT_EQ (verdict.installer.has_value(), c.hasInstaller) << c.what;

        if (verdict.release)

        {
            EXPECT_EQ (verdict.release->version.toString(), "1.0.3") << c.what;
        }

        if (verdict.installer)

        {
            // The installer must be the one listed for the case's platform, not any other.
            EXPECT_EQ (verdict.installer->url, manifest.products.at ("Tamberlo").installers.at (c.platform).url)
                << c.what;
        }
    }
}
