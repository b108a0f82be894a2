#include "UpdateSignature.h"

#include <sodium.h>

namespace kelderwick::update
{

bool verifyEd25519 (const Signature& signature, const PublicKey& publicKey,
                    std::span<const unsigned char> message) noexcept
{
    // A function-local static is initialised once even when several threads arrive together.
    static const bool ready = sodium_init() >= 0;

    return ready &&
           crypto_sign_verify_detached (signature.data(), message.data(), message.size(), publicKey.data()) == 0;
}

} // namespace kelderwick::update
