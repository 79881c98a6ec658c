// Parses sorvane-render's arguments into RenderOptions; every complaint is one actionable line.
#include "CommandLine.h"

#include "RenderError.h"
#include "TextDistance.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// Together with flagOptions this decides how each dash argument is read and supplies the
// did-you-mean candidates. An option handled in applyOption or applyFlag but missing from these
// lists is reported as unknown.
const juce::StringArray optionsWithValue { "--preset", "--set",    "--block", "--tail",
                                           "--ir",     "--ir-wav", "--plugin" };
const juce::StringArray flagOptions { "--float", "--ir-report", "--quiet",        "-q",
                                      "--help",  "-h",          "--list-presets", "--list-parameters" };

[[noreturn]] void usageError (const juce::String& message)
{
    // Every usage complaint ends with the same pointer to --help and is thrown as Kind::usage.
    throw RenderError (message + " (see sorvane-render --help)", RenderError::Kind::usage);
}

juce::File fileArgument (const juce::String& text)
{
    // Relative names are resolved against the working directory at parse time, so a later change
    // of directory does not move the files.
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

void requireExtension (const juce::File& file, const char* extension, const char* option)
{
    // The format word comes from the extension itself: ".png" becomes "PNG", giving for example
    // "--ir writes PNG files: give a name ending in .png, not plot.jpg".
    if (!file.hasFileExtension (extension))
        usageError (juce::String (option) + " writes " +
                    juce::String (extension).toUpperCase().substring (1) + " files: give a name ending in " +
                    extension + ", not " + file.getFileName());
}

void applyOption (RenderOptions& options, const juce::String& name, const juce::String& value)
{
    // A later occurrence of an option overwrites an earlier one, except --set, which appends.
    if (name == "--preset")
        options.preset = value;
    else if (name == "--set")
    {
        // The split is at the first '=', so a value may itself contain '='. equals is -1 without
        // any '=' and 0 for an empty ID ("=3"), and both are rejected, as is an empty value
        // ("decay=").
        const int equals = value.indexOfChar ('=');
        if (equals <= 0 || value.substring (equals + 1).trim().isEmpty())
            usageError ("--set takes ID=VALUE, for example --set decay=3.2; got \"" + value + "\"");
        // ID and value are only trimmed here. Whether they name a real parameter and a valid value
        // is checked later against the plug-in.
        options.settings.emplace_back (value.substring (0, equals).trim(),
                                       value.substring (equals + 1).trim());
    }
    else if (name == "--block")
    {
        const auto n = parseNumber (value);
        // Whole numbers written as decimals pass: "256.0" gives 256, while "256.5", "0" and
        // "20000" are rejected.
        if (!n || *n != std::floor (*n) || *n < minBlockSize || *n > maxBlockSize)
            usageError ("--block takes a whole number of samples from " + juce::String (minBlockSize) +
                        " to " + juce::String (maxBlockSize) + "; got \"" + value + "\"");
        options.blockSize = (int) *n;
    }
    else if (name == "--tail")
    {
        // "auto" clears any fixed tail set earlier on the line, so the last --tail wins.
        if (value == "auto")
        {
            options.tailSeconds.reset();
            return;
        }
        const auto seconds = parseNumber (value);
        // Both bounds are inclusive: 0 and 120 pass, "-1" and "1e3" fail.
        if (!seconds || *seconds < 0.0 || *seconds > maxFixedTailSeconds)
            usageError ("--tail takes auto or a number of seconds from 0 to " +
                        juce::String (maxFixedTailSeconds) + "; got \"" + value + "\"");
        options.tailSeconds = *seconds;
    }
    else if (name == "--ir")
    {
        // --ir and --ir-wav must carry the right extension, but --plugin is taken as given.
        options.irPicture = fileArgument (value);
        requireExtension (*options.irPicture, ".png", "--ir");
    }
    else if (name == "--ir-wav")
    {
        options.irWav = fileArgument (value);
        requireExtension (*options.irWav, ".wav", "--ir-wav");
    }
    else if (name == "--plugin")
        options.plugin = fileArgument (value);
}

void applyFlag (RenderOptions& options, const juce::String& name)
{
    // Only names listed in flagOptions reach here. Each flag only switches its option on, so
    // repeating one changes nothing.
    if (name == "--float")
        options.floatOutput = true;
    else if (name == "--ir-report")
        options.irReport = true;
    else if (name == "--quiet" || name == "-q")
        options.quiet = true;
    else if (name == "--help" || name == "-h")
        options.help = true;
    else if (name == "--list-presets")
        options.listPresets = true;
    else if (name == "--list-parameters")
        options.listParameters = true;
}
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    // Surrounding spaces are trimmed first, so " 3.2 " parses.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // errno is cleared first because strtod only sets it, to ERANGE, on overflow or underflow, as
    // for "1e400".
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);
    // end must reach the last byte, so trailing text such as "2.5s" fails. isfinite rejects "inf"
    // and "nan", which strtod itself accepts.
    if (errno != 0 || end != utf8.c_str() + utf8.size() || !std::isfinite (value))
        return {};
    return value;
}

