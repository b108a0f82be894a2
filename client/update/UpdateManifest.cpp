/*
 * Turns the text of a signed update list into a Manifest, or into a refusal with a reason the user
 * can be shown. openManifest checks the envelope's format, payload and signature fields and
 * decodes both from base64. It verifies the Ed25519 signature over the format identifier plus the
 * payload, and only then parses the payload as JSON. readRelease and readInstaller check each
 * product and platform against the list's own allowed hosts. The first fault anywhere refuses the
 * whole list.
 */
#include "UpdateManifest.h"

#include "UpdateUrl.h"

#include <client/hw/core/HwJson.h>

#include <cstring>
#include <limits>
#include <optional>

namespace kelderwick::update
{

namespace
{
    constexpr const char* notManifest = "not a Kelderwick update manifest";
    constexpr const char* notSigned = "the update list is not signed";
    constexpr const char* payloadNotBase64 = "the update list's payload is not base64";
    constexpr const char* signatureMalformed = "the update list's signature is malformed";
    constexpr const char* signatureFails = "the update list's signature does not verify";
    constexpr const char* unknownSchema = "unknown update list schema";
    constexpr const char* noHosts = "the update list names no download hosts";
    constexpr const char* noProducts = "the update list has no products";

    // A real list nests five levels; this leaves room for fields added later.
    constexpr int maxJsonDepth = 64;

    // 4 GiB: larger than any installer we would ship, small enough to catch a garbled number.
    constexpr juce::int64 maxInstallerBytes = juce::int64 (1) << 32;

    // JUCE's reader would overflow on integers beyond 64 bits (2^64 + 1 would read as 1) and on
    // long exponents; the guarded reader reads those numbers as null, so such a field fails with
    // its own reason.
    juce::var parseJson (const juce::String& text)
    {
        // The depth scan runs before the reader, which recurses once per level. Either failure
        // gives a void var, and every caller treats that as "not an object".
        juce::var result;
        return core_detail::nestsWithin (text, maxJsonDepth) && hw::parseJson (text, result).wasOk() ? result
                                                                                                     : juce::var();
    }

    std::optional<juce::MemoryBlock> fromBase64 (const juce::String& text)
    {
        juce::MemoryOutputStream bytes;

        // A failed decode is absent. An empty input decodes to an empty block, which openManifest
        // rules out separately for both the payload and the signature.
        if (! juce::Base64::convertFromBase64 (bytes, text))
            return std::nullopt;

        return bytes.getMemoryBlock();
    }

    // Reading invalid UTF-8 would run past the end of the bytes, and a zero byte would cut the
    // text short, so either makes the payload unreadable.
    bool isCleanUtf8 (const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto size = bytes.getSize();

        // The size cap protects the cast to int that isValidString needs.
        return size <= (size_t) std::numeric_limits<int>::max() && std::memchr (data, 0, size) == nullptr &&
               juce::CharPointer_UTF8::isValidString (data, (int) size);
    }

    juce::StringArray collectHosts (const juce::var& entries)
    {
        juce::StringArray hosts;

        // Entries with capital letters are dropped rather than lowered, because urlAllowed
        // compares against the lower-cased host. For example, "Files.Host" is skipped while
        // "files.host" is kept. Entries that are not strings are skipped silently.
        if (const auto* array = entries.getArray())
            for (const auto& entry : *array)
                if (entry.isString() && entry.toString().isNotEmpty() &&
                    entry.toString() == entry.toString().toLowerCase())
                    hosts.add (entry.toString());

        return hosts;
    }

    // Only a JSON integer is a size: a fraction or a text is not.
    juce::int64 readSize (const juce::var& value)
    {
        // Anything else yields 0, which readInstaller refuses as "no size".
        return value.isInt() || value.isInt64() ? (juce::int64) value : 0;
    }

