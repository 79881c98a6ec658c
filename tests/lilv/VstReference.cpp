/*
 * Writes and reads stereo 32-bit float WAV files and uses them to pass a signal through a separate
 * render process. renderThroughVst3 first writes the input to a temporary file. It then builds a
 * shell command for the tool named by SORVANE_RENDER_TOOL, with the block size, the optional
 * preset and each setting, and runs it with std::system. Finally it reads the rendered file back
 * with readFloatWav. Temporary names carry the process id, so test processes running side by side
 * use different files.
 */
#include "VstReference.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace
{
template <typename T>
void put (std::ofstream& out, T value)
{
    // Writes the value's raw bytes in the machine's own byte order, with no conversion.
    out.write (reinterpret_cast<const char*> (&value), sizeof (T));
}

template <typename T>
T take (const std::string& bytes, size_t at)
{
    T value {};
    // A read past the end leaves the value zero instead of throwing, so a field cut off by a short
    // file reads as 0.
    if (at + sizeof (T) <= bytes.size())
        std::memcpy (&value, bytes.data() + at, sizeof (T));
    return value;
}

std::string temporaryPath (const char* name)
{
    return "/tmp/sorvane-lilv-" + std::to_string (getpid()) + "-" + name;
}
} // namespace

void writeFloatWav (const std::string& path, const StereoSignal& signal, int sampleRate)
{
    const auto frames = (uint32_t) signal.left.size();
    // Two channels of four bytes each per frame: 1000 frames give 8000 data bytes and a RIFF size
    // of 8036, the 36 header bytes after the RIFF size field plus the data.
    const uint32_t dataBytes = frames * 2 * 4;
    std::ofstream out (path, std::ios::binary);
    out.write ("RIFF", 4);
    put<uint32_t> (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put<uint32_t> (out, 16);
    put<uint16_t> (out, 3); // IEEE float
    put<uint16_t> (out, 2);
    put<uint32_t> (out, (uint32_t) sampleRate);
    // Byte rate is the rate times 8 bytes per frame, e.g. 384000 at 48 kHz; the next field, 8, is
    // the bytes per frame.
    put<uint32_t> (out, (uint32_t) sampleRate * 8);
    put<uint16_t> (out, 8);
    put<uint16_t> (out, 32);
    out.write ("data", 4);
    put<uint32_t> (out, dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
    {
        put (out, signal.left[i]);
        put (out, signal.right[i]);
    }
}

StereoSignal readFloatWav (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
        throw std::runtime_error (path + " is not a WAV file");

    uint16_t channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto id = bytes.substr (at, 4);
        const auto size = take<uint32_t> (bytes, at + 4);
        if (id == "fmt ")
        {
            // Offsets count from the chunk start and the body begins at +8, so +10 is the channel
            // count and +22 the bits per sample.
            channels = take<uint16_t> (bytes, at + 10);
            bits = take<uint16_t> (bytes, at + 22);
        }
        else if (id == "data")
        {
            if (channels != 2 || bits != 32)
                throw std::runtime_error (path + " is not 32-bit stereo");
            StereoSignal signal;
            // Frames are bounded by both the declared size and the bytes actually present: a data
            // chunk claiming 8000 bytes with only 4000 left after its header yields 500 frames.
            const size_t frames = std::min<size_t> (size, bytes.size() - at - 8) / 8;
            for (size_t i = 0; i < frames; ++i)
            {
                signal.left.push_back (take<float> (bytes, at + 8 + i * 8));
                signal.right.push_back (take<float> (bytes, at + 12 + i * 8));
            }
            return signal;
        }
        // Chunks are padded to an even length, so a 5-byte chunk advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error (path + " has no audio");
}

StereoSignal renderThroughVst3 (const StereoSignal& input, const std::string& hall,
                                const std::vector<std::pair<std::string, float>>& settings, int blockSize)
{
    const auto inputPath = temporaryPath ("in.wav"), outputPath = temporaryPath ("out.wav");
    writeFloatWav (inputPath, input, 48000);

    std::ostringstream command;
    // Nine significant digits print each float setting in a form that parses back to the same
    // float.
    command.precision (9);
    command << "'" << SORVANE_RENDER_TOOL << "' -q --float --tail 0 --block " << blockSize;
    if (!hall.empty())
        command << " --preset '" << hall << "'";
    for (const auto& [id, value] : settings)
        command << " --set " << id << "=" << value;
    command << " '" << inputPath << "' '" << outputPath << "'";

    const int status = std::system (command.str().c_str());
    // The input file is removed before the status is checked, so it is deleted whether or not the
    // render succeeds.
    std::remove (inputPath.c_str());
    if (status != 0)
        throw std::runtime_error ("sorvane-render failed: " + command.str());
    auto output = readFloatWav (outputPath);
    std::remove (outputPath.c_str());
    return output;
}
