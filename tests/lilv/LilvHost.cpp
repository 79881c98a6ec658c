/*
 * Hosts one LV2 plug-in through lilv. LilvHostWorld loads the LV2 core bundle and the given
 * bundle, finds the plug-in by URI and keeps a URI-to-URID table that every instance shares
 * through its map and unmap features. LilvHostInstance instantiates the plug-in with those
 * features and a maximum block length option, connects each port to storage it owns and activates
 * it. process feeds stereo audio block by block through those buffers. Presets and saved state
 * pass through lilv's state API, with static callbacks reading and writing the float control
 * values by port symbol.
 */
#include "LilvHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{
// Owns one LilvNode and frees it on scope exit; copying is deleted so a node is never freed twice.
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};

} // namespace

LilvHostWorld::LilvHostWorld (const std::string& bundleDir, const std::string& pluginUri)
    : world (lilv_world_new())
{
    // LV2's core bundle (lv2core) defines the plug-in classes; the built bundle gives the plug-in.
    for (const auto& dir : { std::string ("/usr/lib/lv2/core.lv2"), bundleDir })
    {
        // The trailing slash makes the file URI name the bundle directory itself.
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, (dir + "/").c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
    }
    // Runs after both bundles are loaded, so the specifications and plug-in classes come from
    // them.
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);

    const Node uri (lilv_new_uri (world, pluginUri.c_str()));
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.node);
    if (plugin == nullptr)
        throw std::runtime_error ("lilv finds no plug-in " + pluginUri + " in " + bundleDir);
}

LilvHostWorld::~LilvHostWorld() { lilv_world_free (world); }

LV2_URID LilvHostWorld::map (const char* uri)
{
    // Tries to insert the URI with the next free index; a duplicate keeps its first URID. names
    // starts as {""}, so the first new URI gets 1 and 0 stays unused: mapping "a" then "b" then
    // "a" gives 1, 2, 1.
    const auto [it, added] = uris.emplace (uri, (LV2_URID) names.size());
    if (added)
        names.emplace_back (uri);
    return it->second;
}

const char* LilvHostWorld::unmap (LV2_URID urid) const
{
    // URID 0 and any URID never handed out give nullptr.
    return urid > 0 && urid < names.size() ? names[urid].c_str() : nullptr;
}

// The handle is the world pointer stored in mapFeature, so every instance maps into the same
// table.
LV2_URID LilvHostWorld::mapCallback (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<LilvHostWorld*> (handle)->map (uri);
}

const char* LilvHostWorld::unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<LilvHostWorld*> (handle)->unmap (urid);
}

std::map<std::string, std::string> LilvHostWorld::presets()
{
    std::map<std::string, std::string> result;
    const Node presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    const Node label (lilv_new_uri (world, LILV_NS_RDFS "label"));
    LilvNodes* related = lilv_plugin_get_related (plugin, presetClass.node);
    LILV_FOREACH (nodes, i, related)
    {
        const LilvNode* preset = lilv_nodes_get (related, i);
        // Loads the preset's own data so its rdfs:label can be found; a preset with no label is
        // skipped, and a repeated label keeps the URI of the last preset.
        lilv_world_load_resource (world, preset);
        LilvNodes* labels = lilv_world_find_nodes (world, preset, label.node, nullptr);
        if (labels != nullptr && lilv_nodes_size (labels) > 0)
            result[lilv_node_as_string (lilv_nodes_get_first (labels))] = lilv_node_as_uri (preset);
        lilv_nodes_free (labels);
    }
    lilv_nodes_free (related);
    return result;
}

