// Presets and saved state as a DAW exercises them through the VST3 interface.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
// The normalised value of every parameter, the bypass included, in host order, so two instances
// can be compared with a single equality check.
std::vector<float> hostValues (HostedPlugin& host)
{
    std::vector<float> values;
    for (auto* p : host.instance().getParameters())
        values.push_back (p->getValue());
    return values;
}

// A begin, set, end gesture, as a host writes automation; the pumped messages let the plug-in's
// updates arrive before anything is read back.
void setPlainFromHost (HostedPlugin& host, const juce::String& name, float normalised)
{
    auto* p = host.parameterNamed (name);
    ASSERT_NE (p, nullptr) << name;
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
    HostedPlugin::pumpMessages();
}
} // namespace

TEST (HostState, ChoosingAHallUpdatesTheEighteenParametersTheHostSees)
{
    HostedPlugin host;
    const auto before = hostValues (host);

    // Step 20 of 23 on the hall list.
    setPlainFromHost (host, "Algorithm", 20.0f / 23.0f); // "Cathedral L"
    EXPECT_EQ (host.parameterNamed ("Algorithm")->getCurrentValueAsText(), "Cathedral L");

    const auto after = hostValues (host);
    int changed = 0;
    // Starts at 1 so that the Algorithm change itself is not counted.
    for (size_t i = 1; i < before.size(); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    // Fourteen of the eighteen written settings differ from the defaults (width, inLoCut, earlySend and
    // modRate already hold Cathedral L's values).
    EXPECT_EQ (changed, 14);
    EXPECT_FLOAT_EQ (host.parameterNamed ("Decay")->getCurrentValueAsText().getFloatValue(), 6.8f);
    EXPECT_FLOAT_EQ (host.parameterNamed ("Space Size")->getCurrentValueAsText().getFloatValue(), 100.0f);
}

TEST (HostState, SavedStateRestoresIntoANewInstance)
{
    HostedPlugin source;
    setPlainFromHost (source, "Algorithm", 13.0f / 23.0f);
    setPlainFromHost (source, "Decay", 0.25f);
    setPlainFromHost (source, "Mix", 0.4f);
    setPlainFromHost (source, "_i_0017", 1.0f);
    const auto state = source.saveState();

    HostedPlugin target;
    target.restoreState (state);
    // Every value must match, the bypass included.
    EXPECT_EQ (hostValues (target), hostValues (source));
}

TEST (HostState, GarbageStateChangesNothing)
{
    HostedPlugin host;
    setPlainFromHost (host, "Mix", 0.3f);
    const auto before = hostValues (host);

    juce::MemoryBlock garbage;
    juce::Random random (5);
    // 200 bytes, each taken from the loop counter.
    for (int i = 0; i < 200; ++i)
        garbage.append (&i, 1);
    host.restoreState (garbage);
    host.restoreState (juce::MemoryBlock ("VC2!\xff\xff\xff\xff<x", 11));
    // Neither the byte run nor the short block may change any value.
    EXPECT_EQ (hostValues (host), before);
}
