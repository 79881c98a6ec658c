// Test stand-in for the plug-in's reverb core: drives earlyref_f and zrev2_f exactly the way the
// plug-in's wrapper does (prepare, one apply, sub-blocks of at most 1024 samples, early reflections sent
// into the tail, output = early + direct + late), without JUCE. Plus the test signals and file loading.
#pragma once

#include "fv3/earlyref_f.h"
#include "fv3/zrev2_f.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fv3test
{

struct CoreSettings
{
    float earlySend = 1.0f;
    float directLevel = 0.0f;
    float earlyLevel = 1.0f;
    float lateLevel = 1.0f;
    float roomScale = 0.8f;
    float width = 1.0f;
    float preDelayMs = 0.0f;
    float diffusion = 0.75f;
    float decaySeconds = 2.5f;
    float dampLoHz = 200.0f;
    float dampLoMult = 1.0f;
    float dampHiHz = 6000.0f;
    float dampHiMult = 1.0f;
    float modRateHz = 0.3f;
    float modDepth = 0.05f;
    float wander = 0.15f;
};

struct StereoSignal
{
    std::vector<float> left, right;
    long frames() const { return static_cast<long> (left.size()); }
};

class ReverbCore
{
public:
    static constexpr long kSubBlock = 1024;

    void prepare (float sampleRate);
    void apply (const CoreSettings& settings);
    void process (const float* inL, const float* inR, float* outL, float* outR, long n);

    fv3::earlyref_f earlyRef;
    fv3::zrev2_f tail;

private:
    float mixGains[4] = { 1.0f, 0.0f, 1.0f, 1.0f };
    float earlyL[kSubBlock] = {}, earlyR[kSubBlock] = {};
    float tailInL[kSubBlock] = {}, tailInR[kSubBlock] = {};
    float lateL[kSubBlock] = {}, lateR[kSubBlock] = {};
};

// A prepared core with settings applied, on the heap (the engines are large).
std::unique_ptr<ReverbCore> makeCore (float sampleRate, const CoreSettings& settings);

StereoSignal impulse (long frames);
// Noise on both channels (interleaved LCG draws) for round(seconds * rate) frames, then silence.
StereoSignal noiseBurst (uint32_t seed, float seconds, float sampleRate, long frames);

// Renders input[from, to) in host blocks of blockSize into out (sized like input).
void renderRange (ReverbCore& core, const StereoSignal& input, StereoSignal& out, long from, long to,
                  long blockSize = 1024);
StereoSignal render (ReverbCore& core, const StereoSignal& input, long blockSize = 1024);

// Interleaved little-endian float32 stereo file from the reference directory.
StereoSignal loadReference (const std::string& fileName);

double energy (const std::vector<float>& x, long from, long to);

} // namespace fv3test
