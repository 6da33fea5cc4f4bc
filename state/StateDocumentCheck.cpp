#include "StateDocumentCheck.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

namespace StateDocumentCheck
{
namespace
{
// Whether the text is UTF-8 as RFC 3629 defines it: no stray or missing continuation bytes, no
// overlong forms, no surrogates, nothing beyond U+10FFFF. The parser steps over as many bytes as a
// lead byte announces without looking at them, and elsewhere stops at a byte that does not continue
// the sequence, so on anything else it loses count and reads past the end of the text.
bool isUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const unsigned lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        std::uint32_t codePoint = lead, smallest = 0;
        if (lead >= 0xc2 && lead <= 0xdf)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else if (lead >= 0x80)
        {
            return false;
        }
        if (text.size() - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0u) != 0x80u)
                return false;
            codePoint = codePoint << 6 | (next & 0x3fu);
        }
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// The characters XML allows in a document, raw or by reference. JUCE's writer turns every other
// character of an attribute value into a reference, so a value holding one would be saved in a
// form that no restore takes.
bool isXmlCharacter(std::uint64_t c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

// The characters JUCE's parser takes into an element or attribute name.
bool isNameCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    return c >= 0xa0 && juce::CharacterFunctions::isLetterOrDigit(static_cast<juce::juce_wchar>(c));
}

// The byte count in front of the first '.' of a value that JUCE's base-64 reader decodes, taken as
// its integer reader takes it. The reader allocates that many bytes before it decodes anything.
class Base64Count
{
public:
    void add(char32_t c)
    {
        if (dotSeen)
            return;
        if (c == '.')
        {
            dotSeen = true;
            return;
        }
        if (stage == Stage::leading)
        {
            if (juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(c)))
                return;
            stage = Stage::digits;
            if (c == '-')
            {
                negative = true;
                return;
            }
        }
        if (stage == Stage::digits)
        {
            if (c >= '0' && c <= '9')
            {
                count = std::min<std::uint64_t>(count * 10 + (c - '0'), std::uint64_t{1} << 40);
                return;
            }
            stage = Stage::done;
        }
    }

    // A value without a '.' stays text. A count may not be negative, nor more than the value's
    // own characters could fill.
    bool fits(size_t valueBytes) const { return !dotSeen || (!(negative && count != 0) && count <= valueBytes); }

private:
    enum class Stage
    {
        leading,
        digits,
        done
    };
    Stage stage = Stage::leading;
    bool dotSeen = false, negative = false;
    std::uint64_t count = 0;
};

// Walks the text the way JUCE's XmlDocument reads it, step for step, without building anything,
// and refuses what would make it fault or do more than linear work. Wherever the parser itself
// would stop with an error the walk refuses too, which changes nothing: such text gives no
// document either way.
class DocumentWalk
{
public:
    explicit DocumentWalk(std::string_view textToWalk) : text(textToWalk), lastGreaterThan(text.rfind('>')) {}

    bool run()
    {
        // The declaration is an instruction like any other to the parser, and skipped as one.
        skipSpaceAndMarkup();
        if (!ok)
            return false;
        if (startsWith(pos, "<!DOCTYPE") && !skipDoctype())
            return false;
        // What follows the root element is never read.
        return readElement(1) && ok;
    }

private:
    struct Skipped
    {
        bool outOfData = false;
        bool passedInstruction = false;
    };

    unsigned char byteAt(size_t i) const { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; }

    bool startsWith(size_t i, std::string_view prefix) const
    {
        return i <= text.size() && text.substr(i, prefix.size()) == prefix;
    }

    // The character at i, of a text already known to be UTF-8, and the bytes it takes; 0 at the end.
    char32_t characterAt(size_t i, size_t& length) const
    {
        const unsigned lead = byteAt(i);
        if (lead < 0x80)
        {
            length = lead == 0 ? 0 : 1;
            return lead;
        }
        length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        char32_t c = lead & (0x7fu >> length);
        for (size_t k = 1; k < length; ++k)
            c = c << 6 | (byteAt(i + k) & 0x3fu);
        return c;
    }

    size_t endOfName(size_t i) const
    {
        for (size_t length = 0;; i += length)
        {
            const auto c = characterAt(i, length);
            if (c == 0 || !isNameCharacter(c))
                return i;
        }
    }

    bool refuse()
    {
        ok = false;
        return false;
    }

