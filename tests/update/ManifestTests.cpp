/*
 * Checks openManifest against signed update lists built from the shared good payload: a genuine
 * list with every field it reads, the edge cases it accepts, and a table of faults, each with its
 * refusal kind and exact reason text. Payload rows edit the payload through edited() and re-sign
 * it with signedList; envelope rows assemble envelope() from base64 parts so the signature stays
 * valid while one envelope field changes. Every refusal must also leave products and allowed hosts
 * empty, so nothing read before the fault survives.
 */
#include "UpdateTestLists.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kelderwick::update;
using namespace kelderwick::update::testing;

TEST (UpdateManifest, AcceptsAGenuineListAndReadsEveryField)
{
    // The third argument false keeps local http installers out, as the next test shows.
    const auto opened =
        openManifest (signedList (bytesOf (juce::JSON::toString (goodPayload()))), testKeys().publicKey, false);

    ASSERT_EQ (opened.refusal, Refusal::None) << opened.why;
    EXPECT_EQ (opened.why, "");

    const auto& manifest = opened.manifest;
    EXPECT_EQ (manifest.issued, "2026-12-01T10:00:00Z");
    EXPECT_EQ (manifest.allowedHosts, juce::StringArray ("dl.kelderwick.example", "cdn.kelderwick.example"));
    ASSERT_EQ (manifest.products.size(), 2u);

    const auto& release = manifest.products.at ("Tamberlo");
    EXPECT_EQ (release.key, "Tamberlo");
    EXPECT_EQ (release.name, "KW-T7 Tube Bus Limiter");
    EXPECT_EQ (release.notes, "Smoother release.");
    EXPECT_EQ (release.page, "https://kelderwick.example/kw-t7");
    EXPECT_EQ (release.version.toString(), "1.0.3");
    ASSERT_EQ (release.installers.size(), 2u);

    const auto& linuxBuild = release.installers.at ("linux-x86_64");
    EXPECT_EQ (linuxBuild.url, "https://dl.kelderwick.example/Tamberlo-1.0.3.tar.gz");
    // 2^32 is accepted while the table refuses 2^32 + 1, so sizes are read as 64-bit numbers and
    // the upper bound lies between those two.
    EXPECT_EQ (linuxBuild.size, juce::int64 (1) << 32);
    EXPECT_EQ (linuxBuild.sha256, sha);
    EXPECT_EQ (linuxBuild.minOs, "5.10");

    const auto& mac = release.installers.at ("mac-universal");
    // An explicit port 443 is accepted; the table refuses the same host on 8443.
    EXPECT_EQ (mac.url, "https://cdn.kelderwick.example:443/Tamberlo-1.0.3.pkg");
    EXPECT_EQ (mac.size, 1);
    // A missing min_os reads as empty text.
    EXPECT_EQ (mac.minOs, "");

    const auto& other = manifest.products.at ("Other");
    EXPECT_EQ (other.version.toString(), "2");
    EXPECT_EQ (other.page, "");
    // A product with no installers still opens, with an empty installer map.
    EXPECT_TRUE (other.installers.empty());
}

TEST (UpdateManifest, AcceptsAListWithoutProductsAndLocalHttpOnlyWhenAllowed)
{
    // An empty products object is accepted, whereas a list with no products key is refused in the
    // table.
    const auto empty =
        openManifest (signedList (edited ([] (auto& p) { set (p, "products", new juce::DynamicObject()); })),
                      testKeys().publicKey, false);
    EXPECT_EQ (empty.refusal, Refusal::None) << empty.why;
    EXPECT_TRUE (empty.manifest.products.empty());

    const auto local = signedList (
        edited ([] (auto& p) { set (linuxInstaller (p), "url", "http://127.0.0.1:8080/Tamberlo-1.0.3.tar.gz"); }));
    EXPECT_EQ (openManifest (local, testKeys().publicKey, true).refusal, Refusal::None);
    EXPECT_EQ (openManifest (local, testKeys().publicKey, false).why,
               "Tamberlo linux-x86_64: the installer is not https on an allowed host");
}

