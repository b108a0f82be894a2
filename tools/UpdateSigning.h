#pragma once

#include <client/update/UpdateSignature.h>

#include <juce_core/juce_core.h>

#include <optional>

// Signing for the maker's side: the key tool and the tests. The plug-in itself only verifies.
namespace kelderwick::update::signing
{

using Seed = std::array<unsigned char, 32>;

struct KeyPair
{
    Seed seed {}; // the secret: everything else follows from it
    PublicKey publicKey {};
};

KeyPair newKeyPair();
KeyPair keyPairFromSeed (const Seed& seed);

Signature sign (const juce::MemoryBlock& message, const KeyPair& keys);

// An update list carrying the payload bytes, signed with the keys.
juce::String signList (const juce::MemoryBlock& payload, const KeyPair& keys);

juce::String toHex (const unsigned char* bytes, size_t size);

// A seed or public key from 64 hexadecimal digits, or nothing.
std::optional<Seed> fromHex32 (const juce::String& text);

} // namespace kelderwick::update::signing
