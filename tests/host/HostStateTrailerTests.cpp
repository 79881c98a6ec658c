// Saved states with a damaged JUCE section, handed to the plug-in's IComponent::setState as a host
// restoring a damaged project would. JUCE's VST3 wrapper ends every state it saves with its own section:
// a zero int64, its private data (the bypass flag, as a ValueTree), the private data's size as int64 and
// the identifier "JUCEPrivateData". The build patches the wrapper (patches/juce/) to skip a section whose
// size does not fit, handing the whole state to the plug-in, and to take the bypass flag only from
// private data it wrote itself; unpatched, these states crash the host.
#include "HostedPlugin.h"
#include "Vst3MemoryStream.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
constexpr size_t identifierSize = 15;                                          // "JUCEPrivateData"
constexpr size_t sectionOverhead = identifierSize + 2 * sizeof (juce::uint64); // all but the private data

juce::MemoryBlock componentState (HostedPlugin& host)
{
    Vst3MemoryStream stream;
    EXPECT_EQ (host.component().getState (&stream), Steinberg::kResultOk);
    return stream.data();
}

void setComponentState (HostedPlugin& host, const juce::MemoryBlock& state)
{
    Vst3MemoryStream stream (state);
    host.component().setState (&stream);
}

size_t sizeFieldOffset (const juce::MemoryBlock& state)
{
    return state.getSize() - identifierSize - sizeof (juce::uint64);
}

juce::uint64 storedPrivateSize (const juce::MemoryBlock& state)
{
    juce::uint64 size = 0;
    std::memcpy (&size, static_cast<const char*> (state.getData()) + sizeFieldOffset (state), sizeof (size));
    return juce::ByteOrder::swapIfBigEndian (size);
}

juce::MemoryBlock withPrivateSize (juce::MemoryBlock state, juce::uint64 size)
{
    size = juce::ByteOrder::swapIfBigEndian (size);
    state.copyFrom (&size, (int) sizeFieldOffset (state), sizeof (size));
    return state;
}

// The parts of a state the wrapper saved intact: the plug-in's own and the wrapper's private data.
juce::MemoryBlock pluginPart (const juce::MemoryBlock& state)
{
    return { state.getData(), state.getSize() - sectionOverhead - (size_t) storedPrivateSize (state) };
}

juce::MemoryBlock privateDataOf (const juce::MemoryBlock& state)
{
    return { static_cast<const char*> (state.getData()) + pluginPart (state).getSize() +
                 sizeof (juce::uint64),
             (size_t) storedPrivateSize (state) };
}

bool savedBypass (const juce::MemoryBlock& state)
{
    const auto privateData = privateDataOf (state);
    return juce::ValueTree::readFromData (privateData.getData(), privateData.getSize())
        .getProperty ("Bypass", false);
}

// A state made of the plug-in's part of `state` and a section around `privateData`.
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData)
{
    auto result = pluginPart (state);
    const juce::uint64 zero = 0,
                       size = juce::ByteOrder::swapIfBigEndian ((juce::uint64) privateData.getSize());
    result.append (&zero, sizeof (zero));
    result.append (privateData.getData(), privateData.getSize());
    result.append (&size, sizeof (size));
    result.append ("JUCEPrivateData", identifierSize);
    return result;
}

// The host's changes reach the plug-in's processor with the next block, as in a DAW.
void deliverHostChanges (HostedPlugin& host)
{
    HostedPlugin::pumpMessages();
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    host.process (block);
    HostedPlugin::pumpMessages();
}

// A saved state that differs from a fresh instance's in the plug-in's part and in the bypass flag.
juce::MemoryBlock savedStateWithBypassOn()
{
    HostedPlugin source;
    source.prepare (48000.0, 512);
    source.parameterNamed ("Mix")->setValueNotifyingHost (0.3f);
    source.parameterNamed ("Decay")->setValueNotifyingHost (0.25f);
    source.instance().getBypassParameter()->setValueNotifyingHost (1.0f);
    deliverHostChanges (source);
    return componentState (source);
}

// Restores `damaged` (made from `saved`) over a fresh instance's state: the plug-in's own part must come
// back whole, and the bypass flag only where the wrapper can trust its section.
void expectDamagedRestore (HostedPlugin& target, const juce::MemoryBlock& fresh,
                           const juce::MemoryBlock& saved, const juce::MemoryBlock& damaged,
                           bool bypassRestored)
{
    setComponentState (target, fresh);
    setComponentState (target, damaged);

    const auto restored = componentState (target);
    EXPECT_EQ (pluginPart (restored), pluginPart (saved));
    EXPECT_EQ (savedBypass (restored), bypassRestored);
}
} // namespace

