// The host-visible parameter set: order, identity, ranges and defaults are a contract with saved
// projects and host automation lanes, so every field is pinned here.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The parameter class a host sees, as kindOf derives it from the object's dynamic type.
enum class Kind
{
    choice,
    floating,
    integer
};

// One row of the expected host-visible table; step 0 means a continuous range, and minimum,
// maximum and defaultValue are plain values, not normalised ones.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum, maximum, step, defaultValue;
};

// Rows are in host index order, 38 in all; the rows whose names take the _i_ form are pinned
// exactly like the named ones.
constexpr ExpectedParameter expectedParameters[] {
    { "verbAlgo", "Algorithm", Kind::choice, 0, 23, 1, 2 },
    { "focusStrength", "Focus Strength", Kind::floating, 0, 100, 0, 0 },
    { "focusRecovery", "Focus Recovery", Kind::floating, 10, 1200, 0, 150 },
    { "preDelay", "Pre-Delay", Kind::floating, 0, 250, 0, 0 },
    { "decay", "Decay", Kind::floating, 0.1f, 20, 0, 2.5f },
    { "diffusion", "Diffusion", Kind::floating, 0, 100, 0, 50 },
    { "colorAir", "Air", Kind::floating, 0, 100, 0, 0 },
    { "colorWarmth", "Warmth", Kind::floating, 0, 100, 0, 0 },
    { "roomSize", "Space Size", Kind::floating, 0, 100, 0, 60 },
    { "width", "Space Width", Kind::floating, 0, 100, 0, 100 },
    { "dampingHiFreq", "Damp Hi Freq", Kind::floating, 1000, 20000, 0, 8000 },
    { "dampingHiMult", "Damp Hi Mult", Kind::floating, 0.2f, 1, 0, 0.5f },
    { "dampingLoFreq", "Damp Lo Freq", Kind::floating, 20, 1000, 0, 200 },
    { "dampingLoMult", "Damp Lo Mult", Kind::floating, 0.2f, 1, 0, 0.5f },
    { "modRate", "Mod Rate", Kind::floating, 0.02f, 10, 0, 0.5f },
    { "modDepth", "Mod Depth", Kind::floating, 0, 100, 0, 25 },
    { "eqHiCut", "EQ Hi-Cut", Kind::floating, 1000, 20000, 0, 12000 },
    { "eqLoCut", "EQ Lo-Cut", Kind::floating, 20, 1000, 0, 100 },
    { "inputGain", "Input Gain", Kind::floating, -24, 24, 0, 0 },
    { "mix", "Mix", Kind::floating, 0, 100, 0, 100 },
    { "outputGain", "Output Gain", Kind::floating, -24, 24, 0, 0 },
    { "inHiCut", "_i_0001", Kind::floating, 1000, 20000, 0, 20000 },
    { "inLoCut", "_i_0002", Kind::floating, 20, 1000, 0, 20 },
    { "wanderHz", "_i_0003", Kind::floating, 0, 5, 0, 0.15f },
    { "earlySend", "_i_0004", Kind::floating, 0, 2, 0, 1 },
    { "earlyLvl", "_i_0005", Kind::floating, 0, 2, 0, 1 },
    { "lateLvl", "_i_0006", Kind::floating, 0, 2, 0, 1 },
    { "lrDelay", "_i_0007", Kind::floating, 0, 10, 0, 0 },
    { "crossApFc", "_i_0008", Kind::floating, 20, 800, 0, 200 },
    { "crossApBW", "_i_0009", Kind::floating, 0.1f, 8, 0, 4 },
    { "bassBoost", "_i_0010", Kind::floating, 0, 12, 0, 0 },
    { "bassBW", "_i_0011", Kind::floating, 0.1f, 2, 0, 0.7f },
    { "decayBand0", "_i_0012", Kind::floating, 0, 1, 0, 1 },
    { "decayBand1", "_i_0013", Kind::floating, 0, 1, 0, 1 },
    { "decayBand2", "_i_0014", Kind::floating, 0, 1, 0, 1 },
    { "decayBand3", "_i_0015", Kind::floating, 0, 1, 0, 1 },
    { "algorithm", "_i_0016", Kind::integer, 0, 2, 1, 0 },
    { "pageNum", "_i_0017", Kind::integer, 0, 1, 1, 0 },
};

Kind kindOf (juce::RangedAudioParameter* p)
{
    // Choice is tested before int so each parameter maps to exactly one kind; a class that is none
    // of the three still returns floating but fails the EXPECT_NE below.
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
        return Kind::choice;
    if (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr)
        return Kind::integer;
    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
    return Kind::floating;
}
} // namespace

TEST (Parameters, TableMatchesInHostOrder)
{
    SorvaneAudioProcessor processor;
    const auto& params = processor.getParameters();
    // ASSERT stops the test on a count mismatch, since the loop then indexes the table by host
    // index.
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (juce::String (i) + " " + expected.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), expected.id);
        // A maximum length of 100 is longer than every expected name, so none is shortened.
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (kindOf (p), expected.kind);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        // An interval of 0 pins a continuous float range; 1 for the choice and int rows pins whole
        // steps.
        EXPECT_FLOAT_EQ (range.interval, expected.step);
        // Skew 1 pins a linear mapping between normalised and plain values.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // The default comes back normalised, so it is mapped to plain before comparing; e.g.
        // decay's 2.5 on 0.1 to 20 is stored as about 0.1206.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue, 1.0e-5f);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getVersionHint(), 1);
        // Looking up the id in the tree must return the same object as the host list holds at this
        // index, tying ids to host order.
        EXPECT_EQ (processor.parameters.getParameter (expected.id), p);
    }
}

TEST (Parameters, HallChoiceListsTheTwentyFourHalls)
{
    SorvaneAudioProcessor processor;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("verbAlgo"));
    ASSERT_NE (choice, nullptr);

    const juce::StringArray expected { "Concert Hall S", "Concert Hall M", "Concert Hall L", "Bright Hall S",
                                       "Bright Hall M",  "Bright Hall L",  "Dirty Hall S",   "Dirty Hall M",
                                       "Dirty Hall L",   "Chaotic Hall S", "Chaotic Hall M", "Chaotic Hall L",
                                       "Vocal Hall S",   "Vocal Hall M",   "Vocal Hall L",   "Synth Hall S",
                                       "Synth Hall M",   "Synth Hall L",   "Cathedral S",    "Cathedral M",
                                       "Cathedral L",    "Palace S",       "Palace M",       "Palace L" };
    EXPECT_EQ (choice->choices, expected);
    EXPECT_EQ (choice->getIndex(), 2);
    EXPECT_EQ (choice->getCurrentValueAsText(), "Concert Hall L");
    // Twenty-four choices span 0 to 1 in 23 steps, so index 2 is 2/23 normalised.
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (choice)->getValue(), 2.0f / 23.0f);

    choice->setValueNotifyingHost (1.0f);
    // Normalised 1 reaches the last index, 23.
    EXPECT_EQ (choice->getIndex(), 23);
    EXPECT_EQ (choice->getCurrentValueAsText(), "Palace L");
}

TEST (Parameters, NormalisedZeroGivesTheRangeMinimum)
{
    SorvaneAudioProcessor processor;
    // Both ranges start above zero, so a normalised 0 that mapped to plain 0 would fail here.
    for (auto [id, minimum] : { std::pair { "modRate", 0.02f }, std::pair { "decay", 0.1f } })
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (0.0f);
        // The raw value is the plain value after the range mapping.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (id)->load(), minimum) << id;
    }
}
