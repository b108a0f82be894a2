#pragma once

#include "UpdateSignature.h"
#include "UpdateVersion.h"

#include <juce_core/juce_core.h>

#include <map>

namespace kelderwick::update
{

// One platform's download of a release.
struct Installer
{
    juce::String url;
    juce::int64 size = 0; // bytes
    juce::String sha256;  // 64 lower-case hexadecimal digits
    juce::String minOs;   // empty, or a version
};

// One product's newest release.
struct Release
{
    juce::String key;
    juce::String name;
    juce::String notes;
    juce::String page; // download page; may be empty
    Version version;
    std::map<juce::String, Installer> installers; // by platform key
};

// The verified content of an update list.
struct Manifest
{
    juce::String issued;
    juce::StringArray allowedHosts;
    std::map<juce::String, Release> products; // by product key
};

enum class Refusal
{
    None = 0,
    NotManifest = 1,
    Unsigned = 2,
    BadSignature = 3,
    BadContent = 4
};

struct Opened
{
    Refusal refusal = Refusal::None;
    juce::String why; // empty when accepted
    Manifest manifest;
};

// The envelope's format identifier, which the signature also covers.
inline constexpr const char* manifestFormat = "keld-update-manifest/1";

// Checks the envelope, verifies the signature against the key and reads the payload; any fault
// refuses the whole list with a reason the user can be shown. Plain http from this machine is for
// development only.
Opened openManifest (const juce::String& text, const PublicKey& publicKey, bool allowLocalHttp);

namespace core_detail
{
    Opened refuse (Refusal refusal, const juce::String& why);
    bool isHex64 (const juce::String& text);

    // The bytes the signature covers: the format identifier, a line feed and the payload.
    juce::MemoryBlock signedMessage (const juce::MemoryBlock& payload);

    // Whether no object or array in the JSON text nests deeper than maxDepth. The JSON reader
    // recurses once per level, so a deeply nested text would exhaust the stack before it fails.
    bool nestsWithin (const juce::String& json, int maxDepth);
} // namespace core_detail

} // namespace kelderwick::update
