// sorvane-demo-phrase: writes a short dry phrase to demonstrate the reverb with: Karplus-Strong guitar
// plucks and a synthesized snare hit, 48 kHz stereo, 24-bit. The same file every time.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double lengthSeconds = 4.5;

// A fixed-seed xorshift generator: the phrase must not depend on the platform's random numbers.
class Noise
{
public:
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) state / 2147483648.0f - 1.0f;
    }

private:
    juce::uint32 state = 0x5eed1234u;
};

void addToStereo (juce::AudioBuffer<float>& out, int start, const std::vector<float>& mono, float pan)
{
    // Constant-power pan, -1 (left) to 1 (right).
    const float angle = (pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    const float gains[] { std::cos (angle), std::sin (angle) };
    for (int channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < mono.size() && start + (int) i < out.getNumSamples(); ++i)
            out.addSample (channel, start + (int) i, mono[i] * gains[channel]);
}

// Karplus-Strong: a noise burst one period long, circulating through a delay line with a two-point
// average, which damps the high partials first like a plucked string.
std::vector<float> pluck (double frequency, double seconds, Noise& noise)
{
    const int period = (int) std::lround (sampleRate / frequency);
    std::vector<float> line ((size_t) period);
    for (auto& s : line)
        s = noise.next();

    std::vector<float> out ((size_t) (seconds * sampleRate));
    float previous = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const size_t k = i % (size_t) period;
        const float current = line[k];
        out[i] = current;
        line[k] = 0.996f * 0.5f * (current + previous);
        previous = current;
    }
    // A short fade at the end, so the note never stops with a click.
    const size_t fade = (size_t) (0.15 * sampleRate);
    for (size_t i = 0; i < fade; ++i)
        out[out.size() - 1 - i] *= (float) i / (float) fade;
    return out;
}

// A snare: a falling 190 Hz body and a brighter noise burst, both decaying fast.
std::vector<float> snare (Noise& noise)
{
    std::vector<float> out ((size_t) (0.35 * sampleRate));
    double phase = 0.0;
    float lowPassed = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        phase += juce::MathConstants<double>::twoPi * (150.0 + 40.0 * std::exp (-t * 40.0)) / sampleRate;
        const float body = (float) (std::sin (phase) * std::exp (-t * 25.0));
        const float n = noise.next();
        lowPassed += 0.35f * (n - lowPassed);
        const float rattle = (n - 0.5f * lowPassed) * (float) std::exp (-t * 18.0);
        out[i] = 0.8f * body + 0.6f * rattle;
    }
    return out;
}

juce::AudioBuffer<float> makePhrase()
{
    juce::AudioBuffer<float> phrase (2, (int) (lengthSeconds * sampleRate));
    phrase.clear();
    Noise noise;

    struct Note
    {
        double start, frequency, seconds;
        float pan;
    };
    // An A minor arpeggio, a turn, then a strummed chord after the snare.
    const Note notes[] { { 0.00, 220.00, 1.4, -0.3f }, { 0.25, 261.63, 1.4, -0.1f },
                         { 0.50, 329.63, 1.4, 0.1f },  { 0.75, 440.00, 1.2, 0.3f },
                         { 1.25, 392.00, 1.0, 0.2f },  { 1.50, 329.63, 1.2, 0.0f },
                         { 2.75, 220.00, 1.7, -0.2f }, { 2.77, 329.63, 1.7, 0.0f },
                         { 2.79, 440.00, 1.7, 0.2f } };

    for (const auto& note : notes)
        addToStereo (phrase, (int) (note.start * sampleRate), pluck (note.frequency, note.seconds, noise),
                     note.pan);
    addToStereo (phrase, (int) (2.25 * sampleRate), snare (noise), 0.0f);

    // Peaks at -6 dBFS, leaving the reverb headroom.
    const float peak = std::max (phrase.getMagnitude (0, 0, phrase.getNumSamples()),
                                 phrase.getMagnitude (1, 0, phrase.getNumSamples()));
    phrase.applyGain (0.5f / peak);
    return phrase;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 ||
        !juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).hasFileExtension (".wav"))
    {
        std::cerr << "usage: sorvane-demo-phrase OUTPUT.wav\n";
        return 2;
    }

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto phrase = makePhrase();

    // Written under a temporary name and renamed when complete.
    juce::TemporaryFile temporary (target);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        std::unique_ptr<juce::AudioFormatWriter> writer;
        if (stream->openedOk())
            writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
        {
            std::cerr << "sorvane-demo-phrase: error: cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
        stream.release();
        writer->writeFromAudioSampleBuffer (phrase, 0, phrase.getNumSamples());
    }
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        std::cerr << "sorvane-demo-phrase: error: cannot write " << target.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