TEST (HostStateTrailer, ADamagedPrivateDataSizeSkipsTheSectionAndRestoresThePluginsPart)
{
    const auto saved = savedStateWithBypassOn();
    const auto actual = storedPrivateSize (saved);
    const auto largestThatFits = saved.getSize() - sectionOverhead;
    ASSERT_TRUE (savedBypass (saved));

    HostedPlugin target;
    target.prepare (48000.0, 512);
    const auto fresh = componentState (target);
    ASSERT_NE (pluginPart (fresh), pluginPart (saved));
    ASSERT_FALSE (savedBypass (fresh));

    const struct
    {
        const char* name;
        juce::uint64 size;
        bool bypassRestored;
    } cases[] = {
        { "as saved", actual, true },
        { "one more than fits before it", largestThatFits + 1, false },
        { "one more than the whole state", saved.getSize() + 1, false },
        { "the saved size plus 2^32", actual + (juce::uint64 (1) << 32), false },
        { "2^63", juce::uint64 (1) << 63, false },
        { "all bits set", std::numeric_limits<juce::uint64>::max(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectDamagedRestore (target, fresh, saved, withPrivateSize (saved, c.size), c.bypassRestored);
    }
}

TEST (HostStateTrailer, PrivateDataTheWrapperDidNotWriteIsIgnored)
{
    const auto saved = savedStateWithBypassOn();
    HostedPlugin target;
    target.prepare (48000.0, 512);
    const auto fresh = componentState (target);

    // ValueTree's binary form: type name, property count, properties (name, then a value: its size, a
    // type marker and the data), child count, children. Counts are JUCE's compressed ints.
    constexpr int arrayMarker = 7, binaryMarker = 8, largestCount = std::numeric_limits<int>::max();
    const auto tree = [] (int numProperties, auto&& writeRest)
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        out.writeCompressedInt (numProperties);
        writeRest (out);
        return out.getMemoryBlock();
    };
    const struct
    {
        const char* name;
        juce::MemoryBlock privateData;
        bool bypassRestored;
    } cases[] = {
        { "as saved", privateDataOf (saved), true },
        { "a child count of 2^31 - 1", tree (0, [] (auto& out) { out.writeCompressedInt (largestCount); }),
          false },
        { "children nested a million deep",
          tree (0,
                [] (auto& out)
                {
                    for (int level = 0; level < 1000000; ++level)
                    {
                        out.writeCompressedInt (1);
                        out.writeString ("a");
                        out.writeCompressedInt (0);
                    }
                    out.writeCompressedInt (0);
                }),
          false },
        { "an array of 2^31 - 1 values",
          tree (1,
                [] (auto& out)
                {
                    out.writeString ("Bypass");
                    out.writeCompressedInt (5);
                    out.writeByte (arrayMarker);
                    out.writeCompressedInt (largestCount);
                }),
          false },
        { "a binary value of 2 GB",
          tree (1,
                [] (auto& out)
                {
                    out.writeString ("Bypass");
                    out.writeCompressedInt (largestCount);
                    out.writeByte (binaryMarker);
                }),
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectDamagedRestore (target, fresh, saved, withPrivateData (saved, c.privateData), c.bypassRestored);
    }
}

TEST (HostStateTrailer, StatesTooShortForTheSectionChangeNothing)
{
    HostedPlugin host;
    host.prepare (48000.0, 512);
    host.parameterNamed ("Mix")->setValueNotifyingHost (0.3f); // not the default, so a reset would show
    deliverHostChanges (host);
    const auto before = componentState (host);

    const juce::MemoryBlock identifier ("JUCEPrivateData", identifierSize);
    const auto sizeThenIdentifier = [&identifier] (juce::uint64 size)
    {
        size = juce::ByteOrder::swapIfBigEndian (size);
        juce::MemoryBlock state (&size, sizeof (size));
        state.append (identifier.getData(), identifier.getSize());
        return state;
    };
    const juce::MemoryBlock leadBytes (std::string (identifierSize + 8, '\xf4').data(), identifierSize + 8);

    const struct
    {
        const char* name;
        juce::MemoryBlock state;
    } cases[] = {
        { "the identifier alone", identifier },
        { "size 0 and the identifier", sizeThenIdentifier (0) },
        { "size 1 and the identifier", sizeThenIdentifier (1) },
        { "UTF-8 lead bytes where the identifier would be", leadBytes },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setComponentState (host, c.state);
        EXPECT_EQ (componentState (host), before);
    }
}
