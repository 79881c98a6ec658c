// The reverb core as the processor drives it: on audio buffers, with denormals flushed for its work.
#pragma once

#include "dsp/ReverbCore.h"
#include "fv3/earlyref_f.h"
#include "fv3/zrev2_f.h"

#include <juce_audio_basics/juce_audio_basics.h>

template <typename EarlyEngine, typename TailEngine>
class BasicReverbWrapper : public BasicReverbCore<EarlyEngine, TailEngine>
{
public:
    // Applies a newly published block, then writes early reflections plus tail for channels 0 and 1.
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples)
    {
        juce::ScopedNoDenormals noDenormals;
        this->processChannels (input.getReadPointer (0), input.getReadPointer (1), output.getWritePointer (0),
                               output.getWritePointer (1), numSamples);
    }
};

using ReverbWrapper = BasicReverbWrapper<fv3::earlyref_f, fv3::zrev2_f>;
