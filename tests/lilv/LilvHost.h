// A minimal LV2 host on lilv, the library most Linux hosts (Ardour, jalv, Carla's LV2 side) are built on:
// it loads the built bundle by its URI, connects every port, runs blocks, applies presets and saves and
// restores state through lilv's state API, as those hosts do. No JUCE on this side.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// One lilv world holding only the built bundle and LV2's own specifications, never an installed copy.
class LilvHostWorld
{
public:
    LilvHostWorld (const std::string& bundleDir, const std::string& pluginUri);
    ~LilvHostWorld();
    LilvHostWorld (const LilvHostWorld&) = delete;
    LilvHostWorld& operator= (const LilvHostWorld&) = delete;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;

    // URIDs shared by every instance of this world, as in a host.
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;
    LV2_URID_Map mapFeature { this, mapCallback };
    LV2_URID_Unmap unmapFeature { this, unmapCallback };

    // Label to preset URI, from the bundle's presets.
    std::map<std::string, std::string> presets();

private:
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid);
    std::map<std::string, LV2_URID> uris;
    std::vector<std::string> names { "" };
};

class LilvHostInstance
{
public:
    LilvHostInstance (LilvHostWorld& world, double sampleRate, int maxBlockSize);
    ~LilvHostInstance();
    LilvHostInstance (const LilvHostInstance&) = delete;
    LilvHostInstance& operator= (const LilvHostInstance&) = delete;

    // Control input ports by symbol: the host's side of the plug-in's parameters.
    float get (const std::string& symbol) const;
    void set (const std::string& symbol, float value);
    std::vector<std::string> controlSymbols() const;

    // Runs the plug-in over a stereo signal in blocks, in place.
    void process (std::vector<float>& left, std::vector<float>& right, int blockSize);

    // lilv's preset and state API: a preset sets ports; a state carries ports and the plug-in's own data.
    void applyPreset (const std::string& presetUri);
    std::string saveStateToString();
    void restoreStateFromString (const std::string& ttl);
    void saveStateToDirectory (const std::string& dir);
    void restoreStateFromDirectory (const std::string& dir);

private:
    void restore (LilvState* state);
    static void setPortValue (const char* symbol, void* user, const void* value, uint32_t size,
                              uint32_t type);
    static const void* getPortValue (const char* symbol, void* user, uint32_t* size, uint32_t* type);
    void resetAtomPorts();

    LilvHostWorld& host;
    LilvInstance* instance = nullptr;
    int maxBlock;
    int32_t maxBlockValue;
    LV2_URID floatType;

    std::map<std::string, uint32_t> controlIndex;
    std::vector<float> controlValues; // by port index; audio and atom ports leave theirs unused
    std::vector<uint32_t> audioIn, audioOut;
    std::vector<std::vector<float>> audioBuffers; // by port index
    struct AtomBuffer
    {
        uint32_t index;
        bool isInput;
        std::vector<uint64_t> storage; // 8-byte aligned, as atoms must be
    };
    std::vector<AtomBuffer> atomPorts;

    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedFeature;
    std::vector<const LV2_Feature*> features;
};
