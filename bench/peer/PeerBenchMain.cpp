// sorvane-peer-bench: this plug-in against Dragonfly Hall Reverb, each loaded as a DAW loads it (ours
// from the VST3 bundle this build produced, Dragonfly from its installed LV2), on white noise, over the
// block sizes hosts use. Speed is a realtime factor: seconds of audio per CPU second spent in the
// processing loop, read from this thread's CPU clock. The runs alternate between the two plug-ins so
// that a change in the machine's load falls on both; each case prints the best and the median run.
//
//   sorvane-peer-bench [--seconds N] [--runs N] [--quick] [--ours BUNDLE.vst3]
//   sorvane-peer-bench --profile-ours SECONDS [--block N]   (ours alone at defaults, for a profiler)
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
    int blockSize;
    const std::vector<peer::Setting>& ours;
    double goal; // the least ours / Dragonfly this case should reach (best runs); 0: none
    int instances = 1;
};

const Case cases[] {
    { "defaults", 48000.0, 16, oursDefaults, 1.5 },
    { "defaults", 48000.0, 32, oursDefaults, 1.8 },
    { "defaults", 48000.0, 64, oursDefaults, 2.0 },
    { "defaults", 48000.0, 128, oursDefaults, 2.0 },
    { "defaults", 48000.0, 256, oursDefaults, 2.0 },
    { "defaults", 48000.0, 512, oursDefaults, 2.0 },
    { "defaults", 48000.0, 1024, oursDefaults, 2.0 },
    { "defaults", 48000.0, 4096, oursDefaults, 2.0 },
    { "every stage on", 48000.0, 64, oursAllStagesOn, 1.8 },
    { "every stage on", 48000.0, 512, oursAllStagesOn, 1.8 },
    { "defaults", 96000.0, 512, oursDefaults, 2.0 },
    // Cost per instance with many in a session: 32 instances hold far more engine memory than any cache.
    { "defaults, 8 instances", 48000.0, 512, oursDefaults, 0.0, 8 },
    { "defaults, 32 instances", 48000.0, 512, oursDefaults, 0.0, 32 },
};

// Silence long enough for the default hall's 2.5 s tail to be gone many times over.
constexpr double idleAfterSeconds = 30.0;

