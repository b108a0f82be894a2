#pragma once

#include <client/update/UpdateManifest.h>
#include <tools/UpdateSigning.h>

#include <functional>
#include <ostream>

namespace kelderwick::update
{
// Lets a failed comparison name the refusal.
inline void PrintTo (Refusal refusal, std::ostream* out)
{
    *out << "Refusal " << (int) refusal;
}
} // namespace kelderwick::update

// Update lists signed at test time with a fixed test key pair.
namespace kelderwick::update::testing
{

inline const signing::KeyPair& testKeys()
{
    static const auto keys = signing::keyPairFromSeed (
        { 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 });
    return keys;
}

inline const char* const sha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Two products, two allowed hosts among entries that do not count, one installer at the largest
// size, one on the explicit https port, and a key the reader must ignore.
inline juce::var goodPayload()
{
    return juce::JSON::parse (juce::String (R"({
        "schema": 1,
        "issued": "2026-12-01T10:00:00Z",
        "allowed_hosts": ["dl.kelderwick.example", "", "CDN.kelderwick.example", 7, "cdn.kelderwick.example"],
        "products": {
            "Tamberlo": {
                "name": "KW-T7 Tube Bus Limiter",
                "version": "v1.0.3",
                "notes": "Smoother release.",
                "page": "https://kelderwick.example/kw-t7",
                "colour": {"ignored": [1, 2]},
                "platforms": {
                    "linux-x86_64": {
                        "url": "https://dl.kelderwick.example/Tamberlo-1.0.3.tar.gz",
                        "size": 4294967296,
                        "sha256": "SHA",
                        "min_os": "5.10"
                    },
                    "mac-universal": {
                        "url": "https://cdn.kelderwick.example:443/Tamberlo-1.0.3.pkg",
                        "size": 1,
                        "sha256": "SHA"
                    }
                }
            },
            "Other": {"name": "Other", "version": "2", "platforms": {}}
        }
    })")
                                  .replace ("SHA", sha));
}

inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// The good payload after an edit, as the bytes a maker would sign.
inline juce::MemoryBlock edited (const std::function<void (const juce::var&)>& edit)
{
    const auto payload = goodPayload();
    edit (payload);
    return bytesOf (juce::JSON::toString (payload));
}

inline juce::String signedList (const juce::MemoryBlock& payload, const signing::KeyPair& keys = testKeys())
{
    return signing::signList (payload, keys);
}

inline juce::String base64 (const juce::MemoryBlock& bytes)
{
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

// An envelope from its three fields; a void field is left out.
inline juce::String envelope (const juce::var& format, const juce::var& payload, const juce::var& signature)
{
    auto* object = new juce::DynamicObject();
    const juce::var result (object);

    for (const auto& [key, value] :
         { std::pair { "format", format }, { "payload", payload }, { "signature", signature } })
        if (! value.isVoid())
            object->setProperty (key, value);

    return juce::JSON::toString (result);
}

inline void set (const juce::var& object, const char* key, const juce::var& value)
{
    object.getDynamicObject()->setProperty (key, value);
}

inline void remove (const juce::var& object, const char* key)
{
    object.getDynamicObject()->removeProperty (key);
}

inline const juce::var& tamberlo (const juce::var& payload)
{
    return payload["products"]["Tamberlo"];
}

inline const juce::var& linuxInstaller (const juce::var& payload)
{
    return tamberlo (payload)["platforms"]["linux-x86_64"];
}

} // namespace kelderwick::update::testing
