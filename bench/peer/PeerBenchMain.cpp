// sorvane-peer-bench: this plug-in against Dragonfly Hall Reverb, each loaded as a DAW loads it (ours
// from the VST3 bundle this build produced, Dragonfly from its installed LV2), on white noise in
// 512-sample blocks. Speed is a realtime factor: seconds of audio per CPU second spent in the
// plug-in's processing calls, read from this thread's CPU clock. The runs alternate between the two
// plug-ins so that a change in the machine's load falls on both.
//
//   sorvane-peer-bench [--seconds N] [--runs N] [--quick]
//   sorvane-peer-bench --profile-ours SECONDS     (ours alone at defaults, for a profiler)
#include "PeerPlugin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr const char* dragonflyHallUri = "https://github.com/michaelwillis/dragonfly-reverb";

// Dragonfly Hall set up like our default hall: fully wet, as our Mix defaults to 100 %; our default
// decay; and its size at the place in its range (10 to 60 m) where our Space Size defaults to (60 %).
// Everything else stays at its defaults.
const std::vector<peer::Setting> dragonflyHall { { "Dry Level", 0.0f },
                                                 { "Decay", 2.5f },
                                                 { "Size", 40.0f } };

const std::vector<peer::Setting> oursDefaults {};
const std::vector<peer::Setting> oursAllStagesOn { { "Focus Strength", 100.0f },
                                                   { "Air", 100.0f },
                                                   { "Warmth", 100.0f } };

struct Case
{
    const char* title;
    double sampleRate;
    const std::vector<peer::Setting>& ours;
};

const Case cases[] {
    { "defaults", 48000.0, oursDefaults },
    { "ours with Focus Strength, Air and Warmth at 100", 48000.0, oursAllStagesOn },
    { "defaults", 96000.0, oursDefaults },
    { "ours with Focus Strength, Air and Warmth at 100", 96000.0, oursAllStagesOn },
};

// Silence long enough for the default hall's 2.5 s tail to be gone many times over.
constexpr double idleAfterSeconds = 30.0;

struct Options
{
    double seconds = 20.0;
    int runs = 3;
    double profileSeconds = 0.0;
};

struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

Options parse (int argc, char** argv)
{
    Options options;
    auto number = [&] (int& i)
    {
        if (i + 1 >= argc)
            throw UsageError (juce::String (argv[i]).toStdString() + " needs a value");
        const juce::String text (argv[++i]);
        const double value = text.getDoubleValue();
        if (!text.containsOnly ("0123456789.") || !(value > 0.0))
            throw UsageError (juce::String (argv[i - 1]).toStdString() + " needs a positive number");
        return value;
    };

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds")
            options.seconds = number (i);
        else if (arg == "--runs")
            options.runs = std::max (1, (int) number (i));
        else if (arg == "--quick")
            options = { 2.0, 1, options.profileSeconds };
        else if (arg == "--profile-ours")
            options.profileSeconds = number (i);
        else
            throw UsageError ("unknown argument " + arg.toStdString());
    }
    return options;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

juce::String describe (const std::vector<peer::Setting>& settings)
{
    juce::StringArray parts;
    for (const auto& s : settings)
        parts.add (juce::String (s.parameter) + " " + juce::String (s.value));
    return parts.joinIntoString (", ");
}

void printLoad (const char* when)
{
    const auto load =
        juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
    std::printf ("load average (1 min) %s: %s\n", when, load.toRawUTF8());
}

void compare (const peer::Source& ours, const peer::Source& dragonfly, const Options& options)
{
    const auto noise48k = peer::whiteNoise (48000.0), noise96k = peer::whiteNoise (96000.0);

    for (const auto& c : cases)
    {
        std::printf ("\n%s, %g kHz\n", c.title, c.sampleRate / 1000.0);
        std::fflush (stdout);
        peer::Plugin a (ours, c.sampleRate, c.ours), b (dragonfly, c.sampleRate, dragonflyHall);
        const auto& noise = c.sampleRate == 48000.0 ? noise48k : noise96k;

        std::vector<double> oursFactors, dragonflyFactors;
        for (int run = 1; run <= options.runs; ++run)
        {
            oursFactors.push_back (a.play (noise, options.seconds).realtimeFactor());
            dragonflyFactors.push_back (b.play (noise, options.seconds).realtimeFactor());
            std::printf ("  run %-4d  ours %8.1f   Dragonfly %8.1f\n", run, oursFactors.back(),
                         dragonflyFactors.back());
            std::fflush (stdout);
        }

        const double m = median (oursFactors), d = median (dragonflyFactors);
        std::printf ("  median    ours %8.1f   Dragonfly %8.1f   ours / Dragonfly %.2f\n", m, d, m / d);
    }
}