LilvHostInstance::LilvHostInstance (LilvHostWorld& world, double sampleRate, int maxBlockSize)
    : host (world), maxBlock (maxBlockSize), maxBlockValue (maxBlockSize),
      floatType (world.map (LV2_ATOM__Float))
{
    // The list ends with an all-zero entry. It points at the member maxBlockValue, so the value
    // outlives the instantiate call.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, host.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          host.map (LV2_ATOM__Int), &maxBlockValue },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    mapFeature = { LV2_URID__map, &host.mapFeature };
    unmapFeature = { LV2_URID__unmap, &host.unmapFeature };
    // Holds options.data(), so options must not be resized while the instance exists.
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Null-terminated, and kept as a member because restore and the state savers pass it to lilv
    // as well.
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    instance = lilv_plugin_instantiate (host.plugin, sampleRate, features.data());
    if (instance == nullptr)
        throw std::runtime_error ("lilv could not instantiate the plug-in");

    const auto numPorts = lilv_plugin_get_num_ports (host.plugin);
    // Both vectors are indexed by port index, so an index from controlIndex addresses
    // controlValues directly.
    controlValues.assign (numPorts, 0.0f);
    audioBuffers.resize (numPorts);
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (host.plugin, nullptr, nullptr, defaults.data());

    const Node audioClass (lilv_new_uri (host.world, LV2_CORE__AudioPort));
    const Node controlClass (lilv_new_uri (host.world, LV2_CORE__ControlPort));
    const Node atomClass (lilv_new_uri (host.world, LV2_ATOM__AtomPort));
    const Node inputClass (lilv_new_uri (host.world, LV2_CORE__InputPort));

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (host.plugin, index);
        const bool isInput = lilv_port_is_a (host.plugin, port, inputClass.node);
        if (lilv_port_is_a (host.plugin, port, audioClass.node))
        {
            (isInput ? audioIn : audioOut).push_back (index);
            // Each audio buffer holds maxBlock samples; process never runs more than that at once.
            audioBuffers[index].assign ((size_t) maxBlock, 0.0f);
            lilv_instance_connect_port (instance, index, audioBuffers[index].data());
        }
        else if (lilv_port_is_a (host.plugin, port, controlClass.node))
        {
            // A port whose default comes back as NaN starts at 0.
            controlValues[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            if (isInput)
                controlIndex[lilv_node_as_string (lilv_port_get_symbol (host.plugin, port))] = index;
            lilv_instance_connect_port (instance, index, &controlValues[index]);
        }
        else if (lilv_port_is_a (host.plugin, port, atomClass.node))
            atomPorts.push_back ({ index, isInput, std::vector<uint64_t> (65536 / 8) });
    }
    for (auto& atom : atomPorts)
        lilv_instance_connect_port (instance, atom.index, atom.storage.data());
    // Gives every sequence a valid header before activation and the first run.
    resetAtomPorts();
    lilv_instance_activate (instance);
}

LilvHostInstance::~LilvHostInstance()
{
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

float LilvHostInstance::get (const std::string& symbol) const
{
    // at throws std::out_of_range for an unknown symbol or for an output port's symbol.
    return controlValues.at (controlIndex.at (symbol));
}

void LilvHostInstance::set (const std::string& symbol, float value)
{
    controlValues.at (controlIndex.at (symbol)) = value;
}

std::vector<std::string> LilvHostInstance::controlSymbols() const
{
    std::vector<std::string> symbols;
    for (const auto& [symbol, index] : controlIndex)
        symbols.push_back (symbol);
    return symbols;
}

void LilvHostInstance::resetAtomPorts()
{
    for (auto& atom : atomPorts)
    {
        // An input becomes an empty sequence whose size covers only the body header. An output is
        // typed Chunk with the full capacity: 65536 − 8 = 65528 bytes.
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atom.storage.data());
        if (atom.isInput)
        {
            sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
            sequence->atom.type = host.map (LV2_ATOM__Sequence);
        }
        else
        {
            // An output's size is its capacity until the plug-in has written it.
            sequence->atom.size = (uint32_t) (atom.storage.size() * 8 - sizeof (LV2_Atom));
            sequence->atom.type = host.map (LV2_ATOM__Chunk);
        }
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }
}

