#pragma once

#include "processor/TavrolaAudioProcessor.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/state/LargeStates.h"
#include "tests/state/StateBlobs.h"

#include <string>
#include <vector>

// Well-formed saved states that mutations of the state start from, and the processor state that
// a restore is tried against.
namespace StateSeeds
{
inline std::string bytesOf(const juce::MemoryBlock& blob)
{
    return std::string(static_cast<const char*>(blob.getData()), blob.getSize());
}

// Moves every parameter away from its default and fills every slot with different values, through
// the parameters and the slot operations rather than a restore, so that an input which must change
// nothing has something to leave alone.
inline void fillEverySlot(TavrolaAudioProcessor& processor)
{
    const ProcessorTestSupport::Values values[] = {
        {0, true, 1.0f}, {1, false, 99.5f}, {2, true, 33.33f}, {3, false, 100.0f}};
    for (int slot = 0; slot < 4; ++slot)
    {
        ProcessorTestSupport::set(processor, values[slot]);
        processor.storePresetSlot(slot);
    }
}

// A new processor's state, one with every slot filled and moved parameters, and a document with the
// oddities a restore may bring (text values, a duplicate slot, a slot without an index, a foreign
// child), each as the bytes of a whole blob.
inline std::vector<std::string> all()
{
    std::vector<std::string> seeds;
    TavrolaAudioProcessor source;
    seeds.push_back(bytesOf(StateBlobs::save(source)));
    fillEverySlot(source);
    seeds.push_back(bytesOf(StateBlobs::save(source)));
    seeds.push_back(bytesOf(StateBlobs::make(StateBlobs::document(
        R"(<Tavrola><PARAM id="mode" value="2"/><note text="a&amp;b"/><presets>)"
        R"(<slot index="1" filled="1" mode="9" on="yes" mix="abc"/><slot index="1" filled="0"/>)"
        R"(<slot filled="1"/></presets><PARAM id="mix" value="12.5"/></Tavrola>)"))));
    return seeds;
}

// Larger documents that reach the limits of what a restore takes: deep nesting (one just within
// the limit, one far beyond it), an element with thousands of attributes, long values of
// references, and the markup a parser has to skip.
inline std::vector<std::string> large()
{
    using namespace LargeStates;
    const auto bytes = [](const std::string& document) { return bytesOf(StateBlobs::make(document)); };
    const std::string mix = R"(<PARAM id="mix" value="20"/>)";

    std::vector<std::string> seeds;
    seeds.push_back(bytes(nested(128)));
    seeds.push_back(bytes(nested(30002)));
    seeds.push_back(bytes(manyAttributes(4000)));
    seeds.push_back(bytes(StateBlobs::document("<Tavrola>" + mix + "<t a=\"" + repeated("&amp;&#233;&#x1F3B8;x", 4000)
                                               + "\"/>" + repeated("<e/>", 20000) + "</Tavrola>")));
    seeds.push_back(bytes(StateBlobs::document("<Tavrola><!-- R&D <? --><?pi?>" + mix
                                               + "<![CDATA[a & b]]><d base64:b=\"4.ABCDEF\"/>"
                                               + "<c>&#00000000051;&lt;</c></Tavrola>")));
    return seeds;
}
} // namespace StateSeeds
