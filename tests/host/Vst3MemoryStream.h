// A VST3 stream over bytes in memory, the way a host hands a saved state to IComponent::setState and
// collects one from IComponent::getState. Like the streams of common hosts it reports its size
// (ISizeableStream), which sends JUCE's wrapper down its usual path for reading a state.
#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstring>

// Holds a byte block and one position that read, write, seek and tell share. A seek may place the
// position past the end; a write from there grows the block and zero-fills the gap.
class Vst3MemoryStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    Vst3MemoryStream() = default;
    Vst3MemoryStream (const void* data, size_t size) : bytes (data, size) {}
    explicit Vst3MemoryStream (const juce::MemoryBlock& data) : bytes (data) {}

    const juce::MemoryBlock& data() const noexcept { return bytes; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        // FUnknown is answered with the IBStream base, since both bases derive from FUnknown and
        // an unqualified cast would be ambiguous.
        if (iidEqual (iid, Steinberg::IBStream::iid) || iidEqual (iid, Steinberg::FUnknown::iid))
            *object = static_cast<Steinberg::IBStream*> (this);
        else if (iidEqual (iid, Steinberg::ISizeableStream::iid))
            *object = static_cast<Steinberg::ISizeableStream*> (this);
        else
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        // Only a successful query adds a reference; a refused one leaves the count and returns
        // kNoInterface.
        addRef();
        return Steinberg::kResultOk;
    }

    // The caller owns the stream; a plug-in holds references only while it is being called.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    // Never deletes the object: reaching zero only returns 0, and the stream lives as long as its
    // owner's variable.
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override
    {
        if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
            return Steinberg::kInvalidArgument;
        // Reads what is left, up to the request: with 10 bytes, position 8 and a request for 4,
        // count is 2 and position ends at 10. A short read still returns kResultOk; callers learn
        // the shortfall from numBytesRead.
        const auto count = (Steinberg::int32) std::min<Steinberg::int64> (numBytes, size() - position);
        if (count > 0)
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
            return Steinberg::kInvalidArgument;
        // Grows with zero fill: size 4, position 6 and 3 bytes give a size of 9, with bytes 4 and
        // 5 zeroed.
        if (position + numBytes > size())
            bytes.setSize ((size_t) (position + numBytes), true);
        bytes.copyFrom (buffer, (int) position, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 offset, Steinberg::int32 mode,
                                        Steinberg::int64* result) override
    {
        // base is worked out before the mode is checked; an unknown mode falls through to size()
        // but is rejected on the next line.
        const Steinberg::int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size();
        // Only a negative target is refused; a target past the end is accepted.
        if (mode < kIBSeekSet || mode > kIBSeekEnd || base + offset < 0)
            return Steinberg::kInvalidArgument;
        position = base + offset;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* result) override
    {
        if (result == nullptr)
            return Steinberg::kInvalidArgument;
        *result = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& result) override
    {
        result = size();
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 newSize) override
    {
        if (newSize < 0)
            return Steinberg::kInvalidArgument;
        // Leaves the position where it is, so shrinking can leave it past the new end.
        bytes.setSize ((size_t) newSize, true);
        return Steinberg::kResultTrue;
    }

private:
    Steinberg::int64 size() const noexcept { return (Steinberg::int64) bytes.getSize(); }

    juce::MemoryBlock bytes;
    Steinberg::int64 position = 0;
    // Starts at 1, which counts the owner's own reference.
    Steinberg::uint32 references = 1;
};
