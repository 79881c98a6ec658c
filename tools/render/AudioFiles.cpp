// Input reading with one clear error per failure, and crash-safe output files.
#include "AudioFiles.h"

#include "RenderError.h"

// Checks run from the most specific upward, so a missing file, a folder and an unopenable file
// each get their own message before any format is tried; any failure throws RenderError.
InputAudio::InputAudio (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (!file.exists())
        throw RenderError ("input not found: " + path);
    if (file.isDirectory())
        throw RenderError ("cannot read input " + path + ": it is a folder");

    auto stream = file.createInputStream();
    // hasReadAccess tells a permissions failure apart from any other open failure.
    if (stream == nullptr)
        throw RenderError ("cannot read input " + path + ": " +
                           (file.hasReadAccess() ? "it could not be opened" : "permission denied"));

    // Exactly the formats the tool promises; Ogg or MP3 files are refused rather than half supported.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    // Only WAV is registered as the default format; AIFF and FLAC are just added.
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    // The format manager takes the stream and tries each registered format; a null reader means
    // none of them recognised it.
    reader.reset (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        throw RenderError ("unsupported audio format: " + path +
                           " is not a WAV, AIFF or FLAC file sorvane-render can read");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError ("unsupported input: " + path + " has " + juce::String (reader->numChannels) +
                           " channels; sorvane-render takes mono or stereo");
    // Both bounds are inclusive: exactly 8 000 or 384 000 Hz passes.
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
        throw RenderError ("unsupported input: " + path + " has a sample rate of " +
                           juce::String (reader->sampleRate) + " Hz; sorvane-render takes 8 kHz to 384 kHz");
}

void InputAudio::read (juce::AudioBuffer<float>& block, juce::int64 position, int numSamples)
{
    // The block needs at least numChannels() channels and numSamples samples, since the reader
    // writes straight into its channel pointers; a failed read throws with the starting position.
    if (!reader->read (block.getArrayOfWritePointers(), numChannels(), position, numSamples))
        throw RenderError ("reading the input failed at sample " + juce::String (position));
}

// The temporary file sits beside the target, so the final rename stays within one folder, and the
// target itself is not touched until commit.
PendingFile::PendingFile (const juce::File& target) : targetFile (target), temporary (target) {}

std::unique_ptr<juce::FileOutputStream> PendingFile::openStream()
{
    // The folder is checked first so a missing folder gets its own message rather than a generic
    // open failure.
    if (!targetFile.getParentDirectory().isDirectory())
        throw RenderError ("cannot write " + targetFile.getFullPathName() + ": the folder " +
                           targetFile.getParentDirectory().getFullPathName() + " does not exist");

    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (!stream->openedOk())
        throw RenderError ("cannot write " + targetFile.getFullPathName() + ": " +
                           stream->getStatus().getErrorMessage());
    return stream;
}

void PendingFile::commit()
{
    // Moves the finished temporary file over the target; until this succeeds, any existing target
    // stays as it was.
    if (!temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write " + targetFile.getFullPathName() +
                           ": renaming the finished file failed");
}

WavOutput::WavOutput (const juce::File& target, double sampleRate, bool useFloat)
    : pending (target), floatSamples (useFloat)
{
    // The stream writes into the temporary file, not the target.
    auto stream = pending.openStream();
    juce::WavAudioFormat wav;
    // JUCE's WAV writer stores 32-bit samples as IEEE float.
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, 2, floatSamples ? 32 : 24, {}, 0));
    if (writer == nullptr)
        throw RenderError ("cannot write " + target.getFullPathName() + ": the WAV writer refused " +
                           juce::String (sampleRate) + " Hz");
    stream.release(); // the writer owns it now
}

void WavOutput::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // peakLevel keeps the highest magnitude across both channels and every call so far, so the
    // buffer must hold two channels.
    for (int channel = 0; channel < 2; ++channel)
        peakLevel = std::max (peakLevel, buffer.getMagnitude (channel, startSample, numSamples));

    if (!writer->writeFromAudioSampleBuffer (buffer, startSample, numSamples))
        throw RenderError ("cannot write " + target().getFullPathName() + ": the disk may be full");
}

void WavOutput::close()
{
    // The writer completes the header and flushes when it is destroyed.
    writer.reset();
}

void WavOutput::commit()
{
    // Closing first completes the WAV header before the rename, so the target never receives a
    // file without one.
    close();
    pending.commit();
}
