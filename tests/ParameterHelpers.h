// Small helpers for tests that drive a processor's parameters by ID in plain units.
#pragma once

#include "PluginProcessor.h"

inline juce::RangedAudioParameter& parameter (SorvaneAudioProcessor& processor, const juce::String& id)
{
    auto* p = processor.parameters.getParameter (id);
    jassert (p != nullptr);
    return *p;
}

// As the host or a control sets it: normalised through the parameter's range, listeners notified.
inline void setPlain (SorvaneAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

inline float plain (SorvaneAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// What the tree stores for a plain value: normalised and back, in single precision.
inline float stored (SorvaneAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& p = parameter (processor, id);
    return p.convertFrom0to1 (p.convertTo0to1 (plainValue));
}
