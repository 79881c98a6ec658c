// Saved state: the byte block hosts store in projects, and what a restore does with it.
#include "ParameterHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Captures the processor's current state into a fresh block, as a host does when saving a project.
juce::MemoryBlock save (SorvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (SorvaneAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::String textOf (const juce::MemoryBlock& block)
{
    // The block holds a 4-byte magic, a little-endian length at offset 4 and the text from offset
    // 8; exactly the number of bytes the length gives is read.
    const auto length =
        (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, length);
}

// A block in the saved-state format around arbitrary text, with an optional length field override.
juce::MemoryBlock blockAround (const juce::String& text, std::optional<int> lengthField = {})
{
    // Builds the layout the processor writes: magic, little-endian length, UTF-8 text, one zero
    // byte. For example, text "abc" gives 12 bytes with a length field of 3.
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    const auto utf8 = text.toRawUTF8();
    const auto numBytes = (int) text.getNumBytesAsUTF8();
    // lengthField replaces only the length and the whole text is still written, so tests can make
    // the length disagree with the data.
    out.writeInt (lengthField.value_or (numBytes));
    out.write (utf8, (size_t) numBytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Normalised values in host order, so two processors compare with one vector equality.
std::vector<float> allNormalisedValues (SorvaneAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// Moves every parameter off its default; the hall first, since choosing it rewrites eighteen others.
void scramble (SorvaneAudioProcessor& processor, int seed)
{
    // A fixed seed makes each scramble repeatable.
    juce::Random random (seed);
    setPlain (processor, "verbAlgo", 4.0f);
    // verbAlgo is skipped so that no second recall overwrites the random values.
    for (auto* p : processor.getParameters())
        if (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID() != "verbAlgo")
            p->setValueNotifyingHost (random.nextFloat());
}
} // namespace

TEST (State, RoundTripsEveryParameterIntoAFreshInstance)
{
    SorvaneAudioProcessor source, target;
    scramble (source, 11);
    restore (target, save (source));
    // The check is exact equality of normalised values, with no tolerance.
    EXPECT_EQ (allNormalisedValues (target), allNormalisedValues (source));
}

TEST (State, BlockIsMagicLengthSingleLineXmlAndTerminator)
{
    SorvaneAudioProcessor processor;
    const auto block = save (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    // More than 9 bytes means at least one text byte beyond the 4-byte magic, the 4-byte length
    // and the trailing zero.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String ((const char*) bytes, 4), "VC2!");
    // The length counts only the text: the whole size minus those 9 bytes.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>")) << text;
    // No CR or LF anywhere, so the document is on a single line.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // decay's default 2.5 is written in its shortest decimal form.
    EXPECT_TRUE (text.contains ("<PARAM id=\"decay\" value=\"2.5\"/>")) << text;
}

TEST (State, FreshDocumentListsParametersInAscendingIdOrder)
{
    SorvaneAudioProcessor processor;
    const auto xml = juce::parseXML (textOf (save (processor)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    // One child per parameter: 38, matching the host table.
    ASSERT_EQ (xml->getNumChildElements(), 38);

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        ids.add (child->getStringAttribute ("id"));
    }
    EXPECT_EQ (ids[0], "algorithm");
    // A case-sensitive byte sort puts 'W' (0x57) before 'o' (0x6F), so bassBW precedes bassBoost;
    // a case-blind alphabetical sort would reverse them.
    EXPECT_EQ (ids.indexOf ("bassBW"), ids.indexOf ("bassBoost") - 1) << "byte order: upper case first";
    auto sorted = ids;
    // false asks for a case-sensitive sort, the same byte order the document must already be in.
    sorted.sort (false);
    EXPECT_EQ (ids, sorted);
}

TEST (State, MalformedBlocksChangeNothing)
{
    const auto validText =
        juce::String ("<?xml version=\"1.0\"?> <PARAMETERS><PARAM id=\"mix\" value=\"10\"/></PARAMETERS>");
    struct Case
    {
        const char* description;
        juce::MemoryBlock block;
    };
    auto wrongMagic = blockAround (validText);
    // Only the fourth magic byte changes, so the rest of the block stays well formed.
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    // A block cut short in transit: its length field runs past its end, into the middle of the document.
    auto cutShort = blockAround (validText);
    // Dropping 20 bytes cuts into the document while the length field still claims the full text.
    cutShort.setSize (cutShort.getSize() - 20);
    // Each case is malformed in one way: a header with no text (8 bytes claiming 5), a bad magic,
    // lengths that are too long, -1 or 0, text that does not parse, and empty text.
    const Case cases[] {
        { "8 bytes", juce::MemoryBlock ("VC2!\x05\0\0\0", 8) },
        { "wrong magic", wrongMagic },
        { "length past the end of a cut-short block", cutShort },
        { "length -1", blockAround (validText, -1) },
        { "length 0", blockAround (validText, 0) },
        { "text that is not XML", blockAround ("this is <not xml") },
        { "empty text", blockAround ("") },
    };

    for (const auto& c : cases)
    {
        SorvaneAudioProcessor processor;
        scramble (processor, 3);
        const auto before = save (processor);
        restore (processor, c.block);
        // The whole saved block must be byte-identical, not just the parameter values.
        EXPECT_EQ (save (processor), before) << c.description;
    }
}

TEST (State, DocumentContentRules)
{
    struct Case
    {
        const char* description;
        const char* document;
        std::function<void (SorvaneAudioProcessor&)> check;
    };
    // In the value rules, "abc" reads as 0 and is then limited to decay's minimum of 0.1, while
    // preDelay's 500 is limited to its maximum of 250.
    const Case cases[] {
        { "a missing child leaves its parameter as it is",
          "<PARAMETERS><PARAM id=\"decay\" value=\"3\"/></PARAMETERS>",
          [] (SorvaneAudioProcessor& p) { EXPECT_FLOAT_EQ (plain (p, "mix"), stored (p, "mix", 35.0f)); } },
        { "a child without a value takes the default", "<PARAMETERS><PARAM id=\"mix\"/></PARAMETERS>",
          [] (SorvaneAudioProcessor& p) { EXPECT_FLOAT_EQ (plain (p, "mix"), 100.0f); } },
        { "out-of-range values are limited",
          "<PARAMETERS><PARAM id=\"preDelay\" value=\"500\"/></PARAMETERS>",
          [] (SorvaneAudioProcessor& p) { EXPECT_FLOAT_EQ (plain (p, "preDelay"), 250.0f); } },
        { "non-numeric text reads as 0", "<PARAMETERS><PARAM id=\"decay\" value=\"abc\"/></PARAMETERS>",
          [] (SorvaneAudioProcessor& p) { EXPECT_FLOAT_EQ (plain (p, "decay"), 0.1f); } },
        { "unknown children survive the next save",
          "<PARAMETERS><PARAM id=\"futureKnob\" value=\"7\" extra=\"x\"/></PARAMETERS>",
          [] (SorvaneAudioProcessor& p) { EXPECT_TRUE (textOf (save (p)).contains ("futureKnob")); } },
        { "another root name is accepted and saved again", "<OTHER><PARAM id=\"mix\" value=\"20\"/></OTHER>",
          [] (SorvaneAudioProcessor& p)
          {
              EXPECT_FLOAT_EQ (plain (p, "mix"), stored (p, "mix", 20.0f));
              EXPECT_TRUE (textOf (save (p)).contains ("<OTHER>"));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        SorvaneAudioProcessor processor;
        // mix starts at 35, away from its default of 100, so the missing-child and no-value cases
        // can tell keeping a value from resetting it.
        setPlain (processor, "mix", 35.0f);
        restore (processor, blockAround (c.document));
        c.check (processor);
    }
}

TEST (State, RestoreAcrossADifferentHallKeepsEverySavedValue)
{
    SorvaneAudioProcessor source;
    // Hall 4 is set first and then four of its recall-written settings are edited, so the saved
    // values differ from what hall 4 itself writes.
    setPlain (source, "verbAlgo", 4.0f);
    setPlain (source, "decay", 5.0f);
    setPlain (source, "preDelay", 77.0f);
    setPlain (source, "width", 40.0f);
    setPlain (source, "inLoCut", 300.0f);

    // Targets on other halls and on the same hall: the restore must give the source's values
    // whichever hall the target was on.
    for (const int targetHall : { 2, 20, 4 })
    {
        SorvaneAudioProcessor target;
        setPlain (target, "verbAlgo", (float) targetHall);
        restore (target, save (source));
        EXPECT_EQ (allNormalisedValues (target), allNormalisedValues (source))
            << "target hall " << targetHall;
        // Decay 5 comes from the saved state, not from the target hall's settings.
        EXPECT_FLOAT_EQ (plain (target, "decay"), stored (target, "decay", 5.0f));
    }
}

TEST (State, ALengthFieldPastTheBlockReadsOnlyTheBlock)
{
    // The whole document is there; only the length field claims more. Nothing past the block is read
    // (the sanitizer builds would catch it), and the document inside is taken.
    SorvaneAudioProcessor processor;
    restore (processor, blockAround ("<PARAMETERS><PARAM id=\"mix\" value=\"10\"/></PARAMETERS>", 4096));
    // 10 lies inside mix's 0 to 100 range, so the plain value equals the written one.
    EXPECT_FLOAT_EQ (plain (processor, "mix"), 10.0f);
}

// Both a hall recall and a restore hand the core its settings again, even when no value changed.
TEST (State, RecallAndRestoreMakeTheCoreReapplyAtTheNextBlock)
{
    struct Case
    {
        const char* description;
        std::function<void (SorvaneAudioProcessor&)> action;
    };
    const Case cases[] {
        // The notification the tree sends when the hall changes, here with values equal to the current ones.
        { "recall of the current hall",
          [] (SorvaneAudioProcessor& p) { p.parameterChanged ("verbAlgo", 7.0f); } },
        { "restore of the current state", [] (SorvaneAudioProcessor& p) { restore (p, save (p)); } },
    };

    for (const auto& c : cases)
    {
        SorvaneAudioProcessor processor;
        setPlain (processor, "verbAlgo", 7.0f);
        processor.prepareToPlay (48000.0, 128);
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi);
        // The version published by the first block after prepareToPlay is the baseline.
        const auto version = processor.getLastPushedParams().version;

        processor.processBlock (buffer, midi);
        EXPECT_EQ (processor.getLastPushedParams().version, version) << "nothing changed, nothing published";

        c.action (processor);
        processor.processBlock (buffer, midi);
        // Exactly one new publication, even though no value differed.
        EXPECT_EQ (processor.getLastPushedParams().version, version + 1) << c.description;
    }
}

TEST (State, RestoredDocumentKeepsItsOrderAndAppendsTheMissing)
{
    SorvaneAudioProcessor processor;
    // Only width and decay are in the document, in that order, which is not ascending id order.
    restore (processor,
             blockAround ("<PARAMETERS><PARAM id=\"width\" value=\"50\"/><PARAM id=\"decay\" value=\"3\"/>"
                          "</PARAMETERS>"));
    const auto xml = juce::parseXML (textOf (save (processor)));
    ASSERT_NE (xml, nullptr);
    // The save still lists all 38: the two given come first in their order, then the other 36
    // follow in ascending id order, from algorithm at index 2 to wanderHz at 37.
    ASSERT_EQ (xml->getNumChildElements(), 38);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "width");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("id"), "decay");
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("id"), "algorithm");
    EXPECT_EQ (xml->getChildElement (37)->getStringAttribute ("id"), "wanderHz");
}
