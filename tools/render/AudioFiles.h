// Audio in and out: the input file (WAV, AIFF or FLAC, mono or stereo) and outputs written under a
// temporary name beside their targets, renamed only once complete.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

class InputAudio
{
public:
    // Throws RenderError for a missing, unreadable or unsupported file.
    explicit InputAudio (const juce::File& file);

    int numChannels() const { return (int) reader->numChannels; }
    double sampleRate() const { return reader->sampleRate; }
    juce::int64 length() const { return reader->lengthInSamples; }
    double seconds() const { return (double) length() / sampleRate(); }
    juce::String formatName() const { return reader->getFormatName(); }

    // Reads into channels [0, numChannels()) of `block`.
    void read (juce::AudioBuffer<float>& block, juce::int64 position, int numSamples);

private:
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
};

// A file written under a temporary name in its target's folder. The temporary file is deleted unless
// commit() renames it over the target, so a failure never leaves a partial target behind.
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);

    const juce::File& target() const { return targetFile; }

    // Throws RenderError if the folder cannot be written to.
    std::unique_ptr<juce::FileOutputStream> openStream();

    void commit();

private:
    juce::File targetFile;
    juce::TemporaryFile temporary;
};

// A stereo WAV file, 24-bit integer or 32-bit float.
class WavOutput
{
public:
    WavOutput (const juce::File& target, double sampleRate, bool floatSamples);

    void write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    // Completes the header; then commit() publishes the file.
    void close();
    void commit();

    // The highest absolute sample value written so far.
    float peak() const { return peakLevel; }
    bool clips() const { return !floatSamples && peakLevel > 1.0f; }
    const juce::File& target() const { return pending.target(); }

private:
    PendingFile pending;
    bool floatSamples;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    float peakLevel = 0.0f;
};
