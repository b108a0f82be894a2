#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// JUCE's message manager and singletons exist for the whole run, as they do in a host.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
