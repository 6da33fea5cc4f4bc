#pragma once

#include "processor/StoredNumbers.h"
#include "processor/TavrolaAudioProcessor.h"
#include "tests/processor/StateBlobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Restores arbitrary bytes into a processor and checks the outcome: input that does not frame a
// well-formed document changes nothing; a document replaces the state, with its root, its
// attributes and every child but those that hold a parameter's value taken over exactly; the
// parameters take the document's values within their ranges and steps, or their defaults; and
// nothing, not even a load of any slot afterwards, leaves a parameter outside its range.
// Returns what went wrong, or nothing.
namespace StateRestoreCheck
{
// Whether text (without its terminating 0 byte) is UTF-8, by the byte ranges of RFC 3629.
inline bool isUtf8(const std::string& text)
{
    struct Form
    {
        unsigned char leadLow, leadHigh, secondLow, secondHigh;
        size_t size;
    };
    static constexpr Form forms[] = {
        {0x01, 0x7f, 0, 0, 1},       {0xc2, 0xdf, 0x80, 0xbf, 2}, {0xe0, 0xe0, 0xa0, 0xbf, 3},
        {0xe1, 0xec, 0x80, 0xbf, 3}, {0xed, 0xed, 0x80, 0x9f, 3}, {0xee, 0xef, 0x80, 0xbf, 3},
        {0xf0, 0xf0, 0x90, 0xbf, 4}, {0xf1, 0xf3, 0x80, 0xbf, 4}, {0xf4, 0xf4, 0x80, 0x8f, 4}};
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < text.size();)
    {
        const Form* match = nullptr;
        for (const auto& form : forms)
            if (at(i) >= form.leadLow && at(i) <= form.leadHigh)
                match = &form;
        if (match == nullptr || i + match->size > text.size())
            return false;
        if (match->size > 1 && (at(i + 1) < match->secondLow || at(i + 1) > match->secondHigh))
            return false;
        for (size_t k = 2; k < match->size; ++k)
            if (at(i + k) < 0x80 || at(i + k) > 0xbf)
                return false;
        i += match->size;
    }
    return true;
}

// Whether each '&' begins "amp;", "lt;", "gt;", "quot;", "apos;", or a character reference
// ("&#" decimal digits or "&#x" hexadecimal ones, at most 8, then ';') to a character XML allows.
inline bool referencesAreWellFormed(const std::string& text)
{
    size_t at = 0;
    while ((at = text.find('&', at)) != std::string::npos)
    {
        ++at;
        bool named = false;
        for (const char* entity : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            named = named || text.compare(at, std::strlen(entity), entity) == 0;
        if (named)
            continue;
        if (text.compare(at, 1, "#") != 0)
            return false;
        const bool hex = text.compare(at + 1, 1, "x") == 0;
        const auto first = at + (hex ? 2 : 1);
        const auto last = text.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789", first);
        if (last == std::string::npos || last == first || last - first > 8 || text[last] != ';')
            return false;
        const auto code = std::stoul(text.substr(first, last - first), nullptr, hex ? 16 : 10);
        if (!(code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
              (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff)))
            return false;
    }
    return true;
}

// Whether any element names an attribute twice, which XML does not allow.
inline bool repeatsAnAttribute(const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add(element.getAttributeName(i));
    names.removeDuplicates(false);
    if (names.size() != element.getNumAttributes())
        return true;
    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute(*child))
            return true;
    return false;
}

// Text that JUCE's XML parser must not be given, and that no restore takes: text that is not
// UTF-8 (the parser would read past its end), text with a processing instruction anywhere but at
// its start (the parser can loop forever on one inside an element), and text with a reference
// that is not well formed (the parser can read past the end of what it stands for).
inline bool parserCanTakeText(const std::string& text)
{
    if (!isUtf8(text))
        return false;
    const auto start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos)
        return true;
    size_t afterDeclaration = start;
    if (text.compare(start, 2, "<?") == 0)
    {
        const auto end = text.find("?>", start + 2);
        if (end == std::string::npos)
            return false;
        afterDeclaration = end + 2;
    }
    return text.find("<?", afterDeclaration) == std::string::npos
           && referencesAreWellFormed(text.substr(afterDeclaration));
}