    // Comments and instructions end where their terminator first appears; one without any would be
    // searched for to the end of the text again at each place the parser next skips markup.
    bool skipPast(size_t from, std::string_view terminator)
    {
        const auto at = text.find(terminator, from);
        if (at == std::string_view::npos)
            return refuse();
        pos = at + terminator.size();
        return true;
    }

    // The parser's skipping of white space, comments and processing instructions, which it does
    // before every element, attribute and piece of content.
    Skipped skipSpaceAndMarkup()
    {
        Skipped skipped;
        for (;;)
        {
            size_t length = 0;
            for (auto c = characterAt(pos, length);
                 c != 0 && juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(c));
                 c = characterAt(pos, length))
                pos += length;

            if (pos >= text.size())
            {
                skipped.outOfData = true;
                return skipped;
            }
            if (startsWith(pos, "<!--"))
            {
                if (!skipPast(pos + 4, "-->"))
                    return {true, skipped.passedInstruction};
                continue;
            }
            if (startsWith(pos, "<?"))
            {
                if (!skipPast(pos + 2, "?>"))
                    return {true, skipped.passedInstruction};
                skipped.passedInstruction = true;
                continue;
            }
            return skipped;
        }
    }

    // The parser counts angle brackets to the DOCTYPE's end; it never interprets what is inside.
    bool skipDoctype()
    {
        pos += 9;
        for (int open = 1; open > 0; ++pos)
        {
            if (pos >= text.size())
                return refuse();
            if (text[pos] == '<')
                ++open;
            else if (text[pos] == '>')
                --open;
        }
        return true;
    }

    // The reference at pos, which starts with '&', as the character it stands for; 0 when it is
    // not one of the five predefined entities or a character reference to a character XML allows,
    // written as XML writes them. The parser steps past the end of the text after an incomplete
    // hexadecimal reference, misreads character references longer than it counts (12 decimal or 8
    // hexadecimal digits), and parses what any other entity stands for as markup of its own.
    char32_t readReference()
    {
        ++pos;
        static constexpr std::pair<std::string_view, char32_t> entities[] = {
            {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
        for (const auto& [name, character] : entities)
        {
            if (startsWith(pos, name))
            {
                pos += name.size();
                return character;
            }
        }
        if (byteAt(pos) != '#')
            return 0;

        const bool hexadecimal = byteAt(pos + 1) == 'x';
        const size_t mostDigits = hexadecimal ? 8 : 12;
        size_t i = pos + (hexadecimal ? 2 : 1), digits = 0;
        std::uint64_t code = 0;
        for (;; ++i, ++digits)
        {
            const auto c = byteAt(i);
            int value = -1;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (hexadecimal && c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (hexadecimal && c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            if (value < 0)
                break;
            if (digits == mostDigits)
                return 0;
            code = code * (hexadecimal ? 16u : 10u) + static_cast<std::uint64_t>(value);
        }
        if (digits == 0 || byteAt(i) != ';' || !isXmlCharacter(code))
            return 0;
        pos = i + 1;
        return static_cast<char32_t>(code);
    }

    // Every element and attribute name becomes an identifier in JUCE's global pool.
    bool addNode(size_t nameStart, size_t nameEnd)
    {
        names.insert(text.substr(nameStart, nameEnd - nameStart));
        return (++nodes <= maxNodes && names.size() <= maxDistinctNames) || refuse();
    }

    // An attribute value between quotes, with pos on the opening one.
    bool readQuotedValue(bool base64)
    {
        const auto quote = byteAt(pos++);
        if (pos >= text.size())
            return true; // the parser steps back onto the opening quote and reads it as the closing one
        const auto start = pos;
        size_t references = 0;
        Base64Count count;
        for (;;)
        {
            if (pos >= text.size())
                return refuse(); // unmatched quotes
            if (byteAt(pos) == quote)
                break;
            char32_t c = 0;
            if (byteAt(pos) == '&')
            {
                c = readReference();
                if (c == 0)
                    return refuse();
                ++references;
            }
            else
            {
                size_t length = 0;
                c = characterAt(pos, length);
                if (!isXmlCharacter(c))
                    return refuse();
                pos += length;
            }
            if (base64)
                count.add(c);
        }
        const auto bytes = pos - start;
        ++pos;
        referenceWork += references * bytes;
        return (referenceWork <= maxReferenceWork && count.fits(bytes)) || refuse();
    }

    // An element, from the white space before its '<'. False where the parser would give no
    // element or stop with an error.
    bool readElement(int depth)
    {
        if (skipSpaceAndMarkup().outOfData || byteAt(pos) != '<')
            return false;
        ++pos;
        auto nameEnd = endOfName(pos);
        if (nameEnd == pos)
        {
            skipSpaceAndMarkup();
            nameEnd = endOfName(pos);
            if (!ok || nameEnd == pos)
                return refuse();
        }
        if (!addNode(pos, nameEnd))
            return false;
        pos = nameEnd;

        size_t attributes = 0;
        for (;;)
        {
            skipSpaceAndMarkup();
            if (!ok)
                return false;
            const auto c = byteAt(pos);
            if (c == '/' && byteAt(pos + 1) == '>')
            {
                pos += 2;
                return true;
            }
            if (c == '>')
            {
                ++pos;
                return readContent(depth);
            }
            size_t length = 0;
            if (!isNameCharacter(characterAt(pos, length)))
                return pos >= text.size() || refuse(); // at the end the parser keeps what it has

            const auto nameStart = pos;
            pos = endOfName(pos);
            const auto name = text.substr(nameStart, pos - nameStart);
            skipSpaceAndMarkup();
            if (!ok || byteAt(pos) != '=')
                return refuse();
            ++pos;
            skipSpaceAndMarkup();
            if (!ok)
                return false;
            if (byteAt(pos) != '"' && byteAt(pos) != '\'')
                return true; // the parser ends the element here and reads on as its parent's content

            attributePairs += attributes++;
            if (attributePairs > maxAttributePairs || !addNode(nameStart, nameStart + name.size()))
                return refuse();
            if (!readQuotedValue(name.substr(0, 7) == "base64:"))
                return false;
        }
    }

    // The content of an element at the given depth, up to and including its end tag.
    bool readContent(int depth)
    {
        for (;;)
        {
            const auto before = pos;
            const auto skipped = skipSpaceAndMarkup();
            if (!ok || skipped.outOfData)
                return refuse(); // unmatched tags

            if (byteAt(pos) == '<')
            {
                if (byteAt(pos + 1) == '/')
                {
                    // Without a '>' the tag ends every open element where it stands, and the
                    // parser searches the rest of the text for the '>' once for each of them.
                    if (lastGreaterThan != std::string_view::npos && lastGreaterThan > pos)
                        pos = text.find('>', pos) + 1;
                    else if ((endTagSearch += text.size() - pos) > maxEndTagSearch)
                        return refuse();
                    return true;
                }
                if (startsWith(pos + 1, "![CDATA["))
                {
                    if (++nodes > maxNodes || !skipPast(pos + 9, "]]>"))
                        return false;
                    continue;
                }
                if (depth >= maxDepth || !readElement(depth + 1))
                    return refuse();
                continue;
            }

            // Text. The parser goes back to where its skipping began and reads text from there, up
            // to the next markup; after a processing instruction that is the instruction itself,
            // so it would stop there again, without moving on, for ever.
            if (skipped.passedInstruction || ++nodes > maxNodes)
                return refuse();
            pos = before;
            for (;;)
            {
                if (byteAt(pos) == '<')
                {
                    if (!startsWith(pos, "<!--"))
                        break;
                    if (!skipPast(pos + 4, "-->"))
                        return false;
                    continue;
                }
                if (pos >= text.size())
                    return refuse();
                if (byteAt(pos) == '&')
                {
                    // A reference in text stands for one character; none stands for markup.
                    if (readReference() == 0)
                        return refuse();
                    continue;
                }
                size_t length = 0;
                characterAt(pos, length);
                pos += length;
            }
        }
    }

    std::string_view text;
    size_t lastGreaterThan; // so that an end tag without one is known as such without a search
    size_t pos = 0;
    bool ok = true;
    std::unordered_set<std::string_view> names;
    size_t nodes = 0, attributePairs = 0, referenceWork = 0, endTagSearch = 0;
};
} // namespace

bool parserCanTake(std::string_view text)
{
    text = text.substr(0, text.find('\0')); // the parser reads up to the first 0 byte
    return isUtf8(text) && DocumentWalk(text).run();
}
} // namespace StateDocumentCheck
