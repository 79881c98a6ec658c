// sorvane-render: runs audio files through the built plug-in, loaded as a DAW loads it, and draws and
// measures its impulse response.
#include "AudioFiles.h"
#include "CommandLine.h"
#include "ImpulseAnalysis.h"
#include "ImpulsePlot.h"
#include "ParameterMap.h"
#include "PluginHost.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "Renderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <iostream>

namespace
{
std::atomic<bool> interrupted { false };

// The first Ctrl-C stops the render between two blocks, so the temporary files are cleaned up; a second
// one ends the process at once.
extern "C" void onSignal (int signal)
{
    interrupted.store (true);
    std::signal (signal, SIG_DFL);
}

struct Settings
{
    std::optional<int> hall;
    std::vector<ParameterSetting> values;
};

// Checked against the parameter table before anything is loaded or read.
Settings resolveSettings (const RenderOptions& options)
{
    Settings settings;
    if (options.preset)
        settings.hall = ParameterMap::presetIndex (*options.preset);

    for (const auto& [id, value] : options.settings)
    {
        auto setting = ParameterMap::resolve (id, value);
        if (setting.id != ParameterMap::hallChoiceID)
        {
            settings.values.push_back (setting);
            continue;
        }
        // The hall choice recalls a preset, so it goes first, whatever its place on the command line.
        const int hall = (int) setting.plainValue;
        if (settings.hall && *settings.hall != hall)
            throw RenderError ("--preset and --set " + id + " name different halls",
                               RenderError::Kind::usage);
        settings.hall = hall;
    }
    return settings;
}

juce::String formatNumber (float value)
{
    return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

PlotCaption captionFor (PluginHost& host, const Settings& settings, double sampleRate)
{
    auto values = host.processorValues();
    auto value = [&values] (const char* id) { return formatNumber (values[id]); };

    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    PlotCaption caption;
    caption.title = "Impulse response of " + ParameterMap::presetNames()[(int) values[ParamIDs::verbAlgo]];
    caption.subtitle = "decay " + value (ParamIDs::decay) + " s" + dot + "pre-delay " +
                       value (ParamIDs::preDelay) + " ms" + dot + "size " + value (ParamIDs::roomSize) +
                       " %" + dot + "diffusion " + value (ParamIDs::diffusion) + " %" + dot + "mix " +
                       value (ParamIDs::mix) + " %" + dot + formatNumber ((float) (sampleRate / 1000.0)) +
                       " kHz";
    if (!settings.values.empty())
    {
        juce::StringArray set;
        for (const auto& s : settings.values)
            set.add (s.id + "=" + formatNumber (s.plainValue));
        caption.subtitle << dot << "set: " << set.joinIntoString (", ");
    }
    return caption;
}

void printReport (const ImpulseAnalysis& analysis)
{
    std::cout << "# RT60 in seconds per band (T20: fit from -5 to -25 dB after the direct share, extended to "
                 "-60 dB)\n";
    for (const auto& band : analysis.bands)
        std::cout << (band.centreHz > 0.0 ? juce::String ((int) band.centreHz) : juce::String ("full")) << " "
                  << (band.measured() ? juce::String (band.rt60, 3) : juce::String ("nan")) << "\n";
    std::cout << std::flush;
}

int run (const RenderOptions& options)
{
    if (options.help)
    {
        std::cout << usageText();
        return 0;
    }
    if (options.listPresets || options.listParameters)
    {
        if (options.listPresets)
            std::cout << ParameterMap::presetNames().joinIntoString ("\n") << "\n";
        if (options.listParameters)
            std::cout << ParameterMap::describeAll();
        return 0;
    }

    const auto settings = resolveSettings (options);
    std::optional<InputAudio> input;
    if (options.input)
        input.emplace (*options.input);

    PluginHost host (PluginHost::locateBundle (options.plugin));
    const int inputChannels = input ? input->numChannels() : 2;
    host.setInputChannels (inputChannels);
    host.applySettings (settings.hall, settings.values);

    const double sampleRate = input ? input->sampleRate() : 48000.0;
    Renderer renderer (host, sampleRate, options.blockSize);
    renderer.setCancelFlag (&interrupted);

    std::optional<WavOutput> wet;
    if (input)
    {
        wet.emplace (*options.output, sampleRate, options.floatOutput);
        std::unique_ptr<ProgressBar> bar;
        if (ProgressBar::wanted (options.quiet, input->seconds()))
            bar = std::make_unique<ProgressBar> (options.input->getFileName());

        const auto result = renderer.render (
            input->length(), Renderer::Tail::fromOption (options.tailSeconds),
            [&input] (juce::AudioBuffer<float>& block, juce::int64 position, int n)
            { input->read (block, position, n); },
            [&wet] (const juce::AudioBuffer<float>& out, int start, int n) { wet->write (out, start, n); },
            [&bar] (juce::int64 done, juce::int64 total, double tail)
            {
                if (bar != nullptr)
                    bar->update (done, total, tail);
            });
        bar.reset();

        if (!options.quiet && result.tailCutShort)
            reportWarning ("the tail was still above -90 dBFS after " +
                           juce::String (Renderer::maxAutoTailSeconds) + " s and was cut there");
        if (!options.quiet && wet->clips())
            reportWarning (wet->target().getFileName() + " peaks at " +
                           juce::String (juce::Decibels::gainToDecibels (wet->peak()), 1) +
                           " dBFS and clips in 24-bit; lower outputGain or use --float");
        wet->close();
    }

    // The impulse response goes through the same bus layout as the input.
    // The impulse response is followed far below the peak of the reverb (the direct share of its first
    // milliseconds does not count), so that the decay curves of even the quietest octave reach well
    // past the bottom of the picture before the response ends.
    const Renderer::Tail impulseTail { std::nullopt, -150.0, true, 0.005 };
    std::optional<WavOutput> irWav;
    std::optional<PendingFile> irPicture;
    if (options.rendersImpulse())
    {
        std::vector<float> channels[2];
        renderer.render (
            1, impulseTail,
            [inputChannels] (juce::AudioBuffer<float>& block, juce::int64, int)
            {
                for (int channel = 0; channel < inputChannels; ++channel)
                    block.setSample (channel, 0, 1.0f);
            },
            [&channels] (const juce::AudioBuffer<float>& out, int start, int n)
            {
                for (int channel = 0; channel < 2; ++channel)
                    channels[channel].insert (channels[channel].end(), out.getReadPointer (channel, start),
                                              out.getReadPointer (channel, start) + n);
            });
        juce::AudioBuffer<float> response (2, (int) channels[0].size());
        for (int channel = 0; channel < 2; ++channel)
            response.copyFrom (channel, 0, channels[channel].data(), response.getNumSamples());

        const auto analysis = analyseImpulse (response, sampleRate);
        if (options.irWav)
        {
            // Impulse responses keep their full dynamic range: always 32-bit float.
            irWav.emplace (*options.irWav, sampleRate, true);
            irWav->write (response, 0, response.getNumSamples());
            irWav->close();
        }
        if (options.irPicture)
        {
            irPicture.emplace (*options.irPicture);
            auto stream = irPicture->openStream();
            juce::PNGImageFormat png;
            if (!png.writeImageToStream (
                    drawImpulsePlot (response, analysis, captionFor (host, settings, sampleRate)), *stream))
                throw RenderError ("cannot write " + options.irPicture->getFullPathName() +
                                   ": PNG encoding failed");
        }
        if (options.irReport)
            printReport (analysis);
    }

    // Nothing the plug-in did while rendering may have moved the settings.
    host.verifySettings();

    if (wet)
        wet->commit();
    if (irWav)
        irWav->commit();
    if (irPicture)
        irPicture->commit();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // The message loop the VST3 hosting and the plug-in's own timers need.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    try
    {
        return run (parseCommandLine (arguments));
    }
    catch (const RenderError& error)
    {
        reportError (error);
        return error.exitStatus();
    }
    catch (const std::exception& error)
    {
        reportError (RenderError (error.what()));
        return 1;
    }
}
