// JUCE's VST3 client appends private data of its own behind the plug-in's blob, for the bypass
// it adds to a plug-in without one: eight zero bytes, a value tree holding the bypass, the tree's
// size as a little-endian 64-bit number and the 15 bytes "JUCEPrivateData". A host hands it back
// as saved, or damaged; the client must read no further than the bytes it is given.
#include "tests/host/HostedState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr char identifier[] = "JUCEPrivateData";
constexpr size_t identifierSize = sizeof(identifier) - 1;

// Far above a restore's few milliseconds, even under the sanitizers, and far below the minutes
// that a count read without a bound takes.
constexpr double stallMs = 5000.0;

void appendInt64(juce::MemoryBlock& block, juce::uint64 value)
{
    for (int i = 0; i < 8; ++i)
    {
        const auto byte = static_cast<char>((value >> (8 * i)) & 0xffu);
        block.append(&byte, 1);
    }
}

juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (const auto value : values)
    {
        const auto byte = static_cast<char>(value);
        block.append(&byte, 1);
    }
    return block;
}

juce::MemoryBlock operator+(juce::MemoryBlock left, const juce::MemoryBlock& right)
{
    left.append(right.getData(), right.getSize());
    return left;
}

// A string as the tree stores it: its UTF-8 bytes and a 0.
juce::MemoryBlock text(const char* s)
{
    return juce::MemoryBlock(s, std::strlen(s) + 1);
}

// Counts are compressed: a byte giving the number of bytes that follow (its top bit the sign),
// then the bytes, least significant first.
juce::MemoryBlock one()
{
    return bytes({1, 1});
}

juce::MemoryBlock none()
{
    return bytes({0});
}

juce::MemoryBlock mostPositive()
{
    return bytes({4, 0xff, 0xff, 0xff, 0x7f});
}

// A property's value: its byte count, a marker (2 true, 3 false, 7 array, 8 binary), its bytes.
juce::MemoryBlock boolValue(bool value)
{
    return one() + bytes({value ? 2 : 3});
}

// The tree JUCE writes: its type, one property "Bypass" holding a bool, no children.
juce::MemoryBlock privateTree(bool bypass)
{
    return text(identifier) + one() + text("Bypass") + boolValue(bypass) + none();
}

juce::MemoryBlock trailer(const juce::MemoryBlock& tree)
{
    juce::MemoryBlock result;
    appendInt64(result, 0);
    result.append(tree.getData(), tree.getSize());
    appendInt64(result, tree.getSize());
    result.append(identifier, identifierSize);
    return result;
}

// Bytes as hex, so that a failure shows where two states differ.
std::string hex(const juce::MemoryBlock& block)
{
    return juce::String::toHexString(block.getData(), static_cast<int>(block.getSize())).toStdString();
}

bool bypassed(juce::AudioPluginInstance& instance)
{
    return instance.getBypassParameter()->getValue() >= 0.5f;
}

void moveAway(juce::AudioPluginInstance& instance, bool bypass)
{
    TestHost::setPlainValue(instance, "Mix", 80.0f);
    TestHost::setPlainValue(instance, "Bypass", bypass ? 1.0f : 0.0f);
}

struct Timed
{
    juce::MemoryBlock hostState;
    double ms;
};

// Restores a component state in place of the one in hostState and saves again.
Timed restoreAndSave(juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState,
                     const juce::MemoryBlock& component)
{
    const auto damaged = HostedState::withComponentState(hostState, component);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    StateBlobs::restore(instance, damaged);
    const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
    return {StateBlobs::save(instance), ms};
}
} // namespace

// Saves are what JUCE's client has always written, so that projects saved before open the same.
TEST(PrivateData, SaveIsTheBlobThenJucesTrailer)
{
    TestHost host;
    auto instance = HostedState::loadPrepared(host);
    ASSERT_NE(instance, nullptr);
    TestHost::setPlainValue(*instance, "Mix", 37.5f);
    for (const bool bypass : {false, true})
    {
        TestHost::setPlainValue(*instance, "Bypass", bypass ? 1.0f : 0.0f);
        const auto component = HostedState::componentState(StateBlobs::save(*instance));
        const auto blob = HostedState::pluginBlob(component);
        ASSERT_GT(blob.getSize(), 9u);
        EXPECT_NE(StateBlobs::text(blob).find(R"(<PARAM id="mix" value="37.5")"), std::string::npos);
        EXPECT_EQ(hex(component), hex(blob + trailer(privateTree(bypass)))) << "bypass " << bypass;
    }
}

