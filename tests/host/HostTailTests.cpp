// The tail the plug-in reports to a VST3 host: it follows the decay, the pre-delay and the diffusers'
// ringing, the host hears when it changes noticeably, a render of that length leaves nothing audible
// behind, and the host's reactivation for the news does not cut the hall.
#include "HostedPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
// The level the plug-in takes as the end of its hall, below the response's peak.
constexpr float tailFloorDecibels = -90.0f;

void setPlain (HostedPlugin& host, const juce::String& name, float minimum, float maximum, float value)
{
    host.parameterNamed (name)->setValueNotifyingHost ((value - minimum) / (maximum - minimum));
}

// Runs blocks of the buffer through the plug-in in place.
void render (HostedPlugin& host, juce::AudioBuffer<float>& buffer)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (blockSize, buffer.getNumSamples() - start));
        host.process (block);
    }
}

float peakFrom (const juce::AudioBuffer<float>& b, int start)
{
    return juce::jmax (b.getMagnitude (0, start, b.getNumSamples() - start),
                       b.getMagnitude (1, start, b.getNumSamples() - start));
}

void chooseHall (HostedPlugin& host, const juce::String& hall)
{
    auto* selector = host.parameterNamed ("Algorithm");
    selector->setValueNotifyingHost ((float) selector->getAllValueStrings().indexOf (hall) / 23.0f);
    HostedPlugin::pumpMessages();
}

struct TailCase
{
    const char* hall;
    float decaySeconds, preDelayMs, diffusionPercent, sizePercent;
};
} // namespace

TEST (HostTail, FollowsDecayPreDelayAndDiffusion)
{
    HostedPlugin host (fs, blockSize);
    host.prepare (fs, blockSize);
    const auto tail = [&] { return host.instance().getTailLengthSeconds(); };

    const double fresh = tail();
    EXPECT_GT (fresh, 3.75) << "at least the default 2.5 s decay stretched to 90 dB";
    EXPECT_LT (fresh, 5.0);

    // Both in whole samples, as VST3 reports them.
    setPlain (host, "Pre-Delay", 0.0f, 250.0f, 100.0f);
    EXPECT_NEAR (tail() - fresh, 0.1, 2.0 / fs);
    setPlain (host, "Decay", 0.1f, 20.0f, 4.5f);
    EXPECT_NEAR (tail() - fresh, 0.1 + 2.0 * 1.5, 2.0 / fs);

    // The diffusers ring longer the closer their feedback comes to 1, and never stop at 1.
    const double before = tail();
    setPlain (host, "Diffusion", 0.0f, 100.0f, 95.0f);
    EXPECT_GT (tail(), before);
    setPlain (host, "Diffusion", 0.0f, 100.0f, 100.0f);
    EXPECT_EQ (tail(), std::numeric_limits<double>::infinity());
}

