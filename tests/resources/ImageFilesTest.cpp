// The editor draws everything from the embedded PNGs at fixed coordinates, and
// JUCE's decoder is never asked about odd PNG features, so the files are held
// to one plain format and the pixels that the layout depends on are probed.
// Coordinates here are image pixels; faceplate points are written as 2 * panel
// units because the artwork is made at twice the panel's resolution.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// TAVROLA_RESOURCES_DIR must be defined when this file is compiled.
std::string resourcePath(const std::string& name)
{
    return std::string(TAVROLA_RESOURCES_DIR) + "/" + name;
}

// A missing file leaves the stream failed, so the result is an empty vector; the format test
// reports that as missing or empty.
std::vector<unsigned char> readFile(const std::string& name)
{
    std::ifstream in(resourcePath(name), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// PNG stores chunk lengths, CRCs and image dimensions most significant byte first.
uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

struct Chunk
{
    std::string type;
    std::vector<unsigned char> data;
};

// Walks the chunk list by hand so that stray ancillary chunks (which libpng
// would silently skip) are seen. Stops with an empty list on any damage.
std::vector<Chunk> readChunks(const std::vector<unsigned char>& bytes)
{
    // The eight-byte PNG signature that every file must start with.
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<Chunk> chunks;
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin()))
        return {};
    size_t pos = 8;
    // Each chunk costs 12 bytes beyond its data: 4 for the length, 4 for the type and 4 for the
    // CRC. For example, an empty IEND chunk is exactly 12 bytes.
    while (pos + 12 <= bytes.size())
    {
        const uint32_t length = bigEndian32(&bytes[pos]);
        // A length running past the end of the file means damage, so the whole list is dropped.
        if (pos + 12 + length > bytes.size())
            return {};
        const unsigned char* typeAndData = &bytes[pos + 4];
        const uint32_t crc = bigEndian32(typeAndData + 4 + length);
        // The CRC covers the type and data but not the length field.
        if (crc32(0, typeAndData, 4 + length) != crc)
            return {};
        chunks.push_back({std::string(typeAndData, typeAndData + 4),
                          std::vector<unsigned char>(typeAndData + 4, typeAndData + 4 + length)});
        pos += 12 + length;
    }
    // Bytes left over that are too few to form a chunk count as damage.
    if (pos != bytes.size())
        return {};
    return chunks;
}

struct Rgba
{
    int r, g, b, a;
};

struct Image
{
    int width = 0;
    int height = 0;
    // Four bytes per pixel, row-major.
    std::vector<unsigned char> pixels; // RGBA, rows top to bottom

