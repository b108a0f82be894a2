#pragma once

#include "UpdateManifest.h"

#include <optional>

namespace kelderwick::update
{

// What a verified list offers the running build.
struct Verdict
{
    enum class Kind
    {
        UpToDate = 0,        // the listed version is not newer
        UpdateAvailable = 1, // newer, with an installer this computer can run
        NotListed = 2,       // the list does not name this product
        NoInstaller = 3,     // newer, but nothing for this platform
        NeedsNewerOs = 4     // newer, but the installer wants a later operating system
    };

    Kind kind = Kind::NotListed;
    Version current;
    std::optional<Release> release;     // when the product is listed
    std::optional<Installer> installer; // when there is one for this platform
};

// An unknown operating system version skips the installer's minimum-version test.
Verdict evaluate (const Manifest& manifest, const juce::String& productKey, const Version& current,
                  const juce::String& platformKey, const std::optional<Version>& thisOs);

} // namespace kelderwick::update
