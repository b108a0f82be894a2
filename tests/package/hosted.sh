#!/usr/bin/env bash
# The host tests that describe and run the plug-ins, loading the VST3 and the LV2 that make.sh
# unpacked from the Debian package instead of the build folder's.
#
#   tests/package/hosted.sh PKG_DIR HOST_TESTS
set -euo pipefail
pkg="$1" host_tests="$2"
vst3=("$pkg"/root/usr/lib/vst3/*.vst3)
lv2=("$pkg"/root/usr/lib/lv2/*.lv2)
KWT7_VST3_BUNDLE="${vst3[0]}" KWT7_LV2_BUNDLE="${lv2[0]}" exec "$host_tests" \
    --gtest_filter='Vst3Host.DescribesThePlugin:Vst3Host.ParametersLatencyAndBypass:Vst3Host.LimitsInStereoAndMono:Lv2Host.*'
