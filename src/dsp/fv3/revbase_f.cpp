#include "fv3/revbase_f.h"

namespace fv3
{

revbase_f::revbase_f()
{
    for (const delay* line : { &dryDelayL, &dryDelayR, &wetDelayL, &wetDelayR })
        signalMemories.add (*line);
    setwetr (1.0f);
    setdryr (1.0f);
    setwidth (1.0f);
    setPreDelay (0.0f);
}

void revbase_f::setSampleRate (float fs)
{
    if (!(fs > 0.0f)) // NaN too
        return;
    if (fs > allocatedRate)
    {
        allocateFor (fs);
        allocatedRate = fs;
    }
    sampleRate = fs;
    setFsFactors();
}

void revbase_f::setRSFactor (float value)
{
    if (!(value > 0.0f)) // NaN too
        return;
    rsFactor = value;
    setFsFactors();
}

void revbase_f::setFsFactors()
{
    // freeverb3 re-derives the sample count from the stored, quantised milliseconds on every sizing; for
    // some counts (about 6 % at 44.1 kHz) that comes out one short, and the next setPreDelay puts it back,
    // losing a sample of the line. So at an unchanged rate the count is kept as it is.
    if (getTotalSampleRate() != preDelayRate)
        setPreDelay (getPreDelay());
}

void revbase_f::allocateFor (float fs)
{
    const long maxPreDelay = static_cast<long> (static_cast<double> (fs * maxPreDelayMs) / 1000.0);
    for (delay* line : { &dryDelayL, &dryDelayR, &wetDelayL, &wetDelayR })
        line->reserve (maxPreDelay);
}

void revbase_f::allocateForMaxPreparedRate()
{
    allocateFor (kMaxPreparedRate);
    allocatedRate = kMaxPreparedRate;
}

float revbase_f::limFs2 (float fq) const
{
    const float highest = getTotalSampleRate() * kHighestDesignFraction;
    if (fq < 0.0f)
        return 0.0f;
    return fq > highest ? highest : fq;
}

void revbase_f::setPreDelay (float ms)
{
    preDelayMs = ms;
    // freeverb3 divides the float product by 1000 in double before truncating.
    const float product = getTotalSampleRate() * ms;
    setInitialDelay (static_cast<long> (static_cast<double> (product) / 1000.0));
}

void revbase_f::setInitialDelay (long n)
{
    const long limit = wetDelayL.capacity();
    n = n > limit ? limit : (n < -limit ? -limit : n);
    initialDelay = n;
    preDelayRate = getTotalSampleRate();
    preDelayMs = (static_cast<float> (n) * 1000.0f) / getTotalSampleRate();
    // A plain delay ignores sizes <= 0, so the unused side keeps its length (0 unless set before).
    if (n >= 0)
    {
        dryDelayL.setsize (0);
        dryDelayR.setsize (0);
        wetDelayL.setsize (n);
        wetDelayR.setsize (n);
    }
    else
    {
        dryDelayL.setsize (-n);
        dryDelayR.setsize (-n);
        wetDelayL.setsize (0);
        wetDelayR.setsize (0);
    }
}

void revbase_f::setwidth (float value)
{
    width = value;
    update_wet();
}

void revbase_f::setwetr (float value)
{
    wet = value;
    update_wet();
}

void revbase_f::setdryr (float value) { dry = value; }

void revbase_f::update_wet()
{
    wet1 = wet * ((width / 2.0f) + 0.5f);
    wet2 = wet * ((1.0f - width) / 2.0f);
}

void revbase_f::mute()
{
    dryDelayL.mute();
    dryDelayR.mute();
    wetDelayL.mute();
    wetDelayR.mute();
}

} // namespace fv3
