// Loads the built LV2 bundle through lilv, as LV2 hosts do: what the host reads from the bundle's
// metadata, and that the plug-in limits. This program is a host: it does not link the plug-in's code.

#include "../support/HostedBundles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// The peak of the second half of a run of a 1 kHz sine, once the limiter has settled.
float settledPeak (kwt7::test::Lv2Instance& lv2, float amplitude, int blocks)
{
    std::vector<float> left (512), right (512);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 512; ++i)
            left[(size_t) i] = right[(size_t) i] =
                amplitude * (float) std::sin (2.0 * std::numbers::pi * 1000.0 * (b * 512 + i) / 48000.0);
        lv2.run (left.data(), right.data());
        if (b > blocks / 2)
            for (int i = 0; i < 512; ++i)
                peak = std::max (peak, std::abs (lv2.outLeft()[i]));
    }
    return peak;
}

juce::String text (const LilvNode* node)
{
    return node != nullptr ? juce::String::fromUTF8 (lilv_node_as_string (node)) : juce::String();
}
} // namespace

TEST (Lv2Host, DescribesThePlugin)
{
    auto* world = lilv_world_new();
    auto* bundle = lilv_new_file_uri (world, nullptr, (kwt7::test::lv2BundlePath() + "/").toRawUTF8());
    lilv_world_load_bundle (world, bundle);
    auto* uri = lilv_new_uri (world, kwt7::test::pluginUri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    ASSERT_NE (plugin, nullptr) << kwt7::test::lv2BundlePath();

    auto* name = lilv_plugin_get_name (plugin);
    EXPECT_EQ (text (name), "KW-T7 Tube Bus Limiter");

    // The release's revision hangs off a blank node: doap:release [ doap:revision "..." ].
    auto* releaseKey = lilv_new_uri (world, "http://usefulinc.com/ns/doap#release");
    auto* revisionKey = lilv_new_uri (world, "http://usefulinc.com/ns/doap#revision");
    auto* releases = lilv_plugin_get_value (plugin, releaseKey);
    ASSERT_EQ (lilv_nodes_size (releases), 1u);
    auto* revision = lilv_world_get (world, lilv_nodes_get_first (releases), revisionKey, nullptr);
    EXPECT_EQ (text (revision), KWT7_VERSION);
    EXPECT_EQ (lilv_plugin_get_num_ports (plugin), 9u);

    lilv_node_free (revision);
    lilv_nodes_free (releases);
    lilv_node_free (revisionKey);
    lilv_node_free (releaseKey);
    lilv_node_free (name);
    lilv_node_free (uri);
    lilv_node_free (bundle);
    lilv_world_free (world);
}

TEST (Lv2Host, Limits)
{
    kwt7::test::Lv2Instance lv2 (48000.0, 512);
    ASSERT_TRUE (lv2.ok()) << kwt7::test::lv2BundlePath();
    const float open = settledPeak (lv2, 0.5f, 40);
    lv2.setParameter ("threshold", 10.0f);
    const float limited = settledPeak (lv2, 0.5f, 40);
    EXPECT_GT (open, 0.3f);
    EXPECT_LT (20.0f * std::log10 (limited / open), -10.0f);
}