RenderOptions parseCommandLine (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // A lone "-" and anything not starting with a dash are file names, kept in the order
        // given.
        if (!argument.startsWith ("-") || argument == "-")
        {
            positional.add (argument);
            continue;
        }

        // "--block=256" and "--block 256" mean the same.
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        // A flag written with '=' ("--float=1") is not accepted as a flag and falls through to the
        // unknown-option message.
        const bool inlineValue = argument.containsChar ('=');

        if (optionsWithValue.contains (name))
        {
            // Without '=', the next argument is taken as the value even if it starts with a dash,
            // so "--preset --quiet" sets the preset to "--quiet".
            if (!inlineValue && i + 1 >= arguments.size())
                usageError (name + " needs a value");
            // For "--set=decay=3" the name is "--set" and the value is "decay=3", since both
            // splits use the first '='.
            applyOption (options, name,
                         inlineValue ? argument.fromFirstOccurrenceOf ("=", false, false) : arguments[++i]);
        }
        else if (flagOptions.contains (name) && !inlineValue)
            applyFlag (options, name);
        else
        {
            juce::StringArray known (optionsWithValue);
            known.addArray (flagOptions);
            // An empty suggestion leaves the message without a hint.
            const auto suggestion = closestMatch (name, known);
            usageError ("unknown option " + name +
                        (suggestion.isNotEmpty() ? "; did you mean " + suggestion + "?" : juce::String()));
        }
    }

    // Help and the two list commands need no files, so the file checks are skipped whatever else
    // was given.
    if (options.help || options.listPresets || options.listParameters)
        return options;

    // Two names mean input, then output. If --ir options are also present, both the render and the
    // impulse outputs are requested.
    if (positional.size() == 2)
    {
        options.input = fileArgument (positional[0]);
        options.output = fileArgument (positional[1]);
        if (!options.output->hasFileExtension (".wav"))
            usageError ("the output is written as WAV: give a name ending in .wav, not " +
                        options.output->getFileName());
        // The paths are compared as resolved by fileArgument, so a relative name and an absolute
        // name for the same file are both caught.
        if (*options.output == *options.input)
            usageError ("the output would overwrite the input " + options.input->getFullPathName());
    }
    else if (positional.size() == 1)
        usageError ("give both an INPUT file and an OUTPUT.wav");
    else if (positional.size() > 2)
        usageError ("too many file names: " + positional.joinIntoString (" "));
    else if (!options.rendersImpulse())
        usageError ("nothing to do: give INPUT OUTPUT.wav, or --ir, --ir-wav or --ir-report");

    return options;
}

juce::String usageText()
{
    // The text is a raw string literal, so quotes and line breaks print as written. The ranges and
    // defaults it states are typed in rather than read from minBlockSize, maxBlockSize,
    // maxFixedTailSeconds or RenderOptions, so changing any of those means editing this text too.
    return R"(Usage: sorvane-render [options] INPUT OUTPUT.wav
       sorvane-render [options] --ir PICTURE.png [--ir-wav IR.wav] [--ir-report]

Runs an audio file (WAV, AIFF or FLAC; mono or stereo) through the built Sorvane Reverb Free Demo
VST3 plug-in, loaded as a DAW loads it, and writes a stereo WAV file.

Settings (the preset first, then every --set in order):
  --preset NAME        a hall preset, e.g. "Cathedral L" (default: the plug-in's own, Concert Hall L)
  --set ID=VALUE       a parameter in its own units, e.g. decay=3.2, mix=40, preDelay=20 (repeatable)
  --list-presets       print the 24 hall names
  --list-parameters    print every parameter ID with its range and default

Rendering:
  --block N            block size in samples (default 512, 1 to 16384)
  --tail auto|SECONDS  after the input ends, render until the output stays below -90 dBFS
                       (auto, the default; at most 30 s) or for exactly SECONDS (0 to 120)
  --float              write 32-bit float samples (default: 24-bit integer)
  --plugin PATH        the .vst3 bundle to load (default: the build tree's, else ~/.vst3,
                       else the installed one in ../lib/vst3 beside the tool)
  --quiet, -q          no progress bar and no warnings

Impulse response (at the input's sample rate, or 48 kHz without an input):
  --ir PICTURE.png     draw the waveform and the energy decay per octave band, with RT60 estimates
  --ir-wav IR.wav      write the impulse response
  --ir-report          print the RT60 estimate per band to stdout (seconds)

Outputs are written beside their targets under a temporary name and renamed when complete, so a
failed run leaves no partial file.
)";
}