// The document the bytes frame, decoded by hand, or null.
inline std::unique_ptr<juce::XmlElement> parseFramed(const juce::uint8* bytes, size_t size)
{
    if (size <= 8 || std::string(reinterpret_cast<const char*>(bytes), 4) != "VC2!")
        return nullptr;
    const auto length = static_cast<juce::int32>(static_cast<juce::uint32>(bytes[4]) |
                                                 static_cast<juce::uint32>(bytes[5]) << 8 |
                                                 static_cast<juce::uint32>(bytes[6]) << 16 |
                                                 static_cast<juce::uint32>(bytes[7]) << 24);
    if (length <= 0)
        return nullptr;
    const auto available = std::min(size - 8, static_cast<size_t>(length));
    const auto* text = reinterpret_cast<const char*>(bytes) + 8;
    if (!parserCanTakeText(std::string(text, std::find(text, text + available, '\0'))))
        return nullptr;
    auto document = juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(available)));
    if (document != nullptr && repeatsAnAttribute(*document))
        return nullptr;
    return document;
}

// The parameter state takes a parameter's value from the last child of the root, of any type,
// whose "id" names it, and writes the value back there.
inline juce::ValueTree lastChildNaming(const juce::ValueTree& root, const juce::String& id)
{
    juce::ValueTree found;
    for (const auto& child : root)
        if (child.getProperty("id").toString() == id)
            found = child;
    return found;
}

inline bool namesAParameter(TavrolaAudioProcessor& processor, const juce::ValueTree& child)
{
    return processor.parameters.getParameter(child.getProperty("id").toString()) != nullptr;
}

inline std::string checkParametersInRange(TavrolaAudioProcessor& processor, const char* when)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const float raw = processor.parameters.getRawParameterValue(ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        if (!std::isfinite(raw) || raw < range.start || raw > range.end)
            return ranged->getParameterID().toStdString() + " out of range " + when;
    }
    return {};
}

inline std::string restoreAndCheck(TavrolaAudioProcessor& processor, const juce::uint8* bytes, size_t size)
{
    const auto before = StateBlobs::save(processor);
    const int activeBefore = processor.activePresetSlot;
    const auto document = parseFramed(bytes, size);

    processor.setStateInformation(bytes, static_cast<int>(size));

    const auto after = StateBlobs::save(processor);
    if (processor.activePresetSlot != activeBefore)
        return "the active slot changed";
    if (document == nullptr)
        return after == before ? std::string() : "input without a document changed the state";

    const auto saved = processor.parameters.copyState();
    const auto expected = juce::ValueTree::fromXml(*document);
    if (saved.getType() != expected.getType())
        return "root type differs";
    juce::ValueTree savedRoot(saved.getType()), expectedRoot(expected.getType());
    savedRoot.copyPropertiesFrom(saved, nullptr);
    expectedRoot.copyPropertiesFrom(expected, nullptr);
    if (!savedRoot.isEquivalentTo(expectedRoot))
        return "root properties differ";

    juce::Array<juce::ValueTree> savedOthers, expectedOthers;
    for (const auto& child : saved)
        if (!namesAParameter(processor, child))
            savedOthers.add(child);
    for (const auto& child : expected)
        if (!namesAParameter(processor, child))
            expectedOthers.add(child);
    if (savedOthers.size() != expectedOthers.size())
        return "number of children differs";
    for (int i = 0; i < savedOthers.size(); ++i)
        if (!savedOthers[i].isEquivalentTo(expectedOthers[i]))
            return "child " + std::to_string(i) + " differs";

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto id = ranged->getParameterID();
        const auto param = lastChildNaming(expected, id);
        // The parameter's own conversions snap to its legal values: whole choices, 0.01 % steps.
        float wanted = ranged->convertFrom0to1(ranged->getDefaultValue());
        const double value = StoredNumbers::readDouble(param.getProperty("value"));
        if (param.hasProperty("value") && !std::isnan(value))
            wanted = ranged->convertFrom0to1(ranged->convertTo0to1(static_cast<float>(value)));
        const float raw = processor.parameters.getRawParameterValue(id)->load();
        if (!(std::abs(raw - wanted) <= 1.0e-3f))
            return id.toStdString() + " is " + std::to_string(raw) + ", not " + std::to_string(wanted);
    }

    if (auto problem = checkParametersInRange(processor, "after the restore"); !problem.empty())
        return problem;
    for (int slot = 0; slot < 4; ++slot)
    {
        processor.loadPresetSlot(slot);
        if (auto problem = checkParametersInRange(processor, "after a load"); !problem.empty())
            return problem;
    }
    processor.activePresetSlot = activeBefore;
    return {};
}
} // namespace StateRestoreCheck