    // The installer, or the reason it cannot be offered.
    std::optional<juce::String> readInstaller (const juce::var& platform, const juce::StringArray& hosts,
                                               bool allowLocalHttp, Installer& installer)
    {
        // Missing fields read as empty strings or 0 and fail the checks below.
        installer.url = platform["url"].toString();
        installer.size = readSize (platform["size"]);
        installer.sha256 = platform["sha256"].toString();
        installer.minOs = platform["min_os"].toString();

        if (! urlAllowed (installer.url, hosts, allowLocalHttp))
            return "the installer is not https on an allowed host";

        // Accepted sizes run from 1 to 2^32 inclusive. A missing, negative or fractional size
        // lands on 0 or below and is refused.
        if (installer.size < 1 || installer.size > maxInstallerBytes)
            return "no size";

        if (! core_detail::isHex64 (installer.sha256))
            return "no sha256";

        // An empty min_os means no minimum. A present one must parse, so that evaluate can compare
        // it with this computer's version.
        if (installer.minOs.isNotEmpty() && ! Version::parse (installer.minOs))
            return "min_os is not a version";

        return std::nullopt;
    }

    // The release, or the reason it cannot be offered (already naming the product and platform).
    std::optional<juce::String> readRelease (const juce::String& key, const juce::var& product,
                                             const juce::StringArray& hosts, bool allowLocalHttp, Release& release)
    {
        release.key = key;
        release.name = product["name"].toString();
        release.notes = product["notes"].toString();
        release.page = product["page"].toString();
        // parse trims the text and drops a leading "v", so "v2.1" is stored as 2.1.
        const auto version = Version::parse (product["version"].toString());

        if (! version || release.name.isEmpty())
            return key + ": no name or version";

        release.version = *version;

        // Only the page's scheme is checked; its host need not be among the allowed hosts.
        if (release.page.isNotEmpty() && ! release.page.startsWith ("https://"))
            return key + ": the page is not https";

        auto* platforms = product["platforms"].getDynamicObject();

        if (platforms == nullptr)
            return key + ": no platforms";

        // A product whose platforms object is empty passes with no installers. evaluate then
        // reports NoInstaller whenever its version is newer.
        for (const auto& [name, platform] : platforms->getProperties())
        {
            Installer installer;

            // The reason names both product and platform, for example "synth mac: no sha256".
            if (auto fault = readInstaller (platform, hosts, allowLocalHttp, installer))
                return key + " " + name.toString() + ": " + *fault;

            release.installers[name.toString()] = std::move (installer);
        }

        return std::nullopt;
    }
} // namespace

Opened openManifest (const juce::String& text, const PublicKey& publicKey, bool allowLocalHttp)
{
    using core_detail::refuse;

    const auto envelope = parseJson (text);

    // A non-object, a wrong format string and a non-string payload are all NotManifest, and are
    // refused before the signature is examined.
    if (envelope.getDynamicObject() == nullptr || envelope["format"].toString() != manifestFormat ||
        ! envelope["payload"].isString())
        return refuse (Refusal::NotManifest, notManifest);

    if (! envelope.hasProperty ("signature") || envelope["signature"].toString().isEmpty())
        return refuse (Refusal::Unsigned, notSigned);

    const auto payloadText = envelope["payload"].toString();
    // An empty payload string is treated like one that is not base64.
    const auto payload = payloadText.isEmpty() ? std::nullopt : fromBase64 (payloadText);

    if (! payload || payload->isEmpty())
        return refuse (Refusal::NotManifest, payloadNotBase64);

    const auto signatureBytes = fromBase64 (envelope["signature"].toString());
    Signature signature {};

    // The signature must decode to exactly 64 bytes, the size copyTo below fills.
    if (! signatureBytes || signatureBytes->getSize() != signature.size())
        return refuse (Refusal::BadSignature, signatureMalformed);

    signatureBytes->copyTo (signature.data(), 0, signature.size());

#if KWT7_FUZZING
    // Fuzzing builds only: lets generated lists reach the payload reader. Never set for a release.
    juce::ignoreUnused (publicKey);
#else
    // The signature covers the format identifier as well, so a payload signed under another
    // identifier does not verify here.
    const auto message = core_detail::signedMessage (*payload);

    if (! verifyEd25519 (signature, publicKey,
                         { static_cast<const unsigned char*> (message.getData()), message.getSize() }))
        return refuse (Refusal::BadSignature, signatureFails);
#endif

    // The payload becomes text only after the signature check, so the JSON reader sees verified
    // bytes unless the fuzzing switch is set.
    const auto content = isCleanUtf8 (*payload)
                             ? parseJson (juce::String::fromUTF8 (static_cast<const char*> (payload->getData()),
                                                                  (int) payload->getSize()))
                             : juce::var();

    // Read wide, so that 2^32 + 1 cannot pass for 1.
    if (content.getDynamicObject() == nullptr || (juce::int64) content["schema"] != 1)
        return refuse (Refusal::BadContent, unknownSchema);

    Opened opened;
    auto& manifest = opened.manifest;
    // issued is kept as text and not checked.
    manifest.issued = content["issued"].toString();
    manifest.allowedHosts = collectHosts (content["allowed_hosts"]);

    // With no hosts, no installer could pass urlAllowed, so the list is refused here with a
    // plainer reason.
    if (manifest.allowedHosts.isEmpty())
        return refuse (Refusal::BadContent, noHosts);

    auto* products = content["products"].getDynamicObject();

    if (products == nullptr)
        return refuse (Refusal::BadContent, noProducts);

    // The first product with a fault refuses the whole list, so one bad entry also hides every
    // good one.
    for (const auto& [name, product] : products->getProperties())
    {
        Release release;

        if (auto fault = readRelease (name.toString(), product, manifest.allowedHosts, allowLocalHttp, release))
            return refuse (Refusal::BadContent, *fault);

        manifest.products[release.key] = std::move (release);
    }

    return opened;
}

namespace core_detail
{
    Opened refuse (Refusal refusal, const juce::String& why)
    {
        return { refusal, why, {} };
    }

