#pragma once

#include "UpdateSignature.h"

namespace kelderwick::update
{

// The maker's Ed25519 public key: update lists must be signed with its secret half, which is kept
// off every repository (tools/UpdateKey.cpp makes and uses it).
inline constexpr PublicKey makerPublicKey { 0xec, 0x14, 0x0c, 0x15, 0x42, 0x3a, 0x6f, 0x26, 0x67, 0xdb, 0xcb,
                                            0x99, 0xee, 0xed, 0xa9, 0xa2, 0x0b, 0xca, 0xde, 0x24, 0x5a, 0x93,
                                            0x45, 0xec, 0x44, 0x9e, 0x51, 0xff, 0x30, 0x29, 0x7c, 0xe7 };

// This build's key in an update list's "platforms". An installer for one processor family cannot
// run on another, so each gets its own key.
#if defined(__linux__) && defined(__x86_64__)
inline constexpr const char* buildPlatformKey = "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
inline constexpr const char* buildPlatformKey = "linux-arm64";
#else
#error "Choose this platform's key for update lists."
#endif

// The maker's update server and web site.
inline constexpr const char* updateServerHost = "updates.kelderwick.com";
inline constexpr const char* makerWebsite = "https://kelderwick.com";

// Where on the update server a release's installers are offered (the key tool lists them there).
inline constexpr const char* installerDownloadPath = "/downloads/";

} // namespace kelderwick::update
