#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace kelderwick::update
{

using PublicKey = std::array<unsigned char, 32>;
using Signature = std::array<unsigned char, 64>;

// True when the signature is a valid Ed25519 (RFC 8032) signature of the message by the key. The
// one place that knows which cryptography library does the work.
bool verifyEd25519 (const Signature& signature, const PublicKey& publicKey,
                    std::span<const unsigned char> message) noexcept;

} // namespace kelderwick::update
