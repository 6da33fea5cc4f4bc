// The cost of restoring and saving states of a few megabytes, shaped to reach each bound the
// restore keeps to: many elements, attributes, names and references, deep nesting and end tags
// without their end. Reported per restore (and per save of what was restored), in milliseconds.
#include "processor/TavrolaAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>

namespace
{
constexpr size_t targetSize = 4 << 20; // bytes of text in each document

std::string repeatedTo(const std::string& piece, size_t size)
{
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

std::string document(const std::string& root)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + root;
}

constexpr size_t nodes = 131000; // just inside the bound on elements, attributes and texts

// Elements of 16 attributes with names drawn from the bound's worth of distinct ones.
std::string attributesEverywhere()
{
    std::string text = "<Tavrola>";
    for (size_t element = 0; element < nodes / 17; ++element)
    {
        text += "<e";
        for (size_t i = 0; i < 16; ++i)
            text += " a" + std::to_string((element * 16 + i) % 16000) + "=\"1\"";
        text += "/>";
    }
    return document(text + "</Tavrola>");
}

// Elements as wide as the bound on attribute pairs lets the whole document have them.
std::string widestElements()
{
    std::string element = "<e";
    for (int i = 0; i < 2048; ++i)
        element += " a" + std::to_string(i) + "=\"1\"";
    element += "/>";
    return document("<Tavrola>" + repeatedTo(element, element.size() * 8) + "</Tavrola>");
}

// One value of references as long as the bound on reference work allows, then plain elements.
std::string referencesInAValue()
{
    return document("<Tavrola><e a=\"" + repeatedTo("&amp;x", 160000) + "\"/>" + repeatedTo("<e/>", 4 * (nodes - 1000))
                    + "</Tavrola>");
}

// One value of raw markup characters, each saved as a reference, as many as the bound on reference
// work lets the save hold, then plain elements.
std::string rawMarkupInAValue()
{
    return document("<Tavrola><e a=\"" + std::string(32768, '>') + "\"/>" + repeatedTo("<e/>", 4 * (nodes - 1000))
                    + "</Tavrola>");
}

std::string deepThenUnended()
{
    std::string text = "<Tavrola>";
    for (int i = 0; i < 126; ++i)
        text += "<a>";
    return document(text + "</" + std::string((1 << 26) / 128 - 64, 'x'));
}

const std::pair<const char*, std::function<std::string()>> shapes[] = {
    {"ownState", [] { return document(R"(<Tavrola><PARAM id="mix" value="20.0"/><PARAM id="mode" value="2.0"/>)"
                                      R"(<PARAM id="on" value="1.0"/><presets><slot index="0" filled="0"/></presets></Tavrola>)"); }},
    {"elementsToTheBound", [] { return document("<Tavrola>" + repeatedTo("<e/>", 4 * nodes) + "</Tavrola>"); }},
    {"attributesToTheBound", attributesEverywhere},
    {"distinctNamesToTheBound", [] {
         std::string text = "<Tavrola>";
         for (size_t i = 0; i < nodes; ++i)
             text += "<n" + std::to_string(i % 16000) + "/>";
         return document(text + "</Tavrola>");
     }},
    {"widestElements", widestElements},
    {"referencesInAValue", referencesInAValue},
    {"rawMarkupInAValue", rawMarkupInAValue},
    {"referencesInText", [] { return document("<Tavrola>" + repeatedTo("&#233;", targetSize) + "</Tavrola>"); }},
    {"oneLongValue", [] { return document("<Tavrola a=\"" + std::string(targetSize, 'x') + "\"/>"); }},
    {"commentsAndCdata", [] { return document("<Tavrola>" + repeatedTo("<!-- a --><![CDATA[b]]>", targetSize) + "</Tavrola>"); }},
    {"deepThenUnended", deepThenUnended},
    {"elementsRefused", [] { return document("<Tavrola>" + repeatedTo("<e/>", targetSize) + "</Tavrola>"); }},
    {"nestingRefused", [] { return document(repeatedTo("<a>", targetSize)); }},
};

juce::MemoryBlock blobOf(const std::string& text)
{
    juce::MemoryBlock blob;
    const auto length = static_cast<juce::uint32>(text.size());
    blob.append("VC2!", 4);
    const char bytes[] = {static_cast<char>(length), static_cast<char>(length >> 8), static_cast<char>(length >> 16),
                          static_cast<char>(length >> 24)};
    blob.append(bytes, 4);
    blob.append(text.data(), text.size() + 1);
    return blob;
}

void restore(benchmark::State& state, size_t shape)
{
    const auto blob = blobOf(shapes[shape].second());
    for (auto _ : state)
    {
        TavrolaAudioProcessor processor;
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        benchmark::DoNotOptimize(saved.getData());
    }
    state.counters["megabytes"] = static_cast<double>(blob.getSize()) / (1 << 20);
}
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the parameter state needs the message manager
    for (size_t shape = 0; shape < std::size(shapes); ++shape)
        benchmark::RegisterBenchmark((std::string("RestoreAndSave/") + shapes[shape].first).c_str(),
                                     [shape](benchmark::State& state) { restore(state, shape); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