// Trailers that once crashed the host, held it for minutes or had it reserve gigabytes, and bytes
// that are no trailer at all. The host gets the blob's settings back within a moment; the bypass
// keeps the value it had, since no trailer there can be read as JUCE wrote it.
TEST(PrivateData, DamagedTrailersGiveTheBlobAndLeaveTheBypass)
{
    TestHost host;
    auto instance = HostedState::loadPrepared(host);
    ASSERT_NE(instance, nullptr);
    TestHost::setPlainValue(*instance, "Mix", 37.5f);
    TestHost::setPlainValue(*instance, "Bypass", 0.0f);
    const auto saved = StateBlobs::save(*instance);
    const auto component = HostedState::componentState(saved);
    const auto blob = HostedState::pluginBlob(component);
    ASSERT_EQ(hex(component), hex(blob + trailer(privateTree(false))));

    struct Case
    {
        std::string name;
        juce::MemoryBlock component;
    };
    std::vector<Case> cases;

    // The tree's size with a bit flipped in one of its upper six bytes points far outside the data.
    const auto sizeAt = component.getSize() - identifierSize - 8;
    for (size_t byte = 2; byte < 8; ++byte)
        for (int bit = 0; bit < 8; ++bit)
        {
            auto flipped = component;
            flipped[sizeAt + byte] ^= static_cast<char>(1 << bit);
            cases.push_back({"size byte " + std::to_string(byte) + " bit " + std::to_string(bit), flipped});
        }

    // Counts that JUCE's reader takes at their word.
    const auto bypassName = text("Bypass");
    const auto header = text(identifier) + one() + bypassName;
    cases.push_back({"2^31-1 properties", blob + trailer(text(identifier) + mostPositive() + bypassName +
                                                         boolValue(false) + none())});
    cases.push_back({"2^31-1 children", blob + trailer(header + boolValue(false) + mostPositive())});
    cases.push_back(
        {"an array of 2^31-1 values", blob + trailer(header + bytes({1, 6, 7}) + mostPositive() + none())});
    cases.push_back(
        {"a binary value of 2^31-2 bytes", blob + trailer(header + mostPositive() + bytes({8, 0}) + none())});
    // The lowest int, which a reader that negates it overflows on.
    cases.push_back({"a property count of -2^31",
                     blob + trailer(text(identifier) + bytes({0x84, 0, 0, 0, 0x80}) + none())});

    // The identifier's last byte begins a four-byte UTF-8 sequence, which a UTF-8 decoder would
    // complete from beyond the data.
    auto leadByte = component;
    leadByte[leadByte.getSize() - 1] = static_cast<char>(0xf0);
    cases.push_back({"identifier ending in a lead byte", leadByte});

    for (const auto& c : cases)
    {
        moveAway(*instance, true);
        const auto restored = restoreAndSave(*instance, saved, c.component);
        EXPECT_LT(restored.ms, stallMs) << c.name;
        EXPECT_TRUE(bypassed(*instance)) << c.name;
        EXPECT_EQ(hex(HostedState::componentState(restored.hostState)),
                  hex(blob + trailer(privateTree(true))))
            << c.name;
    }
}

// Every single-bit flip and every truncation of a saved component state, the blob and JUCE's
// trailer alike. Whatever the host hands back, it gets an answer within a moment, and the state is
// either the one it had or one that a save and a restore carry unchanged into another instance.
TEST(PrivateData, EveryFlipAndTruncationLeavesAStateThatRoundTrips)
{
    TestHost host;
    auto instance = HostedState::loadPrepared(host);
    auto other = HostedState::loadPrepared(host);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(other, nullptr);
    TestHost::setPlainValue(*instance, "Mode", 3.0f);
    TestHost::setPlainValue(*instance, "Mix", 37.5f);
    TestHost::setPlainValue(*instance, "Bypass", 1.0f);
    const auto known = StateBlobs::save(*instance);
    const auto component = HostedState::componentState(known);
    ASSERT_EQ(hex(component), hex(HostedState::pluginBlob(component) + trailer(privateTree(true))));

    std::vector<std::string> failures;
    double slowest = 0.0;
    const auto check = [&](const std::string& name, const juce::MemoryBlock& damaged)
    {
        const auto restored = restoreAndSave(*instance, known, damaged);
        slowest = std::max(slowest, restored.ms);
        if (restored.ms >= stallMs)
            failures.push_back(name + ": took " + std::to_string(restored.ms) + " ms");
        const auto taken = HostedState::componentState(restored.hostState);
        if (taken == component)
            return;

        StateBlobs::restore(*other, restored.hostState);
        if (HostedState::componentState(StateBlobs::save(*other)) != taken)
            failures.push_back(name + ": the state it left does not round-trip");
        StateBlobs::restore(*instance, known);
        if (HostedState::componentState(StateBlobs::save(*instance)) != component)
            failures.push_back(name + ": the state from before does not come back");
    };

    for (size_t byte = 0; byte < component.getSize(); ++byte)
        for (int bit = 0; bit < 8; ++bit)
        {
            auto flipped = component;
            flipped[byte] ^= static_cast<char>(1 << bit);
            check("byte " + std::to_string(byte) + " bit " + std::to_string(bit), flipped);
        }
    for (size_t size = 0; size < component.getSize(); ++size)
        check("first " + std::to_string(size) + " bytes", juce::MemoryBlock(component.getData(), size));

    std::string report;
    for (size_t i = 0; i < std::min<size_t>(failures.size(), 20); ++i)
        report += failures[i] + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << 9 * component.getSize() << " cases:\n"
                                  << report;
    RecordProperty("slowest_restore_ms", std::to_string(slowest));
}