    bool isHex64 (const juce::String& text)
    {
        // Capital hex digits are refused. For example, 64 digits that include "AB" fail, matching
        // the lower-case form Installer promises.
        return text.length() == 64 && text.containsOnly ("0123456789abcdef");
    }

    juce::MemoryBlock signedMessage (const juce::MemoryBlock& payload)
    {
        juce::MemoryBlock message (manifestFormat, std::strlen (manifestFormat));
        message.append ("\n", 1);
        message.append (payload.getData(), payload.getSize());
        return message;
    }

    bool nestsWithin (const juce::String& json, int maxDepth)
    {
        int depth = 0;
        juce::juce_wchar quote = 0; // the open string's quote character, or 0 outside strings

        for (auto c = json.getCharPointer(); ! c.isEmpty();)
        {
            const auto ch = c.getAndAdvance();

            if (quote != 0)
            {
                // An escaped character is skipped as a whole, so \" does not end the string. A
                // backslash at the very end of the text is left alone.
                if (ch == '\\' && ! c.isEmpty())
                    ++c;
                else if (ch == quote)
                    quote = 0;
            }
            else if (ch == '"' || ch == '\'')
            {
                // Single quotes open strings too, so brackets inside either kind of quoted text
                // are not counted.
                quote = ch;
            }
            else if (ch == '{' || ch == '[')
            {
                // Counting on the way in is enough. With maxDepth 64, the 65th unclosed opener
                // returns false, whatever follows it.
                if (++depth > maxDepth)
                    return false;
            }
            else if (ch == '}' || ch == ']')
            {
                // Clamping at 0 stops stray closers from banking depth for later openers. Without
                // it, "]]]" followed by 67 "[" would peak at 64; with it, the count reaches 65 and
                // fails.
                depth = std::max (0, depth - 1);
            }
        }

        // Unbalanced text passes this scan; the JSON reader then refuses it.
        return true;
    }
} // namespace core_detail

} // namespace kelderwick::update
