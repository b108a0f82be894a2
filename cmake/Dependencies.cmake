# Everything comes from Debian packages; nothing is downloaded at build time.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# Debian's JUCE leaves out its bundled image and compression libraries: link the system ones,
# and curl for HTTPS.
pkg_check_modules(KWT7_SYSTEM_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib libcurl)

# Ed25519 verification of the update list.
pkg_check_modules(KWT7_SODIUM REQUIRED IMPORTED_TARGET libsodium)

# kwt7's sound files, FLAC, Ogg Vorbis and MP3 among them: one maintained library for reading and
# writing them all.
pkg_check_modules(KWT7_SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# kwt7's loudness figures (BS.1770 integrated loudness with gating, loudness range, true peak):
# a maintained meter rather than filters and gating of our own.
pkg_check_modules(KWT7_EBUR128 REQUIRED IMPORTED_TARGET libebur128)

# The LV2 plug-in's entry is written against the LV2 headers alone.
pkg_check_modules(KWT7_LV2_HEADERS REQUIRED IMPORTED_TARGET lv2)

# The hosted benchmark and the host tests run the built LV2 bundle through lilv, as a host does.
pkg_check_modules(KWT7_LILV REQUIRED IMPORTED_TARGET lilv-0)
