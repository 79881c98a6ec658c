/*
 * Drives the reverb core outside the plug-in and builds its test material. makeCore prepares a
 * core and applies settings once. renderRange then feeds a frame range through process in
 * host-sized blocks, and each apply or process call runs under FloatingPointMode. Deterministic
 * inputs come from impulse and noiseBurst. loadReference splits a stored interleaved render into
 * channels, and energy sums squared samples for the level checks.
 */
#include "ReverbCoreHarness.h"

#include "FloatingPointMode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace fv3test
{

void ReverbCore::apply (const CoreSettings& settings)
{
    // The wrapper runs apply and process with flush-to-zero and denormals-are-zero set.
    const FloatingPointMode noDenormals (true);
    // The reapply is requested before the settings are published, and applyIfPublished runs within
    // the same call.
    requestReapply();
    publish (settings);
    applyIfPublished();
}

void ReverbCore::process (const float* inL, const float* inR, float* outL, float* outR, long n)
{
    const FloatingPointMode noDenormals (true);
    // The core's processChannels takes an int count, so n is narrowed here.
    processChannels (inL, inR, outL, outR, static_cast<int> (n));
}

void ReverbCore::processTail (const float* inL, const float* inR, float* outL, float* outR, long n)
{
    // Unlike process, this runs without a FloatingPointMode scope. The const_cast is there because
    // processreplace's signature takes non-const input pointers.
    tail.processreplace (const_cast<float*> (inL), const_cast<float*> (inR), outL, outR, n);
}

std::unique_ptr<ReverbCore> makeCore (float sampleRate, const CoreSettings& settings)
{
    auto core = std::make_unique<ReverbCore>();
    core->prepare (sampleRate);
    core->apply (settings);
    return core;
}

StereoSignal impulse (long frames)
{
    StereoSignal s { std::vector<float> (static_cast<size_t> (frames)),
                     std::vector<float> (static_cast<size_t> (frames)) };
    // A unit impulse at frame 0 on both channels; every other frame is zero.
    s.left[0] = s.right[0] = 1.0f;
    return s;
}

StereoSignal noiseBurst (uint32_t seed, float seconds, float sampleRate, long frames)
{
    StereoSignal s { std::vector<float> (static_cast<size_t> (frames)),
                     std::vector<float> (static_cast<size_t> (frames)) };
    // The burst length is seconds × rate rounded to the nearest frame and capped at frames: 0.5 ×
    // 48000 gives 24000.
    const long noiseFrames = std::min (frames, static_cast<long> (std::floor (seconds * sampleRate + 0.5f)));
    uint32_t state = seed;
    auto draw = [&state]
    {
        // A 32-bit linear congruential step; unsigned wraparound supplies the modulus of 2^32.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, divided by 2^24, give a value in [0, 1) that a float holds exactly;
        // subtracting 0.5 centres it in [-0.5, 0.5).
        return static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
    };
    for (long i = 0; i < noiseFrames; ++i)
    {
        // Left and right take alternate draws, so the two channels carry different noise from a
        // single seed.
        s.left[static_cast<size_t> (i)] = draw();
        s.right[static_cast<size_t> (i)] = draw();
    }
    return s;
}

void renderRange (ReverbCore& core, const StereoSignal& input, StereoSignal& out, long from, long to,
                  long blockSize)
{
    for (long k = from; k < to; k += blockSize)
    {
        // The last block is shorter: for 0 to 40000 in blocks of 1024, that means 39 full blocks
        // followed by 64 frames.
        const long n = std::min (blockSize, to - k);
        core.process (input.left.data() + k, input.right.data() + k, out.left.data() + k,
                      out.right.data() + k, n);
    }
}

StereoSignal render (ReverbCore& core, const StereoSignal& input, long blockSize)
{
    StereoSignal out { std::vector<float> (input.left.size()), std::vector<float> (input.right.size()) };
    renderRange (core, input, out, 0, input.frames(), blockSize);
    return out;
}

StereoSignal loadReference (const std::string& fileName)
{
    const std::string path = std::string (FV3_REFERENCE_DIR) + "/" + fileName;
    // Opening at the end lets tellg report the file size in bytes.
    std::ifstream file (path, std::ios::binary | std::ios::ate);
    if (!file)
        throw std::runtime_error ("cannot open " + path);
    const auto bytes = static_cast<size_t> (file.tellg());
    file.seekg (0);
    std::vector<float> interleaved (bytes / sizeof (float));
    file.read (reinterpret_cast<char*> (interleaved.data()), static_cast<std::streamsize> (bytes));
    StereoSignal s;
    // A trailing odd float without its pair is dropped, so both channels always have the same
    // length.
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2)
    {
        s.left.push_back (interleaved[i]);
        s.right.push_back (interleaved[i + 1]);
    }
    return s;
}

double energy (const std::vector<float>& x, long from, long to)
{
    double sum = 0.0;
    for (long i = from; i < to; ++i)
        sum += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
    return sum;
}

} // namespace fv3test
