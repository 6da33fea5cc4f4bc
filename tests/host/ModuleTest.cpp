// What a VST3 host sees of the built module: loaded from disk, never linked.
#include "engine/ChorusEngine.h"
#include "host/FactoryInfo.h"
#include "host/TestHost.h"

#include <gtest/gtest.h>

namespace
{
// Every test here loads the same bundle from disk, so all of them check one build of the module.
juce::File bundle()
{
    return TestHost::builtBundle();
}

// Each call uses its own host and gives a new instance prepared at the rate and block size asked
// for. A failed load records a non-fatal failure and returns null, so each caller must assert on
// the result before using it.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared(double sampleRate, int blockSize)
{
    TestHost host;
    juce::String error;
    auto instance = host.load(bundle(), sampleRate, blockSize, error);
    EXPECT_NE(instance, nullptr) << error;
    if (instance != nullptr)
        instance->prepareToPlay(sampleRate, blockSize);
    return instance;
}
} // namespace

TEST(ModuleFactory, EntryPointsVendorAndClasses)
{
    // The factory is read from the file on disk, and an empty error means it could be read.
    const auto info = readFactoryInfo(bundle().getFullPathName().toStdString());
    ASSERT_TRUE(info.error.empty()) << info.error;
    EXPECT_TRUE(info.hasGetPluginFactory);
    EXPECT_TRUE(info.hasModuleEntry);
    EXPECT_TRUE(info.hasModuleExit);
    EXPECT_EQ(info.vendor, "Kestrin Audio Engineering");
    EXPECT_EQ(info.url, "");
    EXPECT_EQ(info.email, "");

    // There are exactly three classes, keyed by category. If two classes shared a category, the
    // map would hold only one of them, one expected category would be missing, and its count check
    // below would fail.
    ASSERT_EQ(info.classes.size(), 3u);
    std::map<std::string, FactoryClassEntry> byCategory;
    for (const auto& entry : info.classes)
        byCategory[entry.category] = entry;

    for (const char* category : {"Audio Module Class", "Component Controller Class"})
    {
        ASSERT_EQ(byCategory.count(category), 1u) << category;
        const auto& entry = byCategory[category];
        EXPECT_EQ(entry.name, "Tavrola");
        EXPECT_EQ(entry.subCategories, "Fx|Modulation");
        EXPECT_EQ(entry.vendor, "Kestrin Audio Engineering");
        EXPECT_EQ(entry.version, "0.1.0");
        EXPECT_EQ(entry.sdkVersion, "VST 3.7.12");
    }
    // The compatibility class carries no subcategories, unlike the audio and controller classes.
    ASSERT_EQ(byCategory.count("Plugin Compatibility Class"), 1u);
    EXPECT_EQ(byCategory["Plugin Compatibility Class"].subCategories, "");
}

TEST(ModuleInstance, DescriptionIsAnEffectWithoutMidi)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat format;
    format.findAllTypesForFile(found, bundle().getFullPathName());
    ASSERT_EQ(found.size(), 1);
    const auto& description = *found[0];
    EXPECT_EQ(description.name, "Tavrola");
    EXPECT_EQ(description.manufacturerName, "Kestrin Audio Engineering");
    EXPECT_EQ(description.version, "0.1.0");
    EXPECT_EQ(description.category, "Fx|Modulation");
    // The module is described as an effect, not an instrument.
    EXPECT_FALSE(description.isInstrument);
}

TEST(ModuleInstance, ParametersInOrderWithDefaultsAndTexts)
{
    auto instance = loadPrepared(44100.0, 512);
    ASSERT_NE(instance, nullptr);
    const auto& params = instance->getParameters();
    // Four parameters: the plug-in's three, then the bypass the client adds.
    ASSERT_EQ(params.size(), 4);

    // The client publishes each parameter under the hash of its text ID, and the bypass it adds
    // for the host under the four characters "byps".
    const auto expectedId = [](const char* id) {
        // The four characters packed high byte first: 98·2^24 + 121·2^16 + 112·2^8 + 115 =
        // 1652125811.
        if (juce::String(id) == "byps")
            return juce::String(('b' << 24) | ('y' << 16) | ('p' << 8) | 's');
        // The hash is masked to 31 bits, so the ID printed is never negative. For example, a hash
        // with bits 0x80000005 becomes 5.
        return juce::String(static_cast<juce::uint32>(juce::String(id).hashCode()) & 0x7fffffffu);
    };
    struct Expected
    {
        const char* id;
        const char* name;
        float defaultValue;
        const char* text;
    };
    // The defaults are normalised. Mode's 1/3 is the second of four steps (0, 1/3, 2/3, 1), which
    // shows as "2". Mix's 49/99 is consistent with a range of 1 to 100, since 1 + 99·49/99 = 50,
    // shown as "50.00".
    const Expected expected[] = {{"mode", "Mode", 1.0f / 3.0f, "2"},
                                 {"on", "On", 1.0f, "On"},
                                 {"mix", "Mix", 49.0f / 99.0f, "50.00"},
                                 {"byps", "Bypass", 0.0f, "Off"}};
    for (int i = 0; i < 4; ++i)
    {
        // Only hosted parameters expose the ID the host sees, so the cast must succeed.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(params[i]);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->getParameterID(), expectedId(expected[i].id)) << expected[i].id;
        EXPECT_EQ(params[i]->getName(100), expected[i].name);
        EXPECT_NEAR(params[i]->getDefaultValue(), expected[i].defaultValue, 1e-6f) << expected[i].id;
        EXPECT_NEAR(params[i]->getValue(), expected[i].defaultValue, 1e-6f) << expected[i].id;
        EXPECT_EQ(params[i]->getCurrentValueAsText(), expected[i].text) << expected[i].id;
    }
    // The fourth parameter must be the one the instance reports as its bypass.
    EXPECT_EQ(instance->getBypassParameter(), params[3]);
    // The four steps of Mode match the values 0 to 3 that the automation test sets.
    EXPECT_EQ(params[0]->getNumSteps(), 4);
}

TEST(ModuleInstance, AcceptsOnlyStereoInAndOut)
{
    auto instance = loadPrepared(44100.0, 512);
    ASSERT_NE(instance, nullptr);
    instance->releaseResources();

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Only stereo in to stereo out is accepted. Mono, mixed and 5.1 layouts are refused.
    for (const auto& c : {Case{Set::stereo(), Set::stereo(), true}, Case{Set::mono(), Set::mono(), false},
                          Case{Set::mono(), Set::stereo(), false}, Case{Set::stereo(), Set::mono(), false},
                          Case{Set::create5point1(), Set::create5point1(), false}})
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(instance->checkBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST(ModuleInstance, LatencyIsTheEnginesAndTailIsATenthOfASecond)
{
    for (double sampleRate : {44100.0, 48000.0})
    {
        auto instance = loadPrepared(sampleRate, 512);
        ASSERT_NE(instance, nullptr);

        // An engine prepared the same way gives the latency the loaded module must report, so the
        // two are compared directly.
        ChorusEngine engine;
        engine.prepare({sampleRate, 512, 2});
        EXPECT_GT(engine.latencySamples, 0);
        EXPECT_EQ(instance->getLatencySamples(), engine.latencySamples) << sampleRate;
        // A tenth of a second is 4410 samples at 44.1 kHz and 4800 at 48 kHz.
        EXPECT_EQ(TestHost::tailSamples(*instance), static_cast<int>(sampleRate / 10)) << sampleRate;
        // Resources are released before the instance is destroyed at the end of each rate's run.
        instance->releaseResources();
    }
}
