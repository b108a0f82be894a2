/*
 * Creates Ed25519 signing keys with libsodium and signs update lists with them. A KeyPair keeps
 * only the 32-byte seed and its public key, so each signing derives the secret key from the seed
 * again and wipes it straight after. signList signs the message core_detail::signedMessage builds
 * from the payload, not the bare payload, then wraps the format, the base64 payload and the base64
 * signature in one JSON object. fromHex32 reads a seed or key back from hex.
 */
#include "UpdateSigning.h"

#include <client/update/UpdateManifest.h>

#include <sodium.h>

#include <stdexcept>

namespace kelderwick::update::signing
{

namespace
{
    void requireSodium()
    {
        // sodium_init returns 1 when already initialised, so only a negative result is a failure
        // and calling this before every operation is harmless.
        if (sodium_init() < 0)
            throw std::runtime_error ("libsodium could not be initialised");
    }
} // namespace

KeyPair newKeyPair()
{
    requireSodium();
    Seed seed;
    randombytes_buf (seed.data(), seed.size());
    auto keys = keyPairFromSeed (seed);
    sodium_memzero (seed.data(), seed.size());
    return keys;
}

KeyPair keyPairFromSeed (const Seed& seed)
{
    requireSodium();
    KeyPair keys;
    keys.seed = seed;
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret;
    crypto_sign_seed_keypair (keys.publicKey.data(), secret.data(), seed.data());
    // The 64-byte secret key is not kept; it can always be derived again from the seed.
    sodium_memzero (secret.data(), secret.size());
    return keys;
}

Signature sign (const juce::MemoryBlock& message, const KeyPair& keys)
{
    requireSodium();
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret;
    PublicKey publicKey;
    crypto_sign_seed_keypair (publicKey.data(), secret.data(), keys.seed.data());

    Signature signature;
    crypto_sign_detached (signature.data(), nullptr, static_cast<const unsigned char*> (message.getData()),
                          message.getSize(), secret.data());
    sodium_memzero (secret.data(), secret.size());
    return signature;
}

juce::String signList (const juce::MemoryBlock& payload, const KeyPair& keys)
{
    // A verifier has to rebuild the same signedMessage from the decoded payload, so both sides
    // must use that function.
    const auto signature = sign (core_detail::signedMessage (payload), keys);

    auto* envelope = new juce::DynamicObject();
    // The var holds the object by reference count and frees it with the var.
    const juce::var list (envelope);
    envelope->setProperty ("format", manifestFormat);
    envelope->setProperty ("payload", juce::Base64::toBase64 (payload.getData(), payload.getSize()));
    envelope->setProperty ("signature", juce::Base64::toBase64 (signature.data(), signature.size()));
    return juce::JSON::toString (list) + "\n";
}

juce::String toHex (const unsigned char* bytes, size_t size)
{
    return juce::String::toHexString (bytes, (int) size, 0);
}

std::optional<Seed> fromHex32 (const juce::String& text)
{
    const auto digits = text.trim().toLowerCase();

    // Exactly 64 digits after trimming; lowercasing lets uppercase hex through.
    if (digits.length() != 64 || ! digits.containsOnly ("0123456789abcdef"))
        return std::nullopt;

    Seed seed;

    for (size_t i = 0; i < seed.size(); ++i)
        seed[i] = (unsigned char) digits.substring ((int) i * 2, (int) i * 2 + 2).getHexValue32();

    return seed;
}

} // namespace kelderwick::update::signing
