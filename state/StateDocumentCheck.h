#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <string_view>

// What a restored state document must pass before and after JUCE's XML parser reads it. A host may
// hand the plug-in any bytes as a saved state (a damaged project, another plug-in's state, a
// hostile file), and JUCE's parser and trees have faults and costs that such bytes reach: reads
// past the end of the text, an endless loop, a stack overflow, and work that grows with the square
// of the input. None of the documents refused here is one that our own saves write.
namespace StateDocumentCheck
{
// Elements nested deeper than this are refused: JUCE's parser, its trees and its writer each
// recurse once per level, on whatever stack the host restores state on. A state of ours is three
// levels deep.
inline constexpr int maxDepth = 128;

// Elements, attributes and pieces of text in one document: each costs JUCE's parser, its trees and
// its writer about a microsecond, and a few megabytes of small elements would hold the host's
// thread for a second. A state of ours holds a few dozen.
inline constexpr size_t maxNodes = size_t{1} << 17;

// Distinct element and attribute names in one document: each new one enters JUCE's global pool of
// identifiers, whose insertions cost as much as the pool is long.
inline constexpr size_t maxDistinctNames = 16384;

// Pairs of attributes within one element, summed over the document: writing an element's
// attributes looks through the ones already written for each one it adds.
inline constexpr size_t maxAttributePairs = size_t{1} << 24;

// References times the bytes of the attribute value holding them, summed over the document: the
// parser measures and copies the value read so far for every reference it adds to it.
inline constexpr size_t maxReferenceWork = size_t{1} << 32;

// Bytes searched for the '>' of end tags that have none, summed over the document: such a tag
// ends every element still open, and the parser searches the rest of the text again for each.
inline constexpr size_t maxEndTagSearch = size_t{1} << 26;

// Whether JUCE's XML parser may be given this text (as getXmlFromBinary takes it from the blob,
// the bytes up to the first 0 byte or the end), and whether what it makes of it can be saved and
// read back to the same state. Linear in the size of the text.
bool parserCanTake(std::string_view text);

// Whether a node of the tree, or one below it, holds two properties of one name. JUCE keeps both
// when an element names an attribute twice, or names it once plainly and once in base 64, and its
// parts disagree on which one counts.
bool repeatsAProperty(const juce::ValueTree& tree);

// Whether the document a save of this tree writes passes the bounds above when it is restored.
// The save can be larger than the document the tree was read from: JUCE's writer puts a reference
// in place of every character of an attribute value but letters, digits and some punctuation, and
// a restore adds the children and values of the parameters a document leaves out. Linear in the
// size of the tree.
bool saveIsTaken(const juce::ValueTree& tree);
} // namespace StateDocumentCheck
