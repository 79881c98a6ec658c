/*
 * Sets up the late tail's eight loop channels (a delay and an allpass diffuser each), their decay
 * gains, the two oscillators with their smoothers, the DC cutters and the output filters. Each
 * setter stores its value and programs its filters or lines for the current total sample rate.
 * setFsFactors resizes the lines, then replays every stored value, so a rate change needs only
 * that call. The loop gains read the lines' sizes, so the sizes must be set before setrt60 runs.
 */
#include "fv3/zrev_f.h"

#include <cmath>

namespace fv3
{
namespace
{
// One loop channel's whole loop time in seconds, and the part of it given to the diffuser.
struct LoopTimes
{
    float totalSeconds;
    float diffuserSeconds;
};

constexpr std::array<LoopTimes, 8> kLoopTimes { { { 0.153129f, 0.020346f },
                                                  { 0.210389f, 0.024421f },
                                                  { 0.127837f, 0.031604f },
                                                  { 0.256891f, 0.027333f },
                                                  { 0.174713f, 0.022904f },
                                                  { 0.192303f, 0.029291f },
                                                  { 0.125000f, 0.013458f },
                                                  { 0.219991f, 0.019123f } } };

constexpr float kLoopExcursionSeconds = 0.001f;

long loopDelaySize (size_t k, float totalFactor)
{
    // The delay gets what the diffuser leaves: channel 0 gets 0.153129 - 0.020346 = 0.132783 s
    // before totalFactor scales it.
    return primeSizeFor (kLoopTimes[k].totalSeconds - kLoopTimes[k].diffuserSeconds, totalFactor);
}

long loopDiffuserSize (size_t k, float totalFactor)
{
    return primeSizeFor (kLoopTimes[k].diffuserSeconds, totalFactor);
}
} // namespace

zrev_f::zrev_f()
{
    // Lines and filters join the signal group; the oscillator smoothers join the modulation group.
    for (size_t k = 0; k < kChannels; ++k)
    {
        signalMemories.add (loopDelay[k]);
        signalMemories.add (loopDiffuser[k]);
    }
    for (const dccut* filter : { &dcCutL, &dcCutR })
        signalMemories.add (*filter);
    for (const iir_1st* filter : { &outHpfL, &outHpfR, &outLpfL, &outLpfR })
        signalMemories.add (*filter);
    modulationMemories.add (lfo1Smoother);
    modulationMemories.add (lfo2Smoother);
    maxPreDelayMs = 250.0f; // the plug-in's longest pre-delay; longer settings are capped
    // Defaults go through the setters, so the filters and gains are programmed from the stored
    // values.
    setrt60 (2.0f);
    setapfeedback (0.6f);
    setoutputlpf (10000.0f);
    setoutputhpf (4.0f);
    setdccutfreq (2.5f);
    setlfo1freq (0.9f);
    setlfo2freq (1.3f);
    setlfofactor (0.31f);
}

void zrev_f::allocateFor (float fs)
{
    revbase_f::allocateFor (fs);
    const long excursion = sizeFor (kLoopExcursionSeconds, fs);
    for (size_t k = 0; k < kChannels; ++k)
    {
        // Room for the modulation excursion is reserved on top of each line's length, and the same
        // excursion is later passed to setsize.
        loopDelay[k].reserve (loopDelaySize (k, fs) + excursion, excursion);
        loopDiffuser[k].reserve (loopDiffuserSize (k, fs) + excursion, excursion);
    }
}

void zrev_f::setFsFactors()
{
    revbase_f::setFsFactors();
    const float totalFactor = getTotalFactorFs();
    const long excursion = sizeFor (kLoopExcursionSeconds, getTotalSampleRate());
    for (size_t k = 0; k < kChannels; ++k)
    {
        loopDelay[k].setsize (loopDelaySize (k, totalFactor), excursion);
        loopDiffuser[k].setsize (loopDiffuserSize (k, totalFactor), excursion);
    }
    // Replayed after the resize: the gains read the new sizes, and every filter is reprogrammed
    // for the new rate.
    setrt60 (rt60);
    setloopdamp (loopdamp);
    setoutputlpf (outputlpf);
    setoutputhpf (outputhpf);
    setdccutfreq (dccutfreq);
    setlfo1freq (lfo1freq);
    setlfo2freq (lfo2freq);
}

zrev_f::LoopDecay zrev_f::loopDecay() const
{
    LoopDecay decay {};
    decay.baseGain = static_cast<float> (std::sqrt (1.0 / 8.0));
    float back = rt60 * getTotalSampleRate();
    // A non-positive rt60 zeroes every gain; back becomes 1 only to keep the division finite.
    if (rt60 <= 0.0f)
    {
        decay.baseGain = 0.0f;
        back = 1.0f;
    }
    for (size_t k = 0; k < kChannels; ++k)
    {
        // The storage lengths (size plus excursion) of both lines, as freeverb3 uses them.
        const float loopLength = static_cast<float> (loopDelay[k].getsize() + loopDiffuser[k].getsize());
        // 10 to this power falls by 60 dB over rt60 seconds. For example, 6000 samples of storage,
        // rt60 2 s and 48 kHz give back 96000 and exponent -0.1875, so the gain is about 0.354 ×
        // 0.649 ≈ 0.230.
        decay.exponent[k] = (-3.0f * loopLength) / back;
    }
    return decay;
}

void zrev_f::setrt60 (float seconds)
{
    rt60 = seconds;
    const LoopDecay decay = loopDecay();
    for (size_t k = 0; k < kChannels; ++k)
        loopDelay[k].setgain (decay.baseGain * std::pow (10.0f, decay.exponent[k]));
}

void zrev_f::setapfeedback (float value)
{
    for (size_t k = 0; k < kChannels; ++k)
        loopDiffuser[k].setfeedback (k % 2 == 0 ? value : -value);
}

// freeverb3's own one-pole loop filters are not used by zrev2_f; only the value is kept.
void zrev_f::setloopdamp (float hz) { loopdamp = limFs2 (hz); }

void zrev_f::setoutputlpf (float hz)
{
    outputlpf = limFs2 (hz);
    outLpfL.setLPF_BW (outputlpf, getTotalSampleRate());
    outLpfR.setLPF_BW (outputlpf, getTotalSampleRate());
}

void zrev_f::setoutputhpf (float hz)
{
    outputhpf = limFs2 (hz);
    outHpfL.setHPF_BW (outputhpf, getTotalSampleRate());
    outHpfR.setHPF_BW (outputhpf, getTotalSampleRate());
}

void zrev_f::setdccutfreq (float hz)
{
    // The raw value is kept and limited at each use, where the other setters store it already
    // limited.
    dccutfreq = hz;
    dcCutL.setCutOnFreq (limFs2 (hz), getTotalSampleRate());
    dcCutR.setCutOnFreq (limFs2 (hz), getTotalSampleRate());
}

void zrev_f::setlfo1freq (float hz)
{
    lfo1freq = limFs2 (hz);
    lfo1.setFreq (lfo1freq, getTotalSampleRate());
    lfo1Smoother.setLPF_BW (lfo1freq, getTotalSampleRate());
}

void zrev_f::setlfo2freq (float hz)
{
    lfo2freq = limFs2 (hz);
    lfo2.setFreq (lfo2freq, getTotalSampleRate());
    lfo2Smoother.setLPF_BW (lfo2freq, getTotalSampleRate());
}

void zrev_f::mute()
{
    // Unlike clearSignal, this also restarts the oscillators and their smoothers.
    clearSignal();
    lfo1.mute();
    lfo2.mute();
    lfo1Smoother.mute();
    lfo2Smoother.mute();
}

void zrev_f::clearSignal()
{
    revbase_f::mute();
    for (size_t k = 0; k < kChannels; ++k)
    {
        loopDelay[k].mute();
        loopDiffuser[k].mute();
    }
    dcCutL.mute();
    dcCutR.mute();
    outHpfL.mute();
    outHpfR.mute();
    outLpfL.mute();
    outLpfR.mute();
}

} // namespace fv3
