/*
 * The reporter samples the tail length ten times a second from the four settings it depends on. It
 * tells the host only once a new value has held for several ticks and differs noticeably from the
 * last value announced. The value at construction counts as already announced, so nothing is sent
 * until the settings move.
 */
#include "host/TailLength.h"

#include "parameters/EngineSettings.h"
#include "parameters/ParameterIDs.h"

namespace
{
constexpr int ticksPerSecond = 10;
// A value that has held for this many ticks is passed on.
constexpr int settleTicks = 3;
} // namespace

TailLengthReporter::TailLengthReporter (juce::AudioProcessor& processorToNotify,
                                        juce::AudioProcessorValueTreeState& tree)
    : processor (processorToNotify), decay (rawParameterValue (tree, ParamIDs::decay)),
      preDelay (rawParameterValue (tree, ParamIDs::preDelay)),
      diffusion (rawParameterValue (tree, ParamIDs::diffusion)),
      roomSize (rawParameterValue (tree, ParamIDs::roomSize)), announcedSeconds (currentSeconds()),
      candidateSeconds (announcedSeconds)
{
    startTimerHz (ticksPerSecond);
}

TailLengthReporter::~TailLengthReporter() { stopTimer(); }

double TailLengthReporter::currentSeconds() const noexcept
{
    return sorv::reverbTailSeconds (
        decay.load (std::memory_order_relaxed), preDelay.load (std::memory_order_relaxed),
        diffusion.load (std::memory_order_relaxed), roomSize.load (std::memory_order_relaxed));
}

void TailLengthReporter::timerCallback()
{
    const auto seconds = currentSeconds();
    // The tick that first sees a new value only records it as the candidate and restarts the
    // count.
    if (seconds != candidateSeconds)
    {
        candidateSeconds = seconds;
        ticksUnchanged = 0;
        return;
    }

    // Because of the short-circuit, the count only advances while the change is noticeable.
    // Example: when a knob stops, the recording tick is followed by three equal ticks, and the
    // notice goes out on the third of them, 0.4 s after the value settled.
    if (!sorv::tailMovedNoticeably (announcedSeconds, seconds) || ++ticksUnchanged < settleTicks)
        return;

    announcedSeconds = seconds;
    // VST3 hosts hear of it as a latency change, after which they query the tail again.
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withLatencyChanged (true));
}
