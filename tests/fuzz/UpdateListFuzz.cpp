// The update list reader on any text, built with the signature check skipped so that generated
// lists reach the payload reader. The first byte chooses how the rest is used: as the whole list,
// or as the payload of a well-formed envelope (the common case, since few mutations of base64
// survive as base64). A list is either refused with a reason or accepted with every field valid.

#include "FuzzSupport.h"

#include <client/update/UpdateBuildConfig.h>
#include <client/update/UpdateManifest.h>
#include <client/update/UpdateUrl.h>
#include <client/update/UpdateVerdict.h>

#if ! KWT7_FUZZING
#error "this target needs the update list reader built with KWT7_FUZZING"
#endif

using namespace kelderwick::update;

namespace
{
juce::String envelopeAround (const std::uint8_t* payload, std::size_t size)
{
    const juce::MemoryBlock signature (64, true);
    return juce::String ("{\"format\": \"") + manifestFormat + "\", \"payload\": \"" +
           juce::Base64::toBase64 (payload, size) + "\", \"signature\": \"" +
           juce::Base64::toBase64 (signature.getData(), signature.getSize()) + "\"}";
}

void check (const Opened& opened, bool allowLocalHttp)
{
    if (opened.refusal != Refusal::None)
    {
        KWT7_FUZZ_CHECK (opened.why.isNotEmpty());
        KWT7_FUZZ_CHECK (opened.manifest.products.empty() && opened.manifest.allowedHosts.isEmpty());
        return;
    }

    const auto& manifest = opened.manifest;
    KWT7_FUZZ_CHECK (opened.why.isEmpty());
    KWT7_FUZZ_CHECK (! manifest.allowedHosts.isEmpty());
    for (const auto& [key, release] : manifest.products)
    {
        KWT7_FUZZ_CHECK (key == release.key && release.name.isNotEmpty());
        KWT7_FUZZ_CHECK (release.page.isEmpty() || release.page.startsWith ("https://"));
        for (const auto& [platform, installer] : release.installers)
        {
            KWT7_FUZZ_CHECK (urlAllowed (installer.url, manifest.allowedHosts, allowLocalHttp));
            KWT7_FUZZ_CHECK (installer.size >= 1 && installer.size <= (juce::int64 (1) << 32));
            KWT7_FUZZ_CHECK (core_detail::isHex64 (installer.sha256));
            KWT7_FUZZ_CHECK (installer.minOs.isEmpty() || Version::parse (installer.minOs).has_value());
        }

        // What the checker does next with an accepted list.
        const auto verdict =
            evaluate (manifest, key, *Version::parse ("1.0.2"), buildPlatformKey, Version::parse ("6.1"));
        KWT7_FUZZ_CHECK (verdict.release.has_value());
        KWT7_FUZZ_CHECK (verdict.kind != Verdict::Kind::UpdateAvailable || verdict.installer.has_value());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const bool wrapped = (data[0] & 1) != 0;
    const bool allowLocalHttp = (data[0] & 2) != 0;
    const auto text = wrapped ? envelopeAround (data + 1, size - 1) : kwt7::fuzz::utf8Text (data + 1, size - 1);
    check (openManifest (text, makerPublicKey, allowLocalHttp), allowLocalHttp);
    return 0;
}
