// Scratch folders, generated audio files and the tool run through the shell with captured output.
#include "RenderToolRunner.h"

#include <cstdlib>
#include <sys/wait.h>

// getNonexistentChildFile adds a suffix when the name is taken, so each ScratchFolder gets a
// folder of its own under the temp directory, even when several tests run at once.
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("sorvane-render-test", ""))
{
    // The folder exists from construction on, so tests can write into it and fileNames can list it
    // before the tool ever runs.
    folder.createDirectory();
}

// Removes the folder with everything in it, including subfolders such as bin/ and home/ that some
// tests create.
ScratchFolder::~ScratchFolder() { folder.deleteRecursively(); }

juce::StringArray ScratchFolder::fileNames() const
{
    // Hidden files count too: a temporary file left behind is a fault whatever its name.
    juce::StringArray names;
    // Only the top level is listed (false), but directories count as well as files, so a folder
    // like folder.wav shows up too.
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // A case-sensitive sort gives a fixed order, so two listings compare equal with == exactly
    // when they hold the same names.
    names.sort (false);
    return names;
}

// The fixed seed makes every call with the same arguments produce the same samples.
juce::AudioBuffer<float> testSignal (int numChannels, int numSamples, float level, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    // The pattern counts samples, so 9600 and 2400 are 200 ms and 50 ms only at 48 kHz. Each
    // channel draws its own stretch from one shared generator, so the channels differ.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            // 50 ms bursts every 200 ms, different in each channel.
            const bool burst = (i % 9600) < 2400;
            signal.setSample (channel, i, burst ? level * (random.nextFloat() * 2.0f - 1.0f) : 0.0f);
        }
    return signal;
}

void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                     int bitsPerSample)
{
    // Any other extension leaves format null and throws below.
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension (".wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (file.hasFileExtension (".aif;.aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (file.hasFileExtension (".flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    if (format == nullptr)
        throw std::runtime_error ("no writer for " + file.getFullPathName().toStdString());

    // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first to
    // start from empty.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    // Once createWriterFor succeeds, the writer owns the stream. Releasing it here prevents a
    // double delete. On failure the unique_ptr above still frees it.
    stream.release();
    // The data is flushed and the file closed when the writer is destroyed at the end of the
    // function.
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

std::optional<AudioFileContents> readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Null for a missing file, a folder or data no registered format recognises; the caller then
    // gets an empty optional.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    AudioFileContents contents;
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = (int) reader->bitsPerSample;
    contents.floatingPoint = reader->usesFloatingPointData;
    contents.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Reads every channel from the first sample into a buffer sized to match; lengths are cast to
    // int.
    reader->read (&contents.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return contents;
}

namespace
{
// Each embedded quote becomes '\'' (close, escaped quote, reopen), so "it's" becomes 'it'\''s' and
// the shell passes it through unchanged.
juce::String shellQuoted (const juce::String& text) { return "'" + text.replace ("'", "'\\''") + "'"; }

juce::String commandLine (const juce::File& tool, const juce::StringArray& arguments,
                          const juce::StringArray& environment)
{
    juce::StringArray command;
    // The NAME= part stays bare so the shell takes it as an assignment prefix for the tool; only
    // the value is quoted, e.g. HOME='/tmp/a b'.
    for (const auto& variable : environment)
        command.add (variable.upToFirstOccurrenceOf ("=", true, false) +
                     shellQuoted (variable.fromFirstOccurrenceOf ("=", false, false)));
    command.add (shellQuoted (tool.getFullPathName()));
    for (const auto& argument : arguments)
        command.add (shellQuoted (argument));
    return command.joinIntoString (" ");
}

ToolRun runShell (const juce::String& command, const juce::TemporaryFile& out, const juce::TemporaryFile& err)
{
    // std::system runs the line through the shell; stdout and stderr are redirected into the two
    // temporary files, and the return value is a wait status, not the exit code.
    const int status = std::system ((command + " >" + shellQuoted (out.getFile().getFullPathName()) + " 2>" +
                                     shellQuoted (err.getFile().getFullPathName()))
                                        .toRawUTF8());
    ToolRun run;
    // A run killed by a signal has no exit code and reports -1.
    run.exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.out = out.getFile().loadFileAsString();
    run.err = err.getFile().loadFileAsString();
    return run;
}
} // namespace

ToolRun runRenderTool (const juce::StringArray& arguments, const juce::StringArray& environment,
                       const juce::File& tool)
{
    // The temporary files are deleted when they go out of scope, after runShell has read them.
    const juce::TemporaryFile out (".txt"), err (".txt");
    return runShell (commandLine (tool, arguments, environment), out, err);
}

ToolRun runRenderToolInTerminal (const juce::StringArray& arguments)
{
    const juce::TemporaryFile out (".txt"), err (".txt");
    const auto command = commandLine (juce::File (SORVANE_RENDER_TOOL), arguments, {});
    // script -q -e -c runs the command on a pseudo-terminal and returns its exit code; /dev/null
    // discards the typescript. The tool's stdout and stderr both reach script's stdout, which
    // lands in out.
    return runShell ("script -qec " + shellQuoted (command) + " /dev/null", out, err);
}

std::map<juce::String, double> parseRt60Report (const juce::String& report)
{
    std::map<juce::String, double> rt60;
    for (const auto& line : juce::StringArray::fromLines (report))
    {
        // Comment lines and blank lines carry no band.
        if (line.startsWith ("#") || line.trim().isEmpty())
            continue;
        // Only two-field lines count: "1000 2.47" sets ["1000"] to 2.47. A repeated band keeps its
        // last value, and a non-numeric value reads as 0.
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        if (fields.size() == 2)
            rt60[fields[0]] = fields[1].getDoubleValue();
    }
    return rt60;
}
