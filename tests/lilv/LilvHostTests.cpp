// The LV2 bundle in a host built on lilv, as Ardour and jalv are: the parameters as control ports, the
// halls as presets, the sound compared bit for bit with the VST3 (rendered by sorvane-render), and
// sessions saved and restored through lilv's state API.
#include "LilvHost.h"
#include "VstReference.h"
#include "parameters/ParameterSpecs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <unistd.h>

namespace
{
constexpr int blockSize = 256;

LilvHostWorld& world()
{
    static LilvHostWorld instance (SORVANE_LV2_BUNDLE_DIR, SORVANE_LV2_URI);
    return instance;
}

// Half a second of noise, then silence for the reverb to ring into.
StereoSignal testSignal (double seconds = 1.0)
{
    StereoSignal signal;
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    const auto length = (size_t) (seconds * 48000.0);
    for (size_t i = 0; i < length; ++i)
    {
        const bool sounding = i < 24000;
        signal.left.push_back (sounding ? noise (random) : 0.0f);
        signal.right.push_back (sounding ? noise (random) : 0.0f);
    }
    return signal;
}

StereoSignal renderThroughLv2 (LilvHostInstance& plugin, StereoSignal signal)
{
    plugin.process (signal.left, signal.right, blockSize);
    return signal;
}

// Bit for bit, naming the first sample that differs.
::testing::AssertionResult sameBits (const StereoSignal& lv2, const StereoSignal& vst3)
{
    if (lv2.left.size() != vst3.left.size())
        return ::testing::AssertionFailure()
               << "lengths differ: LV2 " << lv2.left.size() << ", VST3 " << vst3.left.size();
    for (const auto& [a, b, name] :
         { std::tuple { &lv2.left, &vst3.left, "left" }, std::tuple { &lv2.right, &vst3.right, "right" } })
        for (size_t i = 0; i < a->size(); ++i)
            if (std::memcmp (&(*a)[i], &(*b)[i], sizeof (float)) != 0)
                return ::testing::AssertionFailure()
                       << name << " sample " << i << ": LV2 " << (*a)[i] << ", VST3 " << (*b)[i];
    return ::testing::AssertionSuccess();
}

bool silent (const StereoSignal& signal)
{
    for (size_t i = 0; i < signal.left.size(); ++i)
        if (signal.left[i] != 0.0f || signal.right[i] != 0.0f)
            return false;
    return true;
}

uint32_t firstParameterPort()
{
    LilvNode* symbol = lilv_new_string (world().world, sorv::parameterSpecs[0].id);
    const auto index =
        lilv_port_get_index (world().plugin, lilv_plugin_get_port_by_symbol (world().plugin, symbol));
    lilv_node_free (symbol);
    return index;
}

// The hall selector's items: index to name.
std::map<int, std::string> hallScalePoints()
{
    const LilvPort* hallPort = lilv_plugin_get_port_by_index (world().plugin, firstParameterPort());
    LilvScalePoints* points = lilv_port_get_scale_points (world().plugin, hallPort);
    std::map<int, std::string> halls;
    LILV_FOREACH (scale_points, i, points)
    {
        const LilvScalePoint* point = lilv_scale_points_get (points, i);
        halls[(int) lilv_node_as_float (lilv_scale_point_get_value (point))] =
            lilv_node_as_string (lilv_scale_point_get_label (point));
    }
    lilv_scale_points_free (points);
    return halls;
}

} // namespace

