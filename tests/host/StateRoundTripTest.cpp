// A host saves one instance of the built module and restores it into another: the state travels
// through JUCE's VST3 client and JUCE's hosting, with the private data the client appends.
#include "tests/host/HostedState.h"
#include "tests/state/LargeStates.h"

#include <gtest/gtest.h>

namespace
{
bool replaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}
} // namespace

TEST(StateRoundTrip, ParametersSlotsAndBlobSurviveASaveAndARestore)
{
    TestHost host;
    auto first = HostedState::loadPrepared(host);
    ASSERT_NE(first, nullptr);
    TestHost::setPlainValue(*first, "Mode", 3.0f);
    TestHost::setPlainValue(*first, "On", 0.0f);
    TestHost::setPlainValue(*first, "Mix", 37.5f);

    // A host has no way to fill slots: they come into the instance the way a project brings them,
    // as a restored blob, with the client's private data left behind it as it was saved.
    const auto initial = StateBlobs::save(*first);
    const auto component = HostedState::componentState(initial);
    const auto blob = HostedState::pluginBlob(component);
    ASSERT_GT(blob.getSize(), 9u);
    auto text = StateBlobs::text(blob);
    const std::string slotOne = R"(<slot index="1" filled="1" mode="0" on="1" mix="12.5"/>)";
    const std::string slotThree = R"(<slot index="3" filled="1" mode="2" on="0" mix="99.0"/>)";
    ASSERT_TRUE(replaceOnce(text, R"(<slot index="1" filled="0"/>)", slotOne)) << text;
    ASSERT_TRUE(replaceOnce(text, R"(<slot index="3" filled="0"/>)", slotThree)) << text;
    auto crafted = StateBlobs::make(text);
    crafted.append(static_cast<const char*>(component.getData()) + blob.getSize(), component.getSize() - blob.getSize());
    ASSERT_GT(component.getSize(), blob.getSize()); // the private data is there
    StateBlobs::restore(*first, HostedState::withComponentState(initial, crafted));

    const auto saved = StateBlobs::save(*first);
    const auto savedBlob = HostedState::pluginBlob(HostedState::componentState(saved));
    const auto savedText = StateBlobs::text(savedBlob);
    EXPECT_NE(savedText.find(slotOne), std::string::npos) << savedText;
    EXPECT_NE(savedText.find(slotThree), std::string::npos) << savedText;
    EXPECT_NE(savedText.find(R"(<PARAM id="mix" value="37.5")"), std::string::npos) << savedText;
    EXPECT_NE(savedText.find(R"(<PARAM id="mode" value="3)"), std::string::npos) << savedText;
    EXPECT_NE(savedText.find(R"(<PARAM id="on" value="0)"), std::string::npos) << savedText;

    auto second = HostedState::loadPrepared(host);
    ASSERT_NE(second, nullptr);
    StateBlobs::restore(*second, saved);
    const auto& firstParameters = first->getParameters();
    const auto& secondParameters = second->getParameters();
    ASSERT_EQ(secondParameters.size(), firstParameters.size());
    for (int i = 0; i < firstParameters.size(); ++i)
        EXPECT_EQ(secondParameters[i]->getValue(), firstParameters[i]->getValue()) << firstParameters[i]->getName(100);
    EXPECT_EQ(TestHost::findParameter(*second, "Mode")->getCurrentValueAsText(), "4");
    EXPECT_EQ(TestHost::findParameter(*second, "Mix")->getCurrentValueAsText(), "37.50");

    const auto again = StateBlobs::save(*second);
    EXPECT_EQ(HostedState::pluginBlob(HostedState::componentState(again)), savedBlob);
    EXPECT_EQ(HostedState::componentState(again), HostedState::componentState(saved));
}

// A project can hand the module any state. Through the host, a document nested deep enough to
// overflow the stack of JUCE's recursive parser, and one whose element has thousands of attributes
// (which once took minutes to check), each restored into an instance with moved parameters: the
// host survives and gets its answer within a bound generous enough for a sanitizer build yet far
// below what work growing with the square of the input would take.
TEST(StateRoundTrip, HostileDocumentsNeitherCrashNorStallTheHost)
{
    struct Case
    {
        const char* name;
        std::string document;
        bool taken;
    };
    const Case cases[] = {{"deep", LargeStates::nested(30000), false}, {"wide", LargeStates::manyAttributes(4000), true}};

    TestHost host;
    auto instance = HostedState::loadPrepared(host);
    ASSERT_NE(instance, nullptr);
    TestHost::setPlainValue(*instance, "Mix", 37.5f);
    for (const auto& c : cases)
    {
        const auto before = StateBlobs::save(*instance);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        StateBlobs::restore(*instance, HostedState::withComponentState(before, StateBlobs::make(c.document)));
        const auto restored = StateBlobs::save(*instance);
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 10000.0) << c.name;

        EXPECT_EQ(restored == before, !c.taken) << c.name;
        EXPECT_EQ(TestHost::findParameter(*instance, "Mix")->getCurrentValueAsText(), c.taken ? "20.00" : "37.50")
            << c.name;
        const auto text = StateBlobs::text(HostedState::pluginBlob(HostedState::componentState(restored)));
        EXPECT_EQ(text.find("a3999=\"3999\"") != std::string::npos, c.taken) << c.name;
    }
}