namespace
{
struct RefusalCase
{
    const char* what;
    // A function, so each list is built when the loop calls it rather than when the table is
    // initialised.
    std::function<juce::String()> list;
    Refusal refusal;
    juce::String why;
};

juce::String withInstaller (const char* key, const juce::var& value)
{
    // Changes one field of the linux-x86_64 installer and re-signs, so the signature stays good
    // and only that field can cause the refusal.
    return signedList (edited ([=] (auto& p) { set (linuxInstaller (p), key, value); }));
}

juce::String withoutInstaller (const char* key)
{
    return signedList (edited ([=] (auto& p) { remove (linuxInstaller (p), key); }));
}

juce::String withProduct (const char* key, const juce::var& value)
{
    return signedList (edited ([=] (auto& p) { set (tamberlo (p), key, value); }));
}

juce::MemoryBlock payloadBytes()
{
    // Editing with a no-op yields the good payload's bytes unchanged, the same bytes goodSignature
    // covers.
    return edited ([] (auto&) {});
}

// The good payload's signature, cut or lengthened to the given number of bytes.
juce::String signatureOfLength (size_t length)
{
    const auto signature = signing::sign (core_detail::signedMessage (payloadBytes()), testKeys());
    juce::MemoryBlock bytes (signature.data(), signature.size());
    // Cutting drops trailing bytes and lengthening pads with zero bytes: 63 loses the last byte,
    // 65 adds one zero.
    bytes.setSize (length, true);
    return base64 (bytes);
}

juce::String goodSignature()
{
    // 64 bytes is the full Ed25519 signature, so this is the good signature itself.
    return signatureOfLength (64);
}

juce::String nestedJson (int depth)
{
    // Depth 3 gives "[[[]]]"; the rows use 200000 levels and expect an ordinary refusal rather
    // than a crash.
    return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
}

// Reason texts shared by several rows; installer reasons name the product and then the platform.
const juce::String badSize = "Tamberlo linux-x86_64: no size";
const juce::String badHost = "Tamberlo linux-x86_64: the installer is not https on an allowed host";
const juce::String noSha = "Tamberlo linux-x86_64: no sha256";
const juce::String notManifest = "not a Kelderwick update manifest";
const juce::String badSchema = "unknown update list schema";

// Rows run from the outer envelope inwards: envelope, payload frame, product, installer.
const RefusalCase refusalCases[] = {
    // The envelope.
    { "not JSON", [] { return juce::String ("update list"); }, Refusal::NotManifest, notManifest },
    { "JSON but not an object", [] { return juce::String ("[1, 2]"); }, Refusal::NotManifest, notManifest },
    { "another format", [] { return envelope ("keld-update-manifest/2", base64 (payloadBytes()), goodSignature()); },
      Refusal::NotManifest, notManifest },
    { "no format", [] { return envelope ({}, base64 (payloadBytes()), goodSignature()); }, Refusal::NotManifest,
      notManifest },
    { "payload not a string", [] { return envelope (manifestFormat, 12, goodSignature()); }, Refusal::NotManifest,
      notManifest },
    { "nested deeper than any list", [] { return "{\"format\": " + nestedJson (200000) + "}"; }, Refusal::NotManifest,
      notManifest },
    { "no signature", [] { return envelope (manifestFormat, base64 (payloadBytes()), {}); }, Refusal::Unsigned,
      "the update list is not signed" },
    { "empty signature", [] { return envelope (manifestFormat, base64 (payloadBytes()), ""); }, Refusal::Unsigned,
      "the update list is not signed" },
    { "empty payload", [] { return envelope (manifestFormat, "", goodSignature()); }, Refusal::NotManifest,
      "the update list's payload is not base64" },
    { "payload not base64", [] { return envelope (manifestFormat, "e30*", goodSignature()); }, Refusal::NotManifest,
      "the update list's payload is not base64" },
    { "signature not base64", [] { return envelope (manifestFormat, base64 (payloadBytes()), "not base64"); },
      Refusal::BadSignature, "the update list's signature is malformed" },
    { "63-byte signature", [] { return envelope (manifestFormat, base64 (payloadBytes()), signatureOfLength (63)); },
      Refusal::BadSignature, "the update list's signature is malformed" },
    { "65-byte signature", [] { return envelope (manifestFormat, base64 (payloadBytes()), signatureOfLength (65)); },
      Refusal::BadSignature, "the update list's signature is malformed" },
    { "signed with another key", [] { return signedList (payloadBytes(), signing::keyPairFromSeed ({ 1 })); },
      Refusal::BadSignature, "the update list's signature does not verify" },
    { "one payload byte changed",
      []
      {
          auto bytes = payloadBytes();
          // Flipping the lowest bit of the middle byte keeps the base64 valid, so only signature
          // verification can catch it.
          static_cast<char*> (bytes.getData())[bytes.getSize() / 2] ^= 1;
          return envelope (manifestFormat, base64 (bytes), goodSignature());
      },
      Refusal::BadSignature, "the update list's signature does not verify" },

    // The payload's frame.
    { "payload not an object", [] { return signedList (bytesOf ("[1]")); }, Refusal::BadContent, badSchema },
    { "payload not UTF-8",
      []
      {
          auto text = juce::JSON::toString (goodPayload()).toStdString();
          // A 0xff byte can never appear in UTF-8; the list is refused as a schema fault, not a
          // signature fault, because it is re-signed.
          text.insert (text.find ("release."), "\xff");
          return signedList (juce::MemoryBlock (text.data(), text.size()));
      },
      Refusal::BadContent, badSchema },
    { "payload nested deeper than any list",
      [] { return signedList (bytesOf ("{\"schema\": 1, \"x\": " + nestedJson (200000) + "}")); }, Refusal::BadContent,
      badSchema },

    { "schema 2", [] { return signedList (edited ([] (auto& p) { set (p, "schema", 2); })); }, Refusal::BadContent,
      badSchema },
    { "schema 2^32 + 1",
      [] { return signedList (edited ([] (auto& p) { set (p, "schema", (juce::int64) 4294967297); })); },
      Refusal::BadContent, badSchema },
    { "no schema", [] { return signedList (edited ([] (auto& p) { remove (p, "schema"); })); }, Refusal::BadContent,
      badSchema },
    { "only upper-case hosts",
      []
      {
          return signedList (edited (
              [] (auto& p) {
                  // Hosts are not folded to lower case: with only upper-case names the list counts
                  // as naming no hosts.
                  set (p, "allowed_hosts",
                       juce::Array<juce::var> { "DL.kelderwick.example", "Cdn.Kelderwick.example" });
              }));
      },
      Refusal::BadContent, "the update list names no download hosts" },
    { "no products", [] { return signedList (edited ([] (auto& p) { remove (p, "products"); })); }, Refusal::BadContent,
      "the update list has no products" },

    // A product.
    { "product without a name", [] { return withProduct ("name", ""); }, Refusal::BadContent,
      "Tamberlo: no name or version" },
    { "product with a pre-release version", [] { return withProduct ("version", "1.0.3-beta"); }, Refusal::BadContent,
      "Tamberlo: no name or version" },
    { "a bad product refuses the whole list",
      [] { return signedList (edited ([] (auto& p) { remove (p["products"]["Other"], "version"); })); },
      Refusal::BadContent, "Other: no name or version" },
    { "page over http", [] { return withProduct ("page", "http://kelderwick.example/kw-t7"); }, Refusal::BadContent,
      "Tamberlo: the page is not https" },
    { "platforms not an object", [] { return withProduct ("platforms", "linux-x86_64"); }, Refusal::BadContent,
      "Tamberlo: no platforms" },

    // An installer.
    { "installer on port 8443", [] { return withInstaller ("url", "https://dl.kelderwick.example:8443/T.tar.gz"); },
      Refusal::BadContent, badHost },
    { "installer with user information",
      [] { return withInstaller ("url", "https://me@dl.kelderwick.example/T.tar.gz"); }, Refusal::BadContent, badHost },
    { "installer on an unlisted host", [] { return withInstaller ("url", "https://kelderwick.example/T.tar.gz"); },
      Refusal::BadContent, badHost },
    { "size 0", [] { return withInstaller ("size", 0); }, Refusal::BadContent, badSize },
    { "size -1", [] { return withInstaller ("size", -1); }, Refusal::BadContent, badSize },
    { "size 2^32 + 1", [] { return withInstaller ("size", (juce::int64) 4294967297); }, Refusal::BadContent, badSize },
    { "size 12.5", [] { return withInstaller ("size", 12.5); }, Refusal::BadContent, badSize },
    { "size with 19 digits", [] { return withInstaller ("size", std::numeric_limits<juce::int64>::max()); },
      Refusal::BadContent, badSize },
    { "size beyond 64 bits",
      [] {
          // Replaced in the JSON text, because 2^64 + 1 can't be set as a var.
          return signedList (
              bytesOf (juce::JSON::toString (goodPayload()).replace ("4294967296", "18446744073709551617")));
      },
      Refusal::BadContent, badSize },
    { "size as text", [] { return withInstaller ("size", "1000"); }, Refusal::BadContent, badSize },
    { "no size", [] { return withoutInstaller ("size"); }, Refusal::BadContent, badSize },
    { "upper-case sha256", [] { return withInstaller ("sha256", juce::String (sha).toUpperCase()); },
      Refusal::BadContent, noSha },
    { "short sha256", [] { return withInstaller ("sha256", juce::String (sha).dropLastCharacters (1)); },
      Refusal::BadContent, noSha },
    { "min_os not a version", [] { return withInstaller ("min_os", "10.a"); }, Refusal::BadContent,
      "Tamberlo linux-x86_64: min_os is not a version" },
};
} // namespace

// Proves the envelope parts are accepted together, so each envelope row fails only through the
// field it changes.
TEST (UpdateManifest, RefusesEveryFaultWithItsReason)
{
    // The envelope rows differ from this accepted list in one field only.
    ASSERT_EQ (
        openManifest (envelope (manifestFormat, base64 (payloadBytes()), goodSignature()), testKeys().publicKey, false)
            .refusal,
        Refusal::None);

    for (const auto& c : refusalCases)
    {
        const auto opened = openManifest (c.list(), testKeys().publicKey, false);
        EXPECT_EQ (opened.refusal, c.refusal) << c.what;
        EXPECT_EQ (opened.why, c.why) << c.what;
        // A refused list must carry no products or hosts, whatever stage the refusal came from.
        EXPECT_TRUE (opened.manifest.products.empty() && opened.manifest.allowedHosts.isEmpty()) << c.what;
    }
}