TEST (LilvHost, SeesAReverbWhoseParametersAreControlPorts)
{
    const LilvPluginClass* pluginClass = lilv_plugin_get_class (world().plugin);
    EXPECT_STREQ (lilv_node_as_string (lilv_plugin_class_get_label (pluginClass)), "Reverb Plugin");

    // Every parameter, in the host's order, after the fixed ports, with its symbol, range and default.
    LilvHostInstance plugin (world(), 48000.0, blockSize);
    std::vector<float> minimum (lilv_plugin_get_num_ports (world().plugin)), maximum (minimum),
        defaults (minimum);
    lilv_plugin_get_port_ranges_float (world().plugin, minimum.data(), maximum.data(), defaults.data());
    const auto first = firstParameterPort();
    for (int i = 0; i < sorv::numParameters; ++i)
    {
        const auto& spec = sorv::parameterSpecs[i];
        const LilvPort* port = lilv_plugin_get_port_by_index (world().plugin, first + (uint32_t) i);
        ASSERT_NE (port, nullptr) << spec.id;
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world().plugin, port)), spec.id);
        LilvNode* name = lilv_port_get_name (world().plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), spec.name);
        lilv_node_free (name);
        EXPECT_EQ (minimum[first + (uint32_t) i], spec.minimum) << spec.id;
        EXPECT_EQ (maximum[first + (uint32_t) i], spec.maximum) << spec.id;
        // Hosts get the default as the parameter reports it, through its normalised value.
        EXPECT_FLOAT_EQ (defaults[first + (uint32_t) i], spec.defaultValue) << spec.id;
        EXPECT_FLOAT_EQ (plugin.get (spec.id), spec.defaultValue)
            << "a fresh instance shows the default of " << spec.id;
    }
    EXPECT_EQ (plugin.controlSymbols().size(), (size_t) sorv::numParameters + 2)
        << "and freeWheeling, enabled";

    // The hall selector is an enumeration of the 24 halls at their indices; the counters are integers.
    LilvNode* enumeration = lilv_new_uri (world().world, LV2_CORE__enumeration);
    LilvNode* integer = lilv_new_uri (world().world, LV2_CORE__integer);
    for (int i = 0; i < sorv::numParameters; ++i)
    {
        const auto& spec = sorv::parameterSpecs[i];
        const LilvPort* port = lilv_plugin_get_port_by_index (world().plugin, first + (uint32_t) i);
        EXPECT_EQ (lilv_port_has_property (world().plugin, port, enumeration),
                   spec.kind == sorv::ParameterKind::choice)
            << spec.id;
        EXPECT_EQ (lilv_port_has_property (world().plugin, port, integer),
                   spec.kind != sorv::ParameterKind::continuous)
            << spec.id;
    }
    lilv_node_free (enumeration);
    lilv_node_free (integer);

    auto halls = hallScalePoints();
    ASSERT_EQ (halls.size(), 24u);
    EXPECT_EQ (halls.begin()->first, 0);
    EXPECT_EQ (halls.rbegin()->first, 23);
    EXPECT_EQ (halls[2], "Concert Hall L");
    EXPECT_EQ (halls[20], "Cathedral L");
    EXPECT_EQ (halls[23], "Palace L");

    // One preset per hall, named as the selector names it.
    const auto presets = world().presets();
    EXPECT_EQ (presets.size(), 24u);
    for (const auto& [index, name] : halls)
        EXPECT_EQ (presets.count (name), 1u) << name;
}

TEST (LilvHost, PortsSoundExactlyLikeTheVst3AtTheSameSettings)
{
    const std::vector<std::pair<std::string, float>> cases[] {
        {},
        { { "decay", 7.5f },
          { "mix", 50.0f },
          { "preDelay", 25.0f },
          { "colorAir", 40.0f },
          { "colorWarmth", 30.0f },
          { "focusStrength", 60.0f },
          { "eqLoCut", 250.0f },
          { "inputGain", -6.0f },
          { "outputGain", 3.0f } },
        { { "roomSize", 100.0f },
          { "diffusion", 90.0f },
          { "width", 30.0f },
          { "modDepth", 80.0f },
          { "modRate", 2.0f },
          { "dampingHiFreq", 4000.0f },
          { "inHiCut", 9000.0f } },
    };
    const auto input = testSignal();
    for (const auto& settings : cases)
    {
        LilvHostInstance plugin (world(), 48000.0, blockSize);
        for (const auto& [id, value] : settings)
            plugin.set (id, value);
        const auto lv2 = renderThroughLv2 (plugin, input);
        EXPECT_FALSE (silent (lv2));
        EXPECT_TRUE (sameBits (lv2, renderThroughVst3 (input, "", settings, blockSize)))
            << settings.size() << " settings";
    }
}

