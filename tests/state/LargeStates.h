#pragma once

#include "tests/state/StateBlobs.h"

#include <string>

// State documents built to size, for the limits of what a restore takes. Each holds the mix at
// 20 %, so that whether it was restored shows in the parameters.
namespace LargeStates
{
inline std::string repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The root holding the mix and elements nested below it, the deepest at the given depth (the
// root's is 1).
inline std::string nested(int depth)
{
    return StateBlobs::document(R"(<Tavrola><PARAM id="mix" value="20"/>)" + repeated("<a>", depth - 2) + "<a/>"
                                + repeated("</a>", depth - 2) + "</Tavrola>");
}

// One element with count attributes of distinct names, "a0" holding "0" and so on.
inline std::string manyAttributes(int count)
{
    std::string text = "<Tavrola><many";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return StateBlobs::document(text + R"(/><PARAM id="mix" value="20"/></Tavrola>)");
}

// count children of distinct names.
inline std::string manyNames(int count)
{
    std::string text = "<Tavrola>";
    for (int i = 0; i < count; ++i)
        text += "<n" + std::to_string(i) + "/>";
    return StateBlobs::document(text + R"(<PARAM id="mix" value="20"/></Tavrola>)");
}

// The documents that a save writes larger than they came, each as large as a restore takes, or one
// step beyond. Their saves put references in place of raw characters, or add the parameters the
// document leaves out.
// An attribute value of count copies of one character, which a save writes as a reference.
inline std::string valueOf(const std::string& character, int count)
{
    return StateBlobs::document(R"(<Tavrola><PARAM id="mix" value="20"/><t a=")" + repeated(character, count)
                                + R"("/></Tavrola>)");
}

// count empty elements beside the mix, to which a restore adds the mode and the switch.
inline std::string elementsBesideTheMix(int count)
{
    return StateBlobs::document(R"(<Tavrola><PARAM id="mix" value="20"/>)" + repeated("<e/>", count) + "</Tavrola>");
}

// count children of distinct names and no parameter: a restore adds three, and three names.
inline std::string namesWithoutParameters(int count)
{
    std::string text = "<Tavrola>";
    for (int i = 0; i < count; ++i)
        text += "<n" + std::to_string(i) + "/>";
    return StateBlobs::document(text + "</Tavrola>");
}

// The mix's child with count attributes in all and no value, to which a restore adds the value.
inline std::string mixWithoutValue(int count)
{
    std::string text = R"(<Tavrola><PARAM id="mix")";
    for (int i = 1; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return StateBlobs::document(text + "/></Tavrola>");
}
} // namespace LargeStates
