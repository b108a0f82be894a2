/*
 * Decides what a verified list offers the running build. It finds the product, compares versions,
 * picks this platform's installer and checks that installer's minimum OS. The verdict keeps the
 * release whenever the product is listed, and keeps the installer once one is found.
 */
#include "UpdateVerdict.h"

namespace kelderwick::update
{

Verdict evaluate (const Manifest& manifest, const juce::String& productKey, const Version& current,
                  const juce::String& platformKey, const std::optional<Version>& thisOs)
{
    Verdict verdict;
    verdict.current = current;

    const auto product = manifest.products.find (productKey);

    if (product == manifest.products.end())
        return verdict;

    const auto& release = product->second;
    verdict.release = release;

    // Equal or older counts as up to date: 1.2 listed against 1.2.0 running gives UpToDate.
    if (release.version.compare (current) <= 0)
    {
        verdict.kind = Verdict::Kind::UpToDate;
        return verdict;
    }

    const auto installer = release.installers.find (platformKey);

    if (installer == release.installers.end())
    {
        verdict.kind = Verdict::Kind::NoInstaller;
        return verdict;
    }

    verdict.installer = installer->second;
    const auto minOs = Version::parse (installer->second.minOs);
    // An empty or unparsable min_os counts as no minimum.
    const auto osTooOld = thisOs && minOs && thisOs->compare (*minOs) < 0;
    verdict.kind = osTooOld ? Verdict::Kind::NeedsNewerOs : Verdict::Kind::UpdateAvailable;
    return verdict;
}

} // namespace kelderwick::update
