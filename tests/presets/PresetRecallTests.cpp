// Choosing a hall writes its eighteen reverb settings as ordinary parameter changes.
#include "ParameterHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Records what the processor reports to its listeners: how many value changes each parameter index
// got, and how many gesture begins and ends there were in total.
struct NotificationCounter : juce::AudioProcessorListener
{
    std::map<int, int> valueChanges;
    int gestureBegins = 0, gestureEnds = 0;

    // The map's keys give the set of indices that changed, and each count lets the test catch a
    // parameter reported twice.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++valueChanges[index];
    }
    // Changes that are not about a parameter are ignored; only value and gesture callbacks are
    // counted.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }
};

// index is the hall's choice index; expected holds all eighteen settings that hall writes.
struct RecallCase
{
    int index;
    std::map<const char*, float> expected; // plain values, after range limiting
};

// Each case lists all eighteen settings, so with untouchedParameters and verbAlgo every one of the
// 38 parameters is checked.
const RecallCase recallCases[] {
    { 4, // "Bright Hall M": dampingHiMult 1.1 limited to 1
      { { "preDelay", 8 },
        { "decay", 2.2f },
        { "diffusion", 82 },
        { "roomSize", 70 },
        { "width", 100 },
        { "dampingHiMult", 1 },
        { "dampingLoMult", 0.95f },
        { "dampingHiFreq", 8000 },
        { "dampingLoFreq", 280 },
        { "inHiCut", 16000 },
        { "inLoCut", 120 },
        { "eqHiCut", 14000 },
        { "eqLoCut", 120 },
        { "earlySend", 1 },
        { "earlyLvl", 1 },
        { "modRate", 0.7f },
        { "modDepth", 40 },
        { "wanderHz", 0.2f } } },
    { 7, // "Dirty Hall M": dampingLoMult 1.15 limited to 1
      { { "preDelay", 12 },
        { "decay", 2.6f },
        { "diffusion", 60 },
        { "roomSize", 70 },
        { "width", 100 },
        { "dampingHiMult", 0.8f },
        { "dampingLoMult", 1 },
        { "dampingHiFreq", 2800 },
        { "dampingLoFreq", 160 },
        { "inHiCut", 8000 },
        { "inLoCut", 150 },
        { "eqHiCut", 6500 },
        { "eqLoCut", 150 },
        { "earlySend", 1 },
        { "earlyLvl", 0.9f },
        { "modRate", 0.65f },
        { "modDepth", 25 },
        { "wanderHz", 0.12f } } },
    { 9, // "Chaotic Hall S"
      { { "preDelay", 30 },
        { "decay", 2.3f },
        { "diffusion", 92 },
        { "roomSize", 60 },
        { "width", 100 },
        { "dampingHiMult", 1 },
        { "dampingLoMult", 0.85f },
        { "dampingHiFreq", 6000 },
        { "dampingLoFreq", 220 },
        { "inHiCut", 20000 },
        { "inLoCut", 20 },
        { "eqHiCut", 18000 },
        { "eqLoCut", 40 },
        { "earlySend", 0.8f },
        { "earlyLvl", 1 },
        { "modRate", 1 },
        { "modDepth", 60 },
        { "wanderHz", 0.4f } } },
    { 20, // "Cathedral L"
      { { "preDelay", 12 },
        { "decay", 6.8f },
        { "diffusion", 95 },
        { "roomSize", 100 },
        { "width", 100 },
        { "dampingHiMult", 1 },
        { "dampingLoMult", 0.9f },
        { "dampingHiFreq", 3000 },
        { "dampingLoFreq", 120 },
        { "inHiCut", 8000 },
        { "inLoCut", 20 },
        { "eqHiCut", 8000 },
        { "eqLoCut", 40 },
        { "earlySend", 1 },
        { "earlyLvl", 0.8f },
        { "modRate", 0.5f },
        { "modDepth", 32 },
        { "wanderHz", 0.12f } } },
};

// Parameters that recall never touches, each moved off its default before the recall.
const std::map<const char*, float> untouchedParameters {
    { "focusStrength", 30 }, { "focusRecovery", 400 }, { "colorAir", 20 },
    { "colorWarmth", 40 },   { "inputGain", -6 },      { "mix", 35 },
    { "outputGain", 3 },     { "lateLvl", 0.5f },      { "lrDelay", 4 },
    { "crossApFc", 300 },    { "crossApBW", 2 },       { "bassBoost", 6 },
    { "bassBW", 1 },         { "decayBand0", 0.3f },   { "decayBand1", 0.4f },
    { "decayBand2", 0.5f },  { "decayBand3", 0.6f },   { "algorithm", 2 },
    { "pageNum", 1 },
};
} // namespace

TEST (PresetRecall, WritesTheEighteenSettingsAndNothingElse)
{
    for (const auto& c : recallCases)
    {
        SCOPED_TRACE ("preset " + std::to_string (c.index));
        SorvaneAudioProcessor processor;
        // width is among every hall's settings and each listed hall writes 100, so moving it to 40
        // first makes that write visible.
        setPlain (processor, "width", 40.0f);
        for (const auto& [id, value] : untouchedParameters)
            setPlain (processor, id, value);

        // The listener is attached only around the hall change, so the setup writes above are not
        // counted.
        NotificationCounter counter;
        processor.addListener (&counter);
        setPlain (processor, "verbAlgo", (float) c.index);
        processor.removeListener (&counter);

        for (const auto& [id, value] : c.expected)
            EXPECT_FLOAT_EQ (plain (processor, id), stored (processor, id, value)) << id;
        // None of these moved: the hall change rewrites only its own eighteen settings.
        for (const auto& [id, value] : untouchedParameters)
            EXPECT_FLOAT_EQ (plain (processor, id), stored (processor, id, value)) << id;

        // One notification for the hall itself plus one for each written setting, changed or not.
        EXPECT_EQ (counter.valueChanges.size(), 19u);
        for (const auto& [index, count] : counter.valueChanges)
            EXPECT_EQ (count, 1) << "parameter index " << index;
        // Recall writes values without gesture begin or end notifications, so no automation
        // gesture is reported.
        EXPECT_EQ (counter.gestureBegins, 0);
        EXPECT_EQ (counter.gestureEnds, 0);
    }
}

TEST (PresetRecall, SameHallAgainSendsNothing)
{
    SorvaneAudioProcessor processor;
    // Choosing hall 5 while hall 5 is already selected must not rewrite its settings, so the decay
    // edited after the first recall stays at 9.
    setPlain (processor, "verbAlgo", 5.0f);
    setPlain (processor, "decay", 9.0f);
    setPlain (processor, "verbAlgo", 5.0f);
    EXPECT_FLOAT_EQ (plain (processor, "decay"), stored (processor, "decay", 9.0f));
}