struct Options
{
    double seconds = 20.0;
    int runs = 5;
    double profileSeconds = 0.0;
    int profileBlockSize = 512;
    // Ours: <bundle>.vst3/Contents/<arch>-linux holds the binary.
    juce::File oursBundle = juce::File (SORVANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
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
        {
            options.seconds = 2.0;
            options.runs = 1;
        }
        else if (arg == "--profile-ours")
            options.profileSeconds = number (i);
        else if (arg == "--block")
            options.profileBlockSize = (int) number (i);
        else if (arg == "--ours" && i + 1 < argc)
            options.oursBundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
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

struct Runs
{
    std::vector<double> factors;
    double best() const { return *std::max_element (factors.begin(), factors.end()); }
    double median() const { return ::median (factors); }
};

// Each plug-in's instances for a case, all prepared alike.
struct Instances
{
    std::vector<std::unique_ptr<peer::Plugin>> owned;
    std::vector<peer::Plugin*> all;

    Instances (const peer::Source& source, const Case& c, const std::vector<peer::Setting>& settings)
    {
        for (int i = 0; i < c.instances; ++i)
        {
            owned.push_back (std::make_unique<peer::Plugin> (source, c.sampleRate, c.blockSize, settings));
            all.push_back (owned.back().get());
        }
    }
};

void compare (const peer::Source& ours, const peer::Source& dragonfly, const Options& options)
{
    const auto noise48k = peer::whiteNoise (48000.0), noise96k = peer::whiteNoise (96000.0);

    std::printf ("\n%-26s %5s %6s   %-17s %-17s %-17s %s\n", "case", "kHz", "block", "ours best/median",
                 "Dragonfly", "ours / Dragonfly", "goal (best)");
    for (const auto& c : cases)
    {
        const Instances a (ours, c, c.ours), b (dragonfly, c, dragonflyHall);
        const auto& noise = c.sampleRate == 48000.0 ? noise48k : noise96k;

        Runs oursRuns, dragonflyRuns;
        for (int run = 1; run <= options.runs; ++run)
        {
            oursRuns.factors.push_back (peer::playTogether (a.all, noise, options.seconds).realtimeFactor());
            dragonflyRuns.factors.push_back (
                peer::playTogether (b.all, noise, options.seconds).realtimeFactor());
        }

        const double bestRatio = oursRuns.best() / dragonflyRuns.best();
        std::printf ("%-26s %5g %6d   %7.1f %7.1f   %7.1f %7.1f   %7.2f %7.2f   ", c.title,
                     c.sampleRate / 1000.0, c.blockSize, oursRuns.best(), oursRuns.median(),
                     dragonflyRuns.best(), dragonflyRuns.median(), bestRatio,
                     oursRuns.median() / dragonflyRuns.median());
        if (c.goal > 0.0)
            std::printf (">= %.1f %s\n", c.goal, bestRatio >= c.goal ? "met" : "MISSED");
        else
            std::printf ("-\n");
        std::fflush (stdout);
    }
}

// Ours on silence once its tail has died away, taking turns with ours on noise: the share is only
// meaningful when both are measured under the same load.
void idle (const peer::Source& ours, const Options& options)
{
    std::printf ("\nidle: ours at defaults, 48 kHz, on silence after %g s of it (untimed), taking turns with "
                 "ours on noise\n",
                 idleAfterSeconds);
    constexpr int blockSize = 512;
    peer::Plugin onNoise (ours, 48000.0, blockSize, oursDefaults),
        onSilence (ours, 48000.0, blockSize, oursDefaults);
    const auto noise = peer::whiteNoise (48000.0);
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    onSilence.play (silence, idleAfterSeconds);

    Runs onNoiseRuns, onSilenceRuns;
    for (int run = 1; run <= options.runs; ++run)
    {
        onNoiseRuns.factors.push_back (onNoise.play (noise, options.seconds).realtimeFactor());
        onSilenceRuns.factors.push_back (onSilence.play (silence, options.seconds).realtimeFactor());
    }
    const double n = onNoiseRuns.best(), s = onSilenceRuns.best();
    std::printf ("  best      ours on noise %8.1f   on silence %8.1f   silence costs %.1f %% of noise (goal "
                 "<= 5 %%)\n",
                 n, s, 100.0 * n / s);
    std::printf ("  median    ours on noise %8.1f   on silence %8.1f\n", onNoiseRuns.median(),
                 onSilenceRuns.median());
}

int run (const Options& options)
{
    juce::VST3PluginFormat vst3;
    const auto ours = peer::findVst3 (vst3, options.oursBundle);

    if (options.profileSeconds > 0.0)
    {
        peer::Plugin plugin (ours, 48000.0, options.profileBlockSize, oursDefaults);
        const auto played = plugin.play (peer::whiteNoise (48000.0), options.profileSeconds);
        std::printf ("ours at defaults, 48 kHz, %d-sample blocks, %g s of noise: realtime factor %.1f\n",
                     options.profileBlockSize, played.audioSeconds, played.realtimeFactor());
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
                 "ours / Dragonfly above 1 means ours is faster; with several instances, per instance\n"
                 "stereo white noise, %d run(s) of %g s each, the plug-ins taking turns\n"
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
        std::fprintf (stderr,
                      "sorvane-peer-bench: %s\n"
                      "usage: sorvane-peer-bench [--seconds N] [--runs N] [--quick] | --profile-ours SECONDS "
                      "[--block N]\n",
                      error.what());
        return 2;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "sorvane-peer-bench: %s\n", error.what());
        return 1;
    }
}