TEST (HostTail, ARenderOfTheReportedTailLeavesNothingAudibleBehind)
{
    // Short and long decays, no pre-delay and the longest, diffusers from plain to ringing, on halls
    // of different character (their damping, modulation and reflections stay as the hall sets them).
    const TailCase cases[] { { "Concert Hall S", 0.6f, 0.0f, 50.0f, 60.0f },
                             { "Cathedral L", 3.0f, 250.0f, 95.0f, 100.0f },
                             { "Chaotic Hall M", 0.6f, 40.0f, 99.0f, 30.0f },
                             { "Palace L", 6.0f, 0.0f, 80.0f, 100.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hall);
        HostedPlugin host (fs, blockSize);
        host.prepare (fs, blockSize);
        chooseHall (host, c.hall);
        setPlain (host, "Decay", 0.1f, 20.0f, c.decaySeconds);
        setPlain (host, "Pre-Delay", 0.0f, 250.0f, c.preDelayMs);
        setPlain (host, "Diffusion", 0.0f, 100.0f, c.diffusionPercent);
        setPlain (host, "Space Size", 0.0f, 100.0f, c.sizePercent);

        // An impulse, then the reported tail and half a second more to look into.
        const int tailSamples = juce::roundToInt (host.instance().getTailLengthSeconds() * fs);
        juce::AudioBuffer<float> response (2, tailSamples + (int) (0.5 * fs));
        response.clear();
        response.setSample (0, 0, 1.0f);
        response.setSample (1, 0, 1.0f);
        render (host, response);

        // Levels against the hall's loudest, after the direct share the engines pass on in their
        // first millisecond.
        const float hallPeak = peakFrom (response, (int) (0.001 * fs));
        const auto belowPeak = [&] (int from)
        { return juce::Decibels::gainToDecibels (peakFrom (response, from) / hallPeak, -200.0f); };
        ASSERT_GT (hallPeak, 1.0e-3f);
        EXPECT_LT (belowPeak (tailSamples), tailFloorDecibels);
        // Not a tail far longer than the sound: halfway through it the hall is still above the floor.
        EXPECT_GT (belowPeak (tailSamples / 2), tailFloorDecibels);
    }
}

TEST (HostTail, TheHostIsToldOnceOfATailThatMovedNoticeablyAndNeverOfRoundOff)
{
    struct ChangeCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
        int changes = 0;
    } counter;

    HostedPlugin host (fs, blockSize);
    host.prepare (fs, blockSize);
    HostedPlugin::pumpMessages (500);
    host.instance().addListener (&counter);
    auto* decay = host.parameterNamed ("Decay");

    // Each notice may cost a restart of the plug-in. In order, from the default 3.9 s tail:
    struct Step
    {
        const char* change;
        std::function<void()> make;
        bool told;
    };
    const Step steps[] {
        { "nothing", [] {}, false },
        // A host writing back the value it read, as a float a step away.
        { "the decay's round-off", [&] { decay->setValueNotifyingHost (decay->getValue() + 1.0e-6f); },
          false },
        { "a pre-delay 20 ms longer", [&] { setPlain (host, "Pre-Delay", 0.0f, 250.0f, 20.0f); }, false },
        { "a decay of 9 s", [&] { setPlain (host, "Decay", 0.1f, 20.0f, 9.0f); }, true },
        { "a hall recall (1.8 s)", [&] { chooseHall (host, "Concert Hall S"); }, true },
        { "an endless diffusion", [&] { setPlain (host, "Diffusion", 0.0f, 100.0f, 100.0f); }, true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.change);
        counter.changes = 0;
        step.make();
        HostedPlugin::pumpMessages (600);
        EXPECT_EQ (counter.changes, step.told ? 1 : 0);
    }
    host.instance().removeListener (&counter);
}

// Steinberg's documented answer to a latency notice is to deactivate the plug-in, read its latency and
// tail, and activate it again: the hall rings on through that, while a new sample rate starts afresh.
TEST (HostTail, AReactivationKeepsTheHallAndANewRateStartsFromSilence)
{
    HostedPlugin uninterrupted (fs, blockSize), reactivated (fs, blockSize);
    for (auto* host : { &uninterrupted, &reactivated })
    {
        host->prepare (fs, blockSize);
        auto burst = testsignals::noise (4, 2, 8192, 4096);
        render (*host, burst);
    }
    reactivated.instance().releaseResources();
    reactivated.prepare (fs, blockSize);

    juce::AudioBuffer<float> expected (2, (int) fs), output (2, (int) fs);
    expected.clear();
    output.clear();
    render (uninterrupted, expected);
    render (reactivated, output);
    EXPECT_GT (output.getRMSLevel (0, 0, output.getNumSamples()), 1.0e-3f) << "the hall was cut";
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << ch << ", " << i;

    reactivated.instance().releaseResources();
    reactivated.prepare (44100.0, blockSize);
    output.clear();
    render (reactivated, output);
    EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);
}