    // x must be below width and y below height. For example, pixel (2, 1) of a 40-wide image
    // starts at byte (1 * 40 + 2) * 4 = 168.
    Rgba at(int x, int y) const
    {
        const unsigned char* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// Decodes with libpng's simplified API into 8-bit RGBA. On any failure it returns width 0 and no
// pixels, which the callers' width asserts catch before they read any pixel.
Image decode(const std::string& name)
{
    const std::vector<unsigned char> bytes = readFile(name);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Image image;
    if (bytes.empty() || !png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return image;
    // The output format is set before the buffer is sized, so PNG_IMAGE_SIZE counts four bytes per
    // pixel whatever the file holds.
    png.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 asks for tightly packed rows, which is the layout at() assumes.
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
    {
        image.width = int(png.width);
        image.height = int(png.height);
        image.pixels = std::move(pixels);
    }
    png_image_free(&png);
    return image;
}

int luminance(const Rgba& c)
{
    // Weights 0.299, 0.587 and 0.114 scaled by 1000, with an integer result from 0 to 255.
    // windowBlack (8, 10, 10) gives 9402 / 1000 = 9, and bodyGreen gives 160.
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

// Mean over the half-open rectangle x0 <= x < x1, y0 <= y < y1.
double meanLuminance(const Image& image, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += luminance(image.at(x, y));
    return sum / (double(x1 - x0) * double(y1 - y0));
}

// ---------------------------------------------------------------------------
// File format: the same demands on all ten files.

struct ExpectedFile
{
    const char* name;
    uint32_t width;
    uint32_t height;
};

// Every embedded file, with the pixel size the drawing code expects.
const ExpectedFile allFiles[] = {
    {"faceplate.png", 660, 1296},     {"treadle.png", 604, 460},         {"treadle-up.png", 604, 460},
    {"treadle-down.png", 604, 460},   {"knob.png", 40, 48},              {"led-strip.png", 40, 80},
    {"mix-knob.png", 76, 76},         {"preset-letters.png", 90, 240},   {"preset-active.png", 90, 240},
    {"write-armed.png", 112, 60},
};

void PrintTo(const ExpectedFile& file, std::ostream* os)
{
    *os << file.name;
}

class ImageFile : public ::testing::TestWithParam<ExpectedFile>
{
};

TEST_P(ImageFile, IsBareEightBitRgbaPngOfItsSize)
{
    const ExpectedFile file = GetParam();
    const std::vector<unsigned char> bytes = readFile(file.name);
    ASSERT_FALSE(bytes.empty()) << "missing or empty: " << resourcePath(file.name);

    // The hand walk catches chunk types that libpng would skip, so any extra chunk fails the test.
    const std::vector<Chunk> chunks = readChunks(bytes);
    std::vector<std::string> types;
    for (const Chunk& c : chunks)
        types.push_back(c.type);
    ASSERT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}))
        << "bad signature, damaged chunk, or chunks other than one IHDR, IDAT, IEND";

    // IHDR is 13 bytes: width, height, then single bytes for depth, colour type, compression,
    // filter and interlace.
    const std::vector<unsigned char>& ihdr = chunks[0].data;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(bigEndian32(&ihdr[0]), file.width);
    EXPECT_EQ(bigEndian32(&ihdr[4]), file.height);
    EXPECT_EQ(ihdr[8], 8) << "bit depth";
    EXPECT_EQ(ihdr[9], 6) << "colour type (6 = RGBA)";
    EXPECT_EQ(ihdr[10], 0) << "compression method";
    EXPECT_EQ(ihdr[11], 0) << "filter method";
    EXPECT_EQ(ihdr[12], 0) << "interlace method";
    EXPECT_TRUE(chunks[2].data.empty()) << "IEND carries data";

    // The chunk walk never inflates IDAT, so a full decode proves that libpng accepts the pixel
    // data.
    const Image image = decode(file.name);
    EXPECT_EQ(image.width, int(file.width)) << "libpng could not decode the image data";
    EXPECT_EQ(image.height, int(file.height));
}

INSTANTIATE_TEST_SUITE_P(AllEmbedded, ImageFile, ::testing::ValuesIn(allFiles),
                         [](const ::testing::TestParamInfo<ExpectedFile>& info)
                         {
                             // Test names allow only letters, digits and underscores, so
                             // "treadle-up.png" becomes "treadle_up".
                             std::string name = info.param.name;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// ---------------------------------------------------------------------------
// Faceplate: colours at places left plain, and the cells the editor draws into.

struct ColourProbe
{
    const char* what;
    int x, y; // image pixels
    Rgba expected;
};

constexpr Rgba bodyGreen{32, 234, 115, 255};
constexpr Rgba windowBlack{8, 10, 10, 255};
constexpr Rgba clear{0, 0, 0, 0};

// Points are written as panel units times two. The corners use the raw last pixel, 659 and 1295,
// which is width - 1 and height - 1.
const ColourProbe faceplateProbes[] = {
    {"body left of the window", 2 * 7, 2 * 90, bodyGreen},
    {"body between knob and preset strip", 2 * 100, 2 * 345, bodyGreen},
    {"body at the left edge of the treadle", 2 * 8, 2 * 500, bodyGreen},
    {"body at the right edge of the treadle", 2 * 322, 2 * 500, bodyGreen},
    {"body under the treadle's place", 2 * 165, 2 * 520, bodyGreen},
    {"body below the treadle", 2 * 165, 2 * 640, bodyGreen},
    {"window, left of the keys", 2 * 40, 2 * 100, windowBlack},
    {"window, right of the keys", 2 * 290, 2 * 100, windowBlack},
    {"window, beside the lamp", 2 * 60, 2 * 40, windowBlack},
    {"window, between digit boxes", 2 * 121, 2 * 64, windowBlack},
    {"window, near its bottom left", 2 * 30, 2 * 155, windowBlack},
    {"top left corner", 0, 0, clear},
    {"top right corner", 659, 0, clear},
    {"bottom left corner", 0, 1295, clear},
    {"bottom right corner", 659, 1295, clear},
};

TEST(Faceplate, PlainPlacesHaveTheirExactColours)
{
    const Image face = decode("faceplate.png");
    ASSERT_EQ(face.width, 660);
    for (const ColourProbe& p : faceplateProbes)
    {
        const Rgba c = face.at(p.x, p.y);
        // For an expected transparent pixel only alpha is compared, since its colour bytes do not
        // show.
        if (p.expected.a == 0)
        {
            EXPECT_EQ(c.a, 0) << p.what;
            continue;
        }
        EXPECT_EQ(c.r, p.expected.r) << p.what;
        EXPECT_EQ(c.g, p.expected.g) << p.what;
        EXPECT_EQ(c.b, p.expected.b) << p.what;
        EXPECT_EQ(c.a, 255) << p.what;
    }
}

TEST(Faceplate, KeySlotsAreDarkerThanTheWindow)
{
    const Image face = decode("faceplate.png");
    ASSERT_EQ(face.width, 660);
    // Four slot centres 44 panel units apart, each sampled at three heights.
    for (int slotCentre : {99, 143, 187, 231})
        for (int y : {90, 110, 124})
        {
            const Rgba c = face.at(2 * slotCentre, 2 * y);
            // The slots must be darker than the window, whose luminance is 9, and opaque.
            EXPECT_LT(luminance(c), luminance(windowBlack)) << "slot at x " << slotCentre << ", y " << y;
            EXPECT_EQ(c.a, 255);
        }
}

TEST(Faceplate, PresetCellsAreLightAndEmpty)
{
    // The unlit letters are dark grey drawn at 0.4 over these cells: they need
    // a light, unmarked ground to read on.
    const Image face = decode("faceplate.png");
    ASSERT_EQ(face.width, 660);
    for (int cell = 0; cell < 4; ++cell)
    {
        int darkest = 255;
        for (int y = 2 * 358; y < 2 * 384; ++y)
            for (int x = 2 * (72 + 45 * cell + 2); x < 2 * (72 + 45 * cell + 43); ++x)
                darkest = std::min(darkest, luminance(face.at(x, y)));
        // Even the darkest pixel in the cell must be above 150, which rules out marks of any size.
        EXPECT_GT(darkest, 150) << "cell " << cell << " is dark or has marks in it";
    }
}

// ---------------------------------------------------------------------------
// The smaller images.

TEST(ModeKey, TopRowsAreEmptyAndTheCapIsOpaque)
{
    const Image key = decode("knob.png");
    ASSERT_EQ(key.width, 40);
    // The top 16 rows must be fully transparent, and the cap's centre column must be opaque from
    // row 20 down.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(key.at(x, y).a, 0) << "pixel " << x << ", " << y;
    for (int y = 20; y < 48; ++y)
        EXPECT_EQ(key.at(20, y).a, 255) << "cap row " << y;
    // Row 34 must be brighter than row 46 on the same column.
    EXPECT_GT(luminance(key.at(20, 34)), luminance(key.at(20, 46))) << "cap should darken downwards";
}

TEST(StatusLamp, LitFrameIsBrighterRedThanUnlit)
{
    const Image lamp = decode("led-strip.png");
    ASSERT_EQ(lamp.width, 40);
    // The strip is two 40-pixel frames stacked: unlit on top, sampled at y 20, and lit below,
    // sampled at y 60.
    const Rgba unlit = lamp.at(20, 20);
    const Rgba lit = lamp.at(20, 60);
    for (const Rgba& c : {unlit, lit})
    {
        EXPECT_EQ(c.a, 255);
        EXPECT_GT(c.r, c.g);
        EXPECT_GT(c.r, c.b);
    }
    // Both frames are red-dominant, and lit must exceed unlit in red by more than 80.
    EXPECT_GT(lit.r, unlit.r + 80);
    EXPECT_EQ(lamp.at(0, 0).a, 0) << "unlit frame corner";
    EXPECT_EQ(lamp.at(0, 79).a, 0) << "lit frame corner";
}

TEST(MixKnob, PointerIsGreenAndPointsUp)
{
    // The editor turns the image about its centre; a pointer drawn at any
    // other angle would put every knob position off by that much.
    const Image knob = decode("mix-knob.png");
    ASSERT_EQ(knob.width, 76);
    // Opaque, with green above 150 and clearly ahead of red and blue.
    auto isGreen = [](const Rgba& c) { return c.a == 255 && c.g > 150 && c.g > c.r + 80 && c.g > c.b + 40; };
    EXPECT_TRUE(isGreen(knob.at(38, 14)));
    EXPECT_TRUE(isGreen(knob.at(38, 22)));
    // Samples below, left of and right of the centre (38, 38) must not be green, so the only green
    // pointer is the one above.
    for (const auto& other : {std::pair{38, 62}, std::pair{14, 38}, std::pair{62, 38}})
        EXPECT_FALSE(isGreen(knob.at(other.first, other.second))) << other.first << ", " << other.second;
    EXPECT_EQ(knob.at(0, 0).a, 0);
    EXPECT_EQ(knob.at(75, 75).a, 0);
}

struct LetterSheet
{
    const char* name;
    bool opaqueGround;
};

void PrintTo(const LetterSheet& sheet, std::ostream* os)
{
    *os << sheet.name;
}

class PresetLetters : public ::testing::TestWithParam<LetterSheet>
{
};

TEST_P(PresetLetters, EachRowHoldsOneLetterOnItsGround)
{
    const LetterSheet sheet = GetParam();
    const Image image = decode(sheet.name);
    ASSERT_EQ(image.width, 90);
    ASSERT_EQ(image.height, 240);
    for (int row = 0; row < 4; ++row)
    {
        const int top = 60 * row;
        // The sheet has four rows of 60 pixels; each row's four corners, inset by one pixel, show
        // its ground.
        for (const auto& corner : {std::pair{1, top + 1}, std::pair{88, top + 1}, std::pair{1, top + 58},
                                   std::pair{88, top + 58}})
            EXPECT_EQ(image.at(corner.first, corner.second).a, sheet.opaqueGround ? 255 : 0)
                << "row " << row << " ground at " << corner.first << ", " << corner.second;

        int inkPixels = 0;
        for (int y = top; y < top + 60; ++y)
            for (int x = 0; x < 90; ++x)
            {
                const Rgba c = image.at(x, y);
                // The lit sheet must be opaque throughout, with green pixels counted as ink. In
                // the unlit sheet every opaque pixel must be exactly (17, 17, 17).
                if (sheet.opaqueGround)
                {
                    ASSERT_EQ(c.a, 255) << "lit letters need an opaque ground";
                    inkPixels += (c.g > 200 && c.r < 80) ? 1 : 0;
                }
                else if (c.a == 255)
                {
                    ASSERT_EQ(c.r, 17);
                    ASSERT_EQ(c.g, 17);
                    ASSERT_EQ(c.b, 17);
                    ++inkPixels;
                }
            }
        // More than 150 ink pixels per row is taken as a letter being present.
        EXPECT_GT(inkPixels, 150) << "row " << row << " holds no letter";
    }
}

// Names the two cases after which sheet has the opaque ground.
INSTANTIATE_TEST_SUITE_P(LitAndUnlit, PresetLetters,
                         ::testing::Values(LetterSheet{"preset-letters.png", false},
                                           LetterSheet{"preset-active.png", true}),
                         [](const ::testing::TestParamInfo<LetterSheet>& info)
                         { return std::string(info.param.opaqueGround ? "Lit" : "Unlit"); });

TEST(WriteArmed, GreenPromptOnOpaqueGround)
{
    const Image image = decode("write-armed.png");
    ASSERT_EQ(image.width, 112);
    int green = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 112; ++x)
        {
            const Rgba c = image.at(x, y);
            ASSERT_EQ(c.a, 255) << "pixel " << x << ", " << y;
            // Counts strongly green pixels; every pixel must also be opaque.
            green += (c.g > 200 && c.r < 80) ? 1 : 0;
        }
    EXPECT_GT(green, 200);
    // The corner near (2, 2) must be dark, with luminance below 20.
    EXPECT_LT(luminance(image.at(2, 2)), 20);
}

// ---------------------------------------------------------------------------
// Treadle renders: the editor loads raised as "off" and pressed as "on".

struct TreadlePosition
{
    const char* name;
    // The first fully opaque row on column 302, half of the 604-pixel width.
    int padTop; // first fully opaque row at the pad's centre
};

const TreadlePosition treadles[] = {
    {"treadle.png", 0},       // flat
    {"treadle-up.png", 16},   // raised
    {"treadle-down.png", 32}, // pressed
};

TEST(Treadle, PadTopEdgeIsWhereEachPositionPutsIt)
{
    for (const TreadlePosition& t : treadles)
    {
        const Image image = decode(t.name);
        ASSERT_EQ(image.width, 604) << t.name;
        // The flat pad starts at row 0, so only the raised and pressed renders have a row above
        // the pad to check.
        if (t.padTop > 0)
        {
            EXPECT_LT(image.at(302, t.padTop - 1).a, 64) << t.name << ": above the pad";
        }
        EXPECT_EQ(image.at(302, t.padTop).a, 255) << t.name << ": pad top edge";
        EXPECT_EQ(image.at(0, 0).a, 0) << t.name << ": curved corner";

        int softShadow = 0;
        // Scans the bottom 12 rows; more than 1000 of their 7248 pixels must be partly
        // transparent.
        for (int y = 448; y < 460; ++y)
            for (int x = 0; x < 604; ++x)
            {
                const int a = image.at(x, y).a;
                softShadow += (a > 0 && a < 255) ? 1 : 0;
            }
        EXPECT_GT(softShadow, 1000) << t.name << ": no soft shadow under the pad";
    }
}

TEST(Treadle, RaisedHasLighterRimAndPressedIsDarker)
{
    const Image up = decode("treadle-up.png");
    const Image down = decode("treadle-down.png");
    ASSERT_EQ(up.width, 604);
    ASSERT_EQ(down.width, 604);
    // Rows 17 and 33 lie just below each render's pad top, at 16 + 1 and 32 + 1.
    EXPECT_GT(luminance(up.at(302, 17)), luminance(down.at(302, 33))) << "rim along the top edge";
    // A band of the grip ribs and surface, well below the logo in both renders.
    EXPECT_LT(meanLuminance(down, 60, 300, 544, 400), meanLuminance(up, 60, 300, 544, 400) - 5);
}

} // namespace
