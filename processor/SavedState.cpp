#include "TavrolaAudioProcessor.h"

#include "StoredNumbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{
// The parameter state gives each parameter the "value" of the last child of the root, of any
// type, whose "id" names it, and reads it with JUCE's own conversion. A value that reads as NaN
// would pass through the parameter's range limits unchanged and reach the audio thread; without
// it, the parameter takes its default. An exponent too long for JUCE's parser to count is
// shortened to one that reads the same.
void prepareParameterValues(juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    const juce::Identifier idId("id");
    const juce::Identifier valueId("value");
    for (auto child : state)
    {
        if (parameters.getParameter(child.getProperty(idId).toString()) == nullptr)
            continue;
        const auto value = child.getProperty(valueId);
        if (value.isString())
        {
            const auto countable = StoredNumbers::withCountableExponent(value.toString());
            if (countable != value.toString())
                child.setProperty(valueId, countable, nullptr);
        }
        if (std::isnan(StoredNumbers::readDouble(child.getProperty(valueId))))
            child.removeProperty(valueId, nullptr);
    }
}

// Whether the bytes, up to the first 0 byte, are UTF-8 as RFC 3629 defines it: no stray or missing
// continuation bytes, no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isUtf8(const unsigned char* bytes, size_t size)
{
    for (size_t i = 0; i < size && bytes[i] != 0;)
    {
        const unsigned lead = bytes[i];
        size_t extra = 0;
        unsigned codePoint = lead, smallest = 0;
        if (lead >= 0xc2 && lead <= 0xdf)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else if (lead >= 0x80)
        {
            return false;
        }
        if (size - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0u) != 0x80u)
                return false;
            codePoint = codePoint << 6 | (bytes[i + k] & 0x3fu);
        }
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// Whether every '&' in the text starts a reference as XML defines it: one of the five predefined
// entities, or a decimal or hexadecimal character reference to a character XML allows. JUCE's
// parser steps past the end of the text after an incomplete hexadecimal reference, and parses
// what other entities stand for as markup of its own, where that fault reaches further.
bool referencesAreWellFormed(std::string_view text)
{
    for (auto at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1))
    {
        const auto rest = text.substr(at + 1);
        const auto end = rest.find(';');
        if (end == std::string_view::npos)
            return false;
        const auto name = rest.substr(0, end);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            continue;
        if (name.size() < 2 || name[0] != '#')
            return false;

        const bool hexadecimal = name[1] == 'x';
        const auto digits = name.substr(hexadecimal ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return false;
        unsigned long code = 0;
        for (const char c : digits)
        {
            int value = -1;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (hexadecimal && c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (hexadecimal && c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            if (value < 0)
                return false;
            code = code * (hexadecimal ? 16u : 10u) + static_cast<unsigned long>(value);
        }
        const bool allowed = code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff)
                             || (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
        if (!allowed)
            return false;
    }
    return true;
}

// Whether an element of the document, or of any below it, names one attribute twice, which XML
// does not allow. JUCE keeps both, and its parts disagree on which one counts: the parameter
// state reads the first, and dropping that one would bring the second into force.
bool repeatsAnAttribute(const juce::XmlElement& document)
{
    std::vector<const juce::XmlElement*> pending{&document};
    while (!pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();
        const int count = element->getNumAttributes();
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                if (element->getAttributeName(i) == element->getAttributeName(j))
                    return true;
        for (const auto* child : element->getChildIterator())
            pending.push_back(child);
    }
    return false;
}

// Whether JUCE's XML parser may be given the text that getXmlFromBinary takes from the blob. These
// kinds of text make the parser fault, and none is in a document our own saves write:
// - text that is not UTF-8: the parser steps over as many bytes as a lead byte announces without
//   looking at them, and in other places stops at a byte that does not continue the sequence, so
//   it loses count of where it is and reads past the end of the text. JUCE's own validity check
//   does not look at continuation bytes either, so the check here is a strict one;
// - a processing instruction anywhere but at the start, where the declaration is: inside an
//   element, one followed by text makes the parser loop forever, adding empty text elements until
//   memory runs out;
// - a reference that is not well formed (see referencesAreWellFormed).
bool parserCanTakeText(const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return true; // holds no text, and getXmlFromBinary refuses it
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (length <= 0)
        return true;
    const auto* text = static_cast<const char*>(data) + 8;
    const auto size = static_cast<size_t>(std::min(sizeInBytes - 8, length));
    if (!isUtf8(reinterpret_cast<const unsigned char*>(text), size))
        return false;

    // The parser reads up to the first 0 byte.
    std::string_view rest(text, static_cast<size_t>(std::find(text, text + size, '\0') - text));
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t\n\v\f\r"), rest.size()));
    if (rest.substr(0, 2) == "<?")
    {
        const auto end = rest.find("?>", 2);
        if (end == std::string_view::npos)
            return false;
        rest.remove_prefix(end + 2);
    }
    return rest.find("<?") == std::string_view::npos && referencesAreWellFormed(rest);
}
} // namespace

void TavrolaAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    {
        const juce::ScopedLock lock(stateLock);
        state = parameters.copyState(); // a deep copy; the XML is built from it outside the lock
    }
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void TavrolaAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Anything that is not a well-formed document leaves the state as it was.
    if (!parserCanTakeText(data, sizeInBytes))
        return;
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || repeatsAnAttribute(*xml))
        return;

    auto state = juce::ValueTree::fromXml(*xml);
    prepareParameterValues(state, parameters);

    // The replacement tells the host and the parameter listeners of every changed value while the
    // lock is held, as the parameter state itself does under its own lock.
    const juce::ScopedLock lock(stateLock);
    parameters.replaceState(state);
}
