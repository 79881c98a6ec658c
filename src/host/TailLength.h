// How long the plug-in's output outlives its input, and telling the host when that changes.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace sorv
{
// The hall is taken to have ended once it has fallen 90 dB below its loudest: the wet signal of a
// full-scale input is then near -100 dBFS, under the noise floor of 16-bit audio, and it matches the
// level at which sorvane-render ends its automatic tail.
constexpr double tailFloorDecibels = 90.0;

// Beyond this the diffusers ring on for minutes: the tail is reported as endless, so hosts never cut it.
constexpr double longestFiniteTailSeconds = 60.0;

// Pre-delay, plus the decay setting (a 60 dB fall) stretched to 90 dB, plus the ringing of the input
// diffusers, whose allpass feedback is the diffusion. Measured on impulse responses: the loop falls
// 90 dB within 1.2 times the decay with every damping multiplier at 1 (lower ones only shorten it);
// the diffusers ring for up to (2.1 ms + 10 ms x size) x 90 dB / (-20 log10 feedback), taken here with
// a fifth more. The ringing dominates short decays at high diffusion (20 s at 99.5 % in the largest room).
inline double reverbTailSeconds (double decaySeconds, double preDelayMs, double diffusionPercent,
                                 double roomSizePercent) noexcept
{
    const double feedback = diffusionPercent * 0.01;
    if (feedback >= 1.0)
        return std::numeric_limits<double>::infinity();

    const double ringSecondsPerDecibel = (0.0025 + 0.0120 * roomSizePercent * 0.01) / 20.0;
    const double ring =
        feedback > 0.0 ? ringSecondsPerDecibel * tailFloorDecibels / -std::log10 (feedback) : 0.0;
    const double tail = preDelayMs * 0.001 + decaySeconds * (tailFloorDecibels / 60.0) + ring;
    return tail > longestFiniteTailSeconds ? std::numeric_limits<double>::infinity() : tail;
}

// A host may restart the plug-in for each notice, so a tail is announced again only once it has moved
// by a tenth of the one last announced: never for the round-off of a value the host writes back.
constexpr double noticeableTailChange = 0.1;

inline bool tailMovedNoticeably (double announcedSeconds, double currentSeconds) noexcept
{
    if (std::isinf (announcedSeconds) || std::isinf (currentSeconds))
        return announcedSeconds != currentSeconds;
    return std::abs (currentSeconds - announcedSeconds) > noticeableTailChange * announcedSeconds;
}
} // namespace sorv

// Reports the current settings' tail and tells the host, from the message thread, when it has changed
// noticeably. A host may restart the plug-in to take a new tail, so the notice also waits until the
// value has held still for a moment rather than following every step of a knob's movement.
class TailLengthReporter : private juce::Timer
{
public:
    TailLengthReporter (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& tree);
    ~TailLengthReporter() override;

    // Any thread, lock-free.
    double currentSeconds() const noexcept;

private:
    void timerCallback() override;

    juce::AudioProcessor& processor;
    const std::atomic<float>& decay;
    const std::atomic<float>& preDelay;
    const std::atomic<float>& diffusion;
    const std::atomic<float>& roomSize;
    double announcedSeconds;
    double candidateSeconds;
    int ticksUnchanged = 0;
};