TEST (LilvHost, EachHallPresetSetsItsPortsAndSoundsLikeChoosingTheHall)
{
    const auto input = testSignal (0.75);
    const auto presets = world().presets();
    auto halls = hallScalePoints();
    ASSERT_EQ (presets.size(), 24u);
    for (const auto& [label, uri] : presets)
    {
        LilvHostInstance plugin (world(), 48000.0, blockSize);
        plugin.applyPreset (uri);
        EXPECT_EQ (halls[(int) plugin.get ("verbAlgo")], label);

        const auto lv2 = renderThroughLv2 (plugin, input);
        EXPECT_TRUE (sameBits (lv2, renderThroughVst3 (input, label, {}, blockSize))) << label;
    }
}

// A session: the host saves the plug-in's state with its port values and restores both into a new
// instance. After a hall chosen from the host's own controls, the host still shows the earlier values
// of the recalled settings; the restored state, not those ports, decides the sound.
TEST (LilvHost, ASavedSessionReopensSoundingAsSavedAndTheHostCanMoveOnFromIt)
{
    const auto input = testSignal (0.75);
    const auto directory =
        std::filesystem::temp_directory_path() / ("sorvane-lilv-session-" + std::to_string (getpid()));
    std::filesystem::remove_all (directory);
    std::string savedAsText;
    {
        LilvHostInstance original (world(), 48000.0, blockSize);
        original.set ("decay", 9.0f);
        std::vector<float> left (blockSize), right (blockSize);
        original.process (left, right, blockSize);
        original.set ("verbAlgo", 20.0f); // Cathedral L, from the host's control: the plug-in recalls it
        original.process (left, right, blockSize);
        original.set ("mix", 40.0f);
        original.process (left, right, blockSize);
        EXPECT_EQ (original.get ("decay"), 9.0f) << "the host's control keeps its earlier value";
        original.saveStateToDirectory (directory.string());
        savedAsText = original.saveStateToString();
    }

    const auto expected = renderThroughVst3 (input, "Cathedral L", { { "mix", 40.0f } }, blockSize);
    {
        LilvHostInstance reopened (world(), 48000.0, blockSize);
        reopened.restoreStateFromDirectory (directory.string());
        EXPECT_EQ (reopened.get ("decay"), 9.0f);
        EXPECT_EQ (reopened.get ("verbAlgo"), 20.0f);
        EXPECT_EQ (reopened.get ("mix"), 40.0f);
        EXPECT_TRUE (sameBits (renderThroughLv2 (reopened, input), expected)) << "from the saved files";
    }
    {
        // The same state restored twice, and then a control the host moves is applied as usual.
        LilvHostInstance reopened (world(), 48000.0, blockSize);
        reopened.restoreStateFromString (savedAsText);
        reopened.restoreStateFromString (savedAsText);
        reopened.set ("outputGain", -6.0f);
        EXPECT_TRUE (sameBits (renderThroughLv2 (reopened, input),
                               renderThroughVst3 (input, "Cathedral L",
                                                  { { "mix", 40.0f }, { "outputGain", -6.0f } }, blockSize)));
    }
    std::filesystem::remove_all (directory);
}

// The earlier LV2 version exposed no parameter ports: its sessions hold only the plug-in's own state.
TEST (LilvHost, RestoresASessionOfTheVersionWithoutParameterPorts)
{
    std::string legacy;
    {
        LilvHostInstance original (world(), 48000.0, blockSize);
        original.set ("verbAlgo", 18.0f); // Cathedral S
        std::vector<float> left (blockSize), right (blockSize);
        original.process (left, right, blockSize);
        std::smatch blob;
        const auto saved = original.saveStateToString();
        ASSERT_TRUE (std::regex_search (saved, blob, std::regex (":StateString> (\"[^\"]*\")")));
        legacy = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                 "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                 "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                 "<urn:sorvane:legacy-state> a pset:Preset ;\n"
                 "\tlv2:appliesTo <" SORVANE_LV2_URI "> ;\n"
                 "\tstate:state [ <" SORVANE_LV2_URI ":StateString> " +
                 blob[1].str() + " ] .\n";
    }

    const auto input = testSignal (0.75);
    LilvHostInstance reopened (world(), 48000.0, blockSize);
    reopened.restoreStateFromString (legacy);
    EXPECT_EQ (reopened.get ("verbAlgo"), 2.0f) << "the host shows defaults for ports the session lacks";
    EXPECT_TRUE (sameBits (renderThroughLv2 (reopened, input),
                           renderThroughVst3 (input, "Cathedral S", {}, blockSize)));
}