// Ours on silence once its tail has died away, taking turns with ours on noise: the share is only
// meaningful when both are measured under the same load.
void idle (const peer::Source& ours, const Options& options)
{
    std::printf ("\nidle: ours at defaults, 48 kHz, on silence after %g s of it (untimed), taking turns with "
                 "ours on noise\n",
                 idleAfterSeconds);
    peer::Plugin onNoise (ours, 48000.0, oursDefaults), onSilence (ours, 48000.0, oursDefaults);
    const auto noise = peer::whiteNoise (48000.0);
    juce::AudioBuffer<float> silence (2, peer::blockSize);
    silence.clear();
    onSilence.play (silence, idleAfterSeconds);

    std::vector<double> noiseFactors, silenceFactors;
    for (int run = 1; run <= options.runs; ++run)
    {
        noiseFactors.push_back (onNoise.play (noise, options.seconds).realtimeFactor());
        silenceFactors.push_back (onSilence.play (silence, options.seconds).realtimeFactor());
        std::printf ("  run %-4d  ours on noise %8.1f   on silence %8.1f\n", run, noiseFactors.back(),
                     silenceFactors.back());
        std::fflush (stdout);
    }
    const double n = median (noiseFactors), s = median (silenceFactors);
    std::printf ("  median    ours on noise %8.1f   on silence %8.1f   silence costs %.1f %% of noise\n", n,
                 s, 100.0 * n / s);
}

int run (const Options& options)
{
    juce::VST3PluginFormat vst3;
    // Ours: <bundle>.vst3/Contents/<arch>-linux holds the binary.
    const auto ours =
        peer::findVst3 (vst3, juce::File (SORVANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory());

    if (options.profileSeconds > 0.0)
    {
        peer::Plugin plugin (ours, 48000.0, oursDefaults);
        const auto played = plugin.play (peer::whiteNoise (48000.0), options.profileSeconds);
        std::printf ("ours at defaults, 48 kHz, %g s of noise: realtime factor %.1f\n", played.audioSeconds,
                     played.realtimeFactor());
        return 0;
    }

    juce::LV2PluginFormat lv2;
    const auto dragonfly = peer::findLv2 (lv2, dragonflyHallUri);
    if (!dragonfly)
    {
        std::fprintf (stderr,
                      "sorvane-peer-bench: Dragonfly Hall Reverb (LV2 %s) is not installed; on Debian: "
                      "apt-get install dragonfly-reverb-lv2\n",
                      dragonflyHallUri);
        return 1;
    }

    std::printf ("realtime factor: seconds of audio per CPU second of the processing calls; "
                 "ours / Dragonfly above 1 means ours is faster\n"
                 "512-sample blocks, stereo white noise, %d run(s) of %g s each, the plug-ins taking turns\n"
                 "ours:      %s, %s\n"
                 "Dragonfly: %s, %s, %s, the rest at its defaults\n",
                 options.runs, options.seconds, ours.label.toRawUTF8(),
                 ours.description.fileOrIdentifier.toRawUTF8(), dragonfly->label.toRawUTF8(),
                 dragonfly->description.fileOrIdentifier.toRawUTF8(), describe (dragonflyHall).toRawUTF8());
    printLoad ("at the start");

    compare (ours, *dragonfly, options);
    idle (ours, options);

    printLoad ("at the end");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The message loop the hosting and the plug-ins' timers need; no display is opened.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        return run (parse (argc, argv));
    }
    catch (const UsageError& error)
    {
        std::fprintf (
            stderr,
            "sorvane-peer-bench: %s\n"
            "usage: sorvane-peer-bench [--seconds N] [--runs N] [--quick] | --profile-ours SECONDS\n",
            error.what());
        return 2;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "sorvane-peer-bench: %s\n", error.what());
        return 1;
    }
}
