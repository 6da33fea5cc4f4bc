#pragma once

#include "processor/TavrolaAudioProcessor.h"
#include "tests/processor/StateBlobs.h"

#include <cmath>
#include <string>

// Restores arbitrary bytes into a processor and checks the outcome: input that does not frame a
// well-formed document changes nothing; a document replaces the state, with its root, its
// attributes and every child but those that hold a parameter's value taken over exactly; the
// parameters take the document's values within their ranges, or their defaults; and nothing,
// not even a load of any slot afterwards, leaves a parameter outside its range.
// Returns what went wrong, or nothing.
namespace StateRestoreCheck
{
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
    return juce::parseXML(juce::String::fromUTF8(reinterpret_cast<const char*>(bytes) + 8,
                                                 static_cast<int>(available)));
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
        const auto& range = ranged->getNormalisableRange();
        float wanted = range.convertFrom0to1(ranged->getDefaultValue());
        if (param.hasProperty("value") && !std::isnan(static_cast<double>(param.getProperty("value"))))
            wanted = range.convertFrom0to1(range.convertTo0to1(static_cast<float>(param.getProperty("value"))));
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
