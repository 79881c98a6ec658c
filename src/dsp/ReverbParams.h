// The reverb core's settings block: what the processor publishes and the core applies to its engines.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

struct ReverbParams
{
    float earlySend = 1.0f;   // early reflections fed into the tail (gain, used limited to 0..1)
    float directLevel = 0.0f; // input straight to the output (never written: stays 0)
    float earlyLevel = 1.0f;  // early reflections in the output
    float lateLevel = 1.0f;   // tail in the output (never written: stays 1)
    float roomScale = 0.8f;   // 0.2 .. 1.0
    float width = 1.0f;       // 0..1
    float preDelayMs = 0.0f;
    float diffusion = 0.75f; // 0..1
    float decaySeconds = 2.5f;
    float dampLoHz = 200.0f;
    float dampLoMult = 1.0f;
    float dampHiHz = 6000.0f;
    float dampHiMult = 1.0f;
    float modRateHz = 0.3f;
    float modDepth = 0.05f;
    float wander = 0.15f;     // spin-comb excursion in ms
    std::int32_t version = 0; // 0: nothing published yet; then firstVersion .. lastVersion, wrapping

    // Blocks are compared and copied as raw bytes, version included.
    bool sameBytesAs (const ReverbParams& other) const
    {
        return std::memcmp (this, &other, sizeof (*this)) == 0;
    }

    static constexpr std::int32_t firstVersion = 1;
    static constexpr std::int32_t lastVersion = 99998;

    static constexpr std::int32_t nextVersion (std::int32_t version)
    {
        return version + 1 <= lastVersion ? version + 1 : firstVersion;
    }
};

static_assert (std::is_trivially_copyable_v<ReverbParams> &&
                   sizeof (ReverbParams) == 17 * sizeof (std::int32_t),
               "the block is compared bytewise, so it must hold exactly its seventeen 32-bit fields");
