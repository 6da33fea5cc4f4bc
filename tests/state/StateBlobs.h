#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

// The saved-state blob, built and taken apart by hand so that the tests do not lean on the code
// under test: "VC2!", the text length as a little-endian 32-bit number, the text, one 0 byte.
namespace StateBlobs
{
inline void appendLength(juce::MemoryBlock& blob, juce::uint32 length)
{
    const char bytes[] = {static_cast<char>(length & 0xffu), static_cast<char>((length >> 8) & 0xffu),
                          static_cast<char>((length >> 16) & 0xffu), static_cast<char>((length >> 24) & 0xffu)};
    blob.append(bytes, sizeof(bytes));
}

// A blob whose length field says lengthField, holding text (followed by its 0 byte).
inline juce::MemoryBlock make(const std::string& text, juce::uint32 lengthField)
{
    juce::MemoryBlock blob;
    blob.append("VC2!", 4);
    appendLength(blob, lengthField);
    blob.append(text.data(), text.size());
    blob.append("", 1);
    return blob;
}

inline juce::MemoryBlock make(const std::string& text)
{
    return make(text, static_cast<juce::uint32>(text.size()));
}

inline juce::uint32 lengthField(const juce::MemoryBlock& blob)
{
    const auto* bytes = static_cast<const juce::uint8*>(blob.getData());
    return static_cast<juce::uint32>(bytes[4]) | static_cast<juce::uint32>(bytes[5]) << 8 |
           static_cast<juce::uint32>(bytes[6]) << 16 | static_cast<juce::uint32>(bytes[7]) << 24;
}

// The XML text of a well-formed blob, as the length field delimits it.
inline std::string text(const juce::MemoryBlock& blob)
{
    if (blob.getSize() < 9)
        return {};
    return std::string(static_cast<const char*>(blob.getData()) + 8, lengthField(blob));
}

inline juce::MemoryBlock save(juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

inline void restore(juce::AudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

// The document as it follows the declaration and its one space, for building test states.
inline std::string document(const std::string& root)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + root;
}
} // namespace StateBlobs