void LilvHostInstance::process (std::vector<float>& left, std::vector<float>& right, int blockSize)
{
    // The block size is capped to the buffer length: a request for 512 with maxBlock 256 runs
    // 256-sample blocks.
    blockSize = std::min (blockSize, maxBlock);
    const size_t length = std::min (left.size(), right.size());
    float* channels[] { left.data(), right.data() };
    for (size_t start = 0; start < length; start += (size_t) blockSize)
    {
        // The last block may be shorter: 48000 samples in blocks of 256 give 187 full blocks and a
        // final block of 128.
        const auto n = (uint32_t) std::min ((size_t) blockSize, length - start);
        // Only the first two audio inputs get signal; any further input ports keep whatever their
        // buffers already hold.
        for (size_t c = 0; c < audioIn.size() && c < 2; ++c)
            std::copy_n (channels[c] + start, n, audioBuffers[audioIn[c]].begin());
        // Runs before every block, so each run gets an empty input sequence and the outputs get
        // their full capacity again.
        resetAtomPorts();
        lilv_instance_run (instance, n);
        for (size_t c = 0; c < audioOut.size() && c < 2; ++c)
            std::copy_n (audioBuffers[audioOut[c]].begin(), n, channels[c] + start);
    }
}

// Only a float value for a known input control symbol is written; anything else is silently
// dropped.
void LilvHostInstance::setPortValue (const char* symbol, void* user, const void* value, uint32_t size,
                                     uint32_t type)
{
    auto& self = *static_cast<LilvHostInstance*> (user);
    const auto it = self.controlIndex.find (symbol);
    if (it != self.controlIndex.end() && size == sizeof (float) && type == self.floatType)
        std::memcpy (&self.controlValues[it->second], value, sizeof (float));
}

// Reports each input control as one float; for other symbols it returns nullptr, so lilv leaves
// that port out of the state.
const void* LilvHostInstance::getPortValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
{
    auto& self = *static_cast<LilvHostInstance*> (user);
    const auto it = self.controlIndex.find (symbol);
    if (it == self.controlIndex.end())
        return nullptr;
    *size = sizeof (float);
    *type = self.floatType;
    return &self.controlValues[it->second];
}

// As hosts do: the plug-in's restore first, then the ports, all between two runs.
void LilvHostInstance::restore (LilvState* state)
{
    // Takes ownership of state: a null state throws here, and any other state is freed after
    // restoring.
    if (state == nullptr)
        throw std::runtime_error ("lilv could not read the state");
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    lilv_state_free (state);
}

void LilvHostInstance::applyPreset (const std::string& presetUri)
{
    const Node uri (lilv_new_uri (host.world, presetUri.c_str()));
    restore (lilv_state_new_from_world (host.world, &host.mapFeature, uri.node));
}

std::string LilvHostInstance::saveStateToString()
{
    // No directories are given, so the state has to be plain portable data; port values come from
    // getPortValue.
    LilvState* state = lilv_state_new_from_instance (
        host.plugin, instance, &host.mapFeature, nullptr, nullptr, nullptr, nullptr, getPortValue, this,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    char* text = lilv_state_to_string (host.world, &host.mapFeature, &host.unmapFeature, state,
                                       "urn:sorvane:test-state", nullptr);
    // A null text gives an empty string.
    std::string result (text != nullptr ? text : "");
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

void LilvHostInstance::restoreStateFromString (const std::string& ttl)
{
    restore (lilv_state_new_from_string (host.world, &host.mapFeature, ttl.c_str()));
}

void LilvHostInstance::saveStateToDirectory (const std::string& dir)
{
    // The same directory serves for scratch, copy, link and save.
    LilvState* state = lilv_state_new_from_instance (
        host.plugin, instance, &host.mapFeature, nullptr, dir.c_str(), dir.c_str(), dir.c_str(), getPortValue,
        this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    // Writes state.ttl, the file restoreStateFromDirectory reads.
    const int status = lilv_state_save (host.world, &host.mapFeature, &host.unmapFeature, state, nullptr,
                                        dir.c_str(), "state.ttl");
    lilv_state_free (state);
    // The state is freed before the throw, so a failed save does not leak it.
    if (status != 0)
        throw std::runtime_error ("lilv could not save the state to " + dir);
}

void LilvHostInstance::restoreStateFromDirectory (const std::string& dir)
{
    restore (lilv_state_new_from_file (host.world, &host.mapFeature, nullptr, (dir + "/state.ttl").c_str()));
}
