// libFuzzer target: saved states from a host, through the built VST3 bundle loaded with JUCE's VST3
// hosting. Each input is handed to the plug-in's IComponent::setState as the stream's bytes, as a host
// restoring a project does, and one block of noise is then processed: the host must survive and the
// output must be finite (a non-finite sample aborts, so libFuzzer reports the input).
//
// The bundle is loaded and the instance created once. Before each input the instance gets a fresh
// instance's saved state back and its engine is reset (deactivated and activated), so every input starts
// from the same point and a finding reproduces on its own.
//
// The seed corpus in tests/fuzz/corpus/ is written by the fuzzer itself from the real plug-in:
//   <build>/state_fuzzer --write-seeds=tests/fuzz/corpus
#include "HostedPlugin.h"
#include "TestSignals.h"
#include "Vst3MemoryStream.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::MemoryBlock componentState (HostedPlugin& host)
{
    Vst3MemoryStream stream;
    host.component().getState (&stream);
    return stream.data();
}

void setComponentState (HostedPlugin& host, const void* data, size_t size)
{
    Vst3MemoryStream stream (data, size);
    host.component().setState (&stream);
}

class StateTarget
{
public:
    StateTarget()
    {
        host.prepare (sampleRate, blockSize);
        fresh = componentState (host);
    }

    void run (const uint8_t* data, size_t size)
    {
        setComponentState (host, fresh.getData(), fresh.getSize());
        host.instance().reset();

        setComponentState (host, data, size);

        auto block = noise;
        host.process (block);
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                if (!std::isfinite (block.getSample (channel, i)))
                {
                    std::fprintf (stderr, "state_fuzzer: output sample %d of channel %d is %f\n", i, channel,
                                  (double) block.getSample (channel, i));
                    std::abort();
                }

        // Whatever the calls above posted to the message thread runs before the next input.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    // Saved states of the real plug-in, set up through the host as a user would.
    void writeSeeds (const juce::File& folder)
    {
        folder.createDirectory();
        const auto write = [&folder] (const juce::String& name, const juce::MemoryBlock& state)
        {
            if (!folder.getChildFile (name).replaceWithData (state.getData(), state.getSize()))
                throw std::runtime_error ("could not write " + name.toStdString());
        };

        write ("fresh-instance.state", fresh);

        for (int hall : { 0, 7, 13, 20 })
        {
            setFromHost ({ { "Algorithm", (float) hall / 23.0f } });
            const auto hallName = host.parameterNamed ("Algorithm")->getCurrentValueAsText();
            write ("hall-" + hallName.toLowerCase().replaceCharacter (' ', '-') + ".state",
                   componentState (host));
        }

        for (auto [name, value] : { std::pair { "all-minimum.state", 0.0f }, { "all-maximum.state", 1.0f } })
        {
            std::vector<std::pair<juce::String, float>> values { { "Algorithm", value } };
            for (auto* parameter : host.instance().getParameters())
                if (parameter != host.instance().getBypassParameter() &&
                    parameter->getName (100) != "Algorithm")
                    values.emplace_back (parameter->getName (100), value);
            setFromHost (values);
            write (name, componentState (host));
        }

        setComponentState (host, fresh.getData(), fresh.getSize());
        host.instance().getBypassParameter()->setValueNotifyingHost (1.0f);
        deliverHostChanges();
        write ("bypassed.state", componentState (host));
    }

private:
    // Host-side parameter changes reach the processor with the next block, as in a DAW.
    void setFromHost (const std::vector<std::pair<juce::String, float>>& values)
    {
        setComponentState (host, fresh.getData(), fresh.getSize());
        for (const auto& [name, value] : values)
        {
            auto* parameter = host.parameterNamed (name);
            if (parameter == nullptr)
                throw std::runtime_error ("no parameter " + name.toStdString());
            parameter->setValueNotifyingHost (value);
            // A hall choice rewrites other parameters: let it land before the next change.
            deliverHostChanges();
        }
    }

    void deliverHostChanges()
    {
        HostedPlugin::pumpMessages (50);
        auto block = noise;
        host.process (block);
        HostedPlugin::pumpMessages (50);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    HostedPlugin host { sampleRate, blockSize };
    juce::MemoryBlock fresh;
    const juce::AudioBuffer<float> noise = testsignals::noise (1, 2, blockSize, blockSize);
};

// Created once and never destroyed: libFuzzer ends the process with exit(), and tearing the plug-in
// down from static destructors would race its own threads.
StateTarget* target = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    target = new StateTarget();

    // libFuzzer leaves flags that start with "--" to the target.
    for (int i = 1; i < *argc; ++i)
        if (const juce::String argument ((*argv)[i]); argument.startsWith ("--write-seeds="))
        {
            target->writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (
                argument.fromFirstOccurrenceOf ("=", false, false)));
            std::exit (0);
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    target->run (data, size);
    return 0;
}
