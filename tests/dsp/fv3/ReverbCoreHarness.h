// The plug-in's reverb core driven without JUCE (prepare, one apply, then processing), plus the test
// signals and file loading of the engines' tests.
#pragma once

#include "dsp/ReverbCore.h"
#include "fv3/earlyref_f.h"
#include "fv3/zrev2_f.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fv3test
{

// The settings the plug-in publishes to its core; the version is managed by ReverbCore::apply.
using CoreSettings = ReverbParams;

struct StereoSignal
{
    std::vector<float> left, right;
    long frames() const { return static_cast<long> (left.size()); }
};

// The plug-in's core as the engines' tests drive it: settings applied at once, denormals flushed
// around apply and process as the plug-in does.
class ReverbCore : public BasicReverbCore<fv3::earlyref_f, fv3::zrev2_f>
{
public:
    void apply (const CoreSettings& settings);
    // The tail engine alone, on the settings applied so far.
    void processTail (const float* inL, const float* inR, float* outL, float* outR, long n);
    void process (const float* inL, const float* inR, float* outL, float* outR, long n);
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
