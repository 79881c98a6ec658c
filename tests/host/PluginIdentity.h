// What every format of the built plug-in must tell a host about itself.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

inline void expectSorvaneIdentity (const juce::PluginDescription& d, const juce::String& formatName)
{
    EXPECT_EQ (d.pluginFormatName, formatName);
    EXPECT_EQ (d.name, "Sorvane Reverb Free Demo");
    EXPECT_EQ (d.manufacturerName, "Sorvane Audio");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}
