// Settings of the tail whose stored values follow freeverb3's quantising and limiting rules.
#include "fv3/zrev2_f.h"

#include <gtest/gtest.h>

#include <memory>

namespace fv3
{
namespace
{
std::unique_ptr<zrev2_f> tailAt (float sampleRate)
{
    auto tail = std::make_unique<zrev2_f>();
    tail->setSampleRate (sampleRate);
    return tail;
}

TEST (Fv3PreDelay, QuantisesToWholeSamplesAndStoresTheQuantisedTime)
{
    struct Row
    {
        float sampleRate, ms;
        long samples;
        float storedMs;
    };
    const Row rows[] = {
        { 48000.0f, 0.1f, 4, 0.0833333358f },
        { 44100.0f, 0.1f, 4, 0.090702951f },
        { 48000.0f, 40.0f, 1920, 40.0f },
        { 44100.0f, 40.0f, 1764, 40.0f },
        { 192000.0f, 250.0f, 48000, 250.0f },
        { 384000.0f, 250.0f, 96000, 250.0f }, // above the rate allocated at construction: the lines grow
    };
    for (const Row& row : rows)
    {
        auto tail = tailAt (row.sampleRate);
        tail->setPreDelay (row.ms);
        EXPECT_EQ (tail->getInitialDelay(), row.samples) << row.ms << " ms at " << row.sampleRate;
        EXPECT_EQ (tail->getPreDelay(), row.storedMs) << row.ms << " ms at " << row.sampleRate;
    }
}

TEST (Fv3PreDelay, NewRateReDerivesSamplesFromTheQuantisedTime)
{
    auto tail = tailAt (48000.0f);
    tail->setPreDelay (0.1f); // stored as 4 samples = 0.0833 ms
    tail->setSampleRate (96000.0f);
    EXPECT_EQ (tail->getInitialDelay(), 8) << "0.1 ms itself would give 9";
}

TEST (Fv3PreDelay, UnchangedRateKeepsTheSampleCount)
{
    auto tail = tailAt (44100.0f);
    tail->setPreDelay (23.0f); // 1014 samples, whose quantised time would re-derive to 1013
    tail->setRSFactor (0.5f);
    tail->setSampleRate (44100.0f);
    EXPECT_EQ (tail->getInitialDelay(), 1014);
}

TEST (Fv3Limits, FrequenciesLimitedAtALowRateStayLimitedAtAHigherRate)
{
    auto tail = tailAt (44100.0f);
    tail->setxover_low (30000.0f);
    tail->setloopdamp (30000.0f);
    tail->setspin (-1.0f);
    tail->setwander (-3.0f);

    tail->setSampleRate (96000.0f);

    // 0.49 x 44.1 kHz: designs stay clear of half the sample rate.
    EXPECT_EQ (tail->getxover_low(), 21609.0f);
    EXPECT_EQ (tail->getxover_high(), 21609.0f);
    EXPECT_EQ (tail->getloopdamp(), 21609.0f);
    EXPECT_EQ (tail->getspin(), 0.0f);
    EXPECT_EQ (tail->getwander(), 0.0f);
}

} // namespace
} // namespace fv3
