#include "StateRestore.h"

#include "StateDocumentCheck.h"
#include "StoredNumbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace StateRestore
{
namespace
{
// The XML text that getXmlFromBinary would parse out of the blob, or nothing when the framing
// gives it none.
std::string_view framedText(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8
        || juce::ByteOrder::littleEndianInt(data) != 0x21324356) // "VC2!"
        return {};
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (length <= 0)
        return {};
    return {static_cast<const char*>(data) + 8, static_cast<size_t>(std::min(sizeInBytes - 8, length))};
}
} // namespace

// Settles the parameters' values in the tree about to replace the state. The parameter state
// takes the "value" of every child of the root, of any type, whose "id" names a parameter, in
// order, and leaves each parameter attached to the last such child; without a "value" there it
// gives the parameter its default, and without such a child at all it appends one and gives the
// parameter its default too.
// - A parameter the document does not name keeps its value: it gets a child holding that value.
// - The child a parameter is attached to gets the value the parameter takes, as a number, so that
//   every save writes all three values in the form the parameter state itself writes, and a
//   restore of that save gives the same text again.
// - Values that read as NaN are dropped, here and in the other children naming a parameter: NaN
//   would pass through the parameter's range limits and reach the audio thread.
void settleParameterValues(juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    const juce::Identifier idId("id"), valueId("value");
    juce::StringArray ids;
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ids.add(ranged->getParameterID());
    ids.sort(false); // the order in which the parameter state appends the children it creates

    for (const auto& id : ids)
    {
        auto* parameter = parameters.getParameter(id);
        juce::ValueTree attached;
        for (auto child : state)
        {
            if (child.getProperty(idId).toString() != id)
                continue;
            attached = child;
            // An exponent too long for JUCE's parser to count is shortened to one that reads the
            // same. (Values are compared as text only: JUCE compares two empty binary values with
            // a null pointer.)
            const auto value = child.getProperty(valueId);
            if (std::isnan(StoredNumbers::readDouble(value)))
                child.removeProperty(valueId, nullptr);
            else if (value.isString())
                if (const auto countable = StoredNumbers::withCountableExponent(value.toString());
                    countable != value.toString())
                    child.setProperty(valueId, countable, nullptr);
        }

        float settled = parameters.getRawParameterValue(id)->load();
        if (!attached.isValid())
        {
            attached = juce::ValueTree("PARAM");
            attached.setProperty(idId, id, nullptr);
            state.appendChild(attached, nullptr);
        }
        else if (!attached.hasProperty(valueId))
        {
            settled = parameter->convertFrom0to1(parameter->getDefaultValue());
        }
        else
        {
            const auto value = static_cast<float>(StoredNumbers::readDouble(attached.getProperty(valueId)));
            settled = parameter->convertFrom0to1(parameter->convertTo0to1(value));
        }
        attached.setProperty(valueId, static_cast<double>(settled), nullptr);
    }
}

juce::ValueTree readTree(const void* data, int sizeInBytes)
{
    // Anything that is not a well-formed document, or that JUCE cannot read safely, gives no tree.
    const auto text = framedText(data, sizeInBytes);
    if (text.empty() || !StateDocumentCheck::parserCanTake(text))
        return {};
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return {};
    auto tree = juce::ValueTree::fromXml(*xml);
    if (StateDocumentCheck::repeatsAProperty(tree))
        return {};
    return tree;
}
} // namespace StateRestore
