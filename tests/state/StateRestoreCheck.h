#pragma once

#include "state/StoredNumbers.h"
#include "processor/TavrolaAudioProcessor.h"
#include "tests/state/StateBlobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Restores arbitrary bytes into a processor and checks the outcome, with rules written apart from
// the restore's own:
// - bytes that do not frame UTF-8 text change nothing;
// - a restore that changes the state makes it exactly the document's: its root, its attributes and
//   every child but those naming a parameter taken over as they are; each parameter at the value of
//   the last child naming it (snapped to its steps and range), its default where that child holds
//   no number, or its old value where no child names it;
// - what it restored, it saves in a form that restores to the same state and the same text;
// - a plain document that JUCE reads safely (no comments, instructions, CDATA or DOCTYPE, well-
//   formed references, no base-64 attributes, small and shallow) is not refused;
// - nothing, not even a load of any slot afterwards, leaves a parameter outside its range.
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

inline bool isXmlCharacter(unsigned long code)
{
    return code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff)
           || (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
}

// Whether every character of UTF-8 text is one XML allows.
inline bool allXmlCharacters(const std::string& text)
{
    const auto string = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    for (auto p = string.getCharPointer(); !p.isEmpty();)
        if (!isXmlCharacter(static_cast<unsigned long>(p.getAndAdvance())))
            return false;
    return true;
}

// Whether each '&' begins "amp;", "lt;", "gt;", "quot;", "apos;", or a character reference
// ("&#" and at most 12 decimal digits, or "&#x" and at most 8 hexadecimal ones, then ';') to a
// character XML allows.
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
        if (last == std::string::npos || last == first || last - first > (hex ? 8u : 12u) || text[last] != ';')
            return false;
        if (!isXmlCharacter(std::stoul(text.substr(first, last - first), nullptr, hex ? 16 : 10)))
            return false;
    }
    return true;
}

// A document that JUCE's parser reads without fault and that the restore must take: the form
// our own saves have, and more. At most 64 '<' bound the nesting, and 16 KB every count the
// restore limits but the nesting.
inline bool isPlain(const std::string& text)
{
    const auto declarationEnd = text.compare(0, 5, "<?xml") == 0 ? text.find("?>") : 0;
    return text.size() <= 16384 && std::count(text.begin(), text.end(), '<') <= 64
           && declarationEnd != std::string::npos && isUtf8(text) && allXmlCharacters(text)
           && text.find("<!") == std::string::npos && text.find("<?", declarationEnd) == std::string::npos
           && text.find("base64:") == std::string::npos && referencesAreWellFormed(text);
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

// The text the bytes frame, decoded by hand up to its first 0 byte, or nothing when the framing
// gives none.
inline bool framedText(const juce::uint8* bytes, size_t size, std::string& text)
{
    if (size <= 8 || std::string(reinterpret_cast<const char*>(bytes), 4) != "VC2!")
        return false;
    const auto length = static_cast<juce::int32>(static_cast<juce::uint32>(bytes[4]) |
                                                 static_cast<juce::uint32>(bytes[5]) << 8 |
                                                 static_cast<juce::uint32>(bytes[6]) << 16 |
                                                 static_cast<juce::uint32>(bytes[7]) << 24);
    if (length <= 0)
        return false;
    const auto available = std::min(size - 8, static_cast<size_t>(length));
    const auto* start = reinterpret_cast<const char*>(bytes) + 8;
    text.assign(start, std::find(start, start + available, '\0'));
    return true;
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

inline std::array<float, 3> rawValues(TavrolaAudioProcessor& processor)
{
    std::array<float, 3> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = processor.parameters.getRawParameterValue(i == 0 ? "mode" : i == 1 ? "on" : "mix")->load();
    return values;
}

// What differs between the processor's state and the one the document makes of the old values.
inline std::string differenceFromDocument(TavrolaAudioProcessor& processor, const juce::XmlElement& document,
                                          const std::array<float, 3>& rawBefore)
{
    // Trees are compared as the XML they write: JUCE compares two empty binary values with a null
    // pointer.
    const auto xmlOf = [](const juce::ValueTree& tree) { return tree.toXmlString(); };
    const auto saved = processor.parameters.copyState();
    const auto expected = juce::ValueTree::fromXml(document);
    if (saved.getType() != expected.getType())
        return "root type differs";
    auto savedRoot = saved.createCopy(), expectedRoot = expected.createCopy();
    savedRoot.removeAllChildren(nullptr);
    expectedRoot.removeAllChildren(nullptr);
    if (xmlOf(savedRoot) != xmlOf(expectedRoot))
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
        if (xmlOf(savedOthers[i]) != xmlOf(expectedOthers[i]))
            return "child " + std::to_string(i) + " differs";

    const auto raw = rawValues(processor);
    const char* const ids[] = {"mode", "on", "mix"};
    for (size_t i = 0; i < 3; ++i)
    {
        auto* parameter = processor.parameters.getParameter(ids[i]);
        const auto param = lastChildNaming(expected, ids[i]);
        float wanted = rawBefore[i];
        if (param.isValid())
        {
            // The parameter's own conversions snap to its legal values: whole choices, 0.01 % steps.
            wanted = parameter->convertFrom0to1(parameter->getDefaultValue());
            const double value = StoredNumbers::readDouble(param.getProperty("value"));
            if (param.hasProperty("value") && !std::isnan(value))
                wanted = parameter->convertFrom0to1(parameter->convertTo0to1(static_cast<float>(value)));
        }
        if (std::memcmp(&raw[i], &wanted, sizeof(float)) != 0)
            return std::string(ids[i]) + " is " + std::to_string(raw[i]) + ", not " + std::to_string(wanted);
    }
    return {};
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

// Saves what was restored, restores that into a new processor and saves again.
inline std::string checkRoundTrip(TavrolaAudioProcessor& processor, const juce::MemoryBlock& saved)
{
    TavrolaAudioProcessor fresh;
    StateBlobs::restore(fresh, saved);
    if (StateBlobs::save(fresh) != saved)
        return "its save restores to another text";
    const auto restored = rawValues(fresh), original = rawValues(processor);
    if (std::memcmp(restored.data(), original.data(), sizeof(original)) != 0)
        return "its save restores to other parameter values";
    return {};
}

struct Outcome
{
    std::string problem; // empty when the outcome is right
    bool restored = false;
};

inline Outcome restoreAndCheck(TavrolaAudioProcessor& processor, const juce::uint8* bytes, size_t size)
{
    const auto before = StateBlobs::save(processor);
    const auto rawBefore = rawValues(processor);
    const int activeBefore = processor.activePresetSlot;
    std::string text;
    const bool framed = framedText(bytes, size, text);

    processor.setStateInformation(bytes, static_cast<int>(size));

    const auto after = StateBlobs::save(processor);
    if (processor.activePresetSlot != activeBefore)
        return {"the active slot changed"};
    const bool changed = after != before;
    if (changed && !(framed && isUtf8(text)))
        return {"input without a UTF-8 document changed the state"};

    // JUCE's parser may be given the text now: the restore has parsed it, or the text is plain.
    if (changed || (framed && isPlain(text)))
    {
        const auto document = juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
        if (document == nullptr && changed)
            return {"input without a document changed the state"};
        if (document != nullptr && (changed || !repeatsAnAttribute(*document)))
        {
            if (auto difference = differenceFromDocument(processor, *document, rawBefore); !difference.empty())
                return {changed ? difference : "a plain document was refused (" + difference + ")"};
        }
    }
    if (changed)
        if (auto problem = checkRoundTrip(processor, after); !problem.empty())
            return {problem, true};

    if (auto problem = checkParametersInRange(processor, "after the restore"); !problem.empty())
        return {problem, changed};
    for (int slot = 0; slot < 4; ++slot)
    {
        processor.loadPresetSlot(slot);
        if (auto problem = checkParametersInRange(processor, "after a load"); !problem.empty())
            return {problem, changed};
    }
    processor.activePresetSlot = activeBefore;
    return {{}, changed};
}
} // namespace StateRestoreCheck
