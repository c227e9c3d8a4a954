/*
 * Checks JPEG encoding and decoding in memory and through files, then the pictures shipped with
 * the program. A gradient serves the round trip, and a small encoder written directly on libjpeg
 * supplies colour spaces for the decoder to convert. Decoded pictures are top-down RGB with three
 * bytes a pixel; refused data must leave an empty picture and an error text. The damaged samples
 * are mostly cut or patched from one good stream, so that stream has to be encoded first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "TempDir.h"
#include "platform/jpeg/Jpeg.h"

namespace kivo {
namespace {

// Red rises from left to right, green from top to bottom, and blue stays at 128. Both sides must
// be at least 2, as w - 1 and h - 1 are divisors. With w = 37, column 18 gets 18 * 255 / 36 = 127.
RGB_IMAGE Gradient(int w, int h) {
    RGB_IMAGE img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            img.rgb.push_back(static_cast<uint8_t>(x * 255 / (w - 1)));
            img.rgb.push_back(static_cast<uint8_t>(y * 255 / (h - 1)));
            img.rgb.push_back(static_cast<uint8_t>(128));
        }
    return img;
}

// Reads b at the indices of a and divides by a's size, so the caller must first make sure that the
// sizes match and are not zero.
double MeanError(const RGB_IMAGE& a, const RGB_IMAGE& b) {
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

// A uniform picture in a colour space our encoder does not write.
std::vector<uint8_t> EncodeUniform(J_COLOR_SPACE space, const std::vector<uint8_t>& pixel, bool adobeMarker) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error handler has to be in place before jpeg_create_compress, which already reports
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and hands it over, which is why it is released with std::free
    // after the copy.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = 16;
    c.image_height = 16;
    c.input_components = static_cast<int>(pixel.size());
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    // jpeg_set_defaults chooses this flag from the colour space, so setting it earlier would be
    // overwritten. For CMYK the marker is what tells a decoder to expect inverted inks.
    c.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    for (int x = 0; x < 16; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
    // libjpeg advances next_scanline itself; the same row is sent 16 times.
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // buf and size are final only after jpeg_finish_compress has flushed the last bytes.
    std::vector<uint8_t> out(buf, buf + size);
    std::free(buf);
    return out;
}

TEST(Jpeg, EncodeDecodeRoundTrip) {
    test::TempDir dir;
    const RGB_IMAGE img = Gradient(37, 23);  // not a multiple of the 8 x 8 blocks
    std::string error;
    ASSERT_TRUE(EncodeJpegFile(dir.file("g.jpg"), img, 95, &error)) << error;
    EXPECT_FALSE(dir.exists("g.jpg.tmp"));
    RGB_IMAGE back;
    ASSERT_TRUE(DecodeJpegFile(dir.file("g.jpg"), back, &error)) << error;
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 23);
    ASSERT_EQ(back.rgb.size(), img.rgb.size());
    // JPEG loses detail, so the mean difference per sample is bounded instead of asking for equal
    // bytes.
    EXPECT_LT(MeanError(img, back), 2.0);
    // Rows are top-down: the first row is dark in green, the last bright.
    EXPECT_LT(back.rgb[1], 20);
    // The last pixel ends the data as red, green, blue, so its green lies at size - 2.
    EXPECT_GT(back.rgb[back.rgb.size() - 2], 235);

    RGB_IMAGE bad;
    bad.width = 4;
    bad.height = 4;
    // A 4 x 4 picture needs 4 * 4 * 3 = 48 bytes; with 47 it must be refused before a file
    // appears.
    bad.rgb.resize(47);
    EXPECT_FALSE(EncodeJpegFile(dir.file("bad.jpg"), bad, 90, &error));
    EXPECT_FALSE(dir.exists("bad.jpg"));
}

TEST(Jpeg, GrayAndCmykComeOutAsRgb) {
    // The stored values are ink amounts for CMYK. In the Adobe form 255 means no ink, so {255, 0,
    // 0, 255} is full magenta and yellow: red. In the plain form black 128 leaves 255 - 128 = 127
    // in each channel.
    struct CASE {
        const char* what;
        J_COLOR_SPACE space;
        std::vector<uint8_t> stored;
        bool adobe;
        int r, g, b;
    } cases[] = {
        {"gray", JCS_GRAYSCALE, {200}, false, 200, 200, 200},
        {"Adobe CMYK (inverted) red", JCS_CMYK, {255, 0, 0, 255}, true, 255, 0, 0},
        {"plain CMYK red", JCS_CMYK, {0, 255, 255, 0}, false, 255, 0, 0},
        {"plain CMYK half black", JCS_CMYK, {0, 0, 0, 128}, false, 127, 127, 127},
    };
    for (const CASE& c : cases) {
        const std::vector<uint8_t> bytes = EncodeUniform(c.space, c.stored, c.adobe);
        RGB_IMAGE img;
        std::string error;
        ASSERT_TRUE(DecodeJpegMemory(bytes.data(), bytes.size(), img, &error)) << c.what << ": " << error;
        ASSERT_EQ(img.rgb.size(), 16u * 16u * 3u) << c.what;
        // Pixel (8, 8) of a 16 wide picture starts at (8 * 16 + 8) * 3 = 408.
        const size_t mid = (8 * 16 + 8) * 3;
        EXPECT_NEAR(img.rgb[mid], c.r, 3) << c.what;
        EXPECT_NEAR(img.rgb[mid + 1], c.g, 3) << c.what;
        EXPECT_NEAR(img.rgb[mid + 2], c.b, 3) << c.what;
    }
}

TEST(Jpeg, DamagedDataIsRefused) {
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(EncodeJpegMemory(Gradient(64, 48), 90, good, &error)) << error;
    std::vector<uint8_t> garbage(4000);
    // A fixed seed gives the same garbage in each run.
    std::mt19937 rng(7);
    for (auto& b : garbage) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> noSize = good;
    // The bound keeps i + 8 inside the data. After the two marker bytes come a two-byte length and
    // one byte of precision, so height starts at i + 5 and width at i + 7.
    for (size_t i = 0; i + 8 < noSize.size(); ++i)
        if (noSize[i] == 0xFF && noSize[i + 1] == 0xC0) {  // SOF0: zero height and width
            noSize[i + 5] = noSize[i + 6] = noSize[i + 7] = noSize[i + 8] = 0;
            break;
        }
    // Cutting the last two bytes removes just the end marker: a stream with all its picture data
    // is still refused.
    struct CASE {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"two bytes", {0xFF, 0xD8}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 200)},
        {"half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"no end marker", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"garbage", garbage},
        {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}},
        {"zero size", noSize},
    };
    for (const CASE& c : cases) {
        RGB_IMAGE img;
        img.width = 5;  // left empty on failure
        error.clear();
        EXPECT_FALSE(DecodeJpegMemory(c.bytes.data(), c.bytes.size(), img, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(img.width, 0) << c.what;
        EXPECT_TRUE(img.rgb.empty()) << c.what;
    }

    test::TempDir dir;
    dir.write("cut.jpg", std::string(good.begin(), good.begin() + good.size() / 3));
    RGB_IMAGE img;
    EXPECT_FALSE(DecodeJpegFile(dir.file("cut.jpg"), img, &error));
    // rfind with position 0 tests the start of the text: the path must come first, then the cause.
    EXPECT_EQ(error.rfind(dir.file("cut.jpg") + ": Bad JPEG data: ", 0), 0u) << error;
    EXPECT_FALSE(DecodeJpegFile(dir.file("absent.jpg"), img, &error));
    EXPECT_NE(error.find("absent.jpg"), std::string::npos);
}

// The pictures that ship in data/icons.
TEST(Jpeg, ShippedPictures) {
    struct CASE {
        const char* name;
        int width, height;
    } cases[] = {{"Welcome.jpg", 600, 418},
                 {"About.jpg", 160, 300},
                 {"MSG.jpg", 286, 300},
                 {"Positive-AB.jpg", 240, 110},
                 {"Positive-PoNaRotaion.JPG", 240, 110},
                 {"Positive-Pulse+Sym.JPG", 240, 110},
                 {"Nagative-AB.JPG", 240, 110},
                 {"Nagative-PoNaRotaion.JPG", 240, 110},
                 {"Nagative-Pulse+Sym.JPG", 240, 110}};
    for (const CASE& c : cases) {
        RGB_IMAGE img;
        std::string error;
        ASSERT_TRUE(DecodeJpegFile(std::string(KIVO_ICONS_DIR "/") + c.name, img, &error)) << error;
        EXPECT_EQ(img.width, c.width) << c.name;
        EXPECT_EQ(img.height, c.height) << c.name;
    }
    for (bool on : {true, false}) {
        std::FILE* f = std::fopen(on ? KIVO_ICONS_DIR "/ON.bmp" : KIVO_ICONS_DIR "/OFF.bmp", "rb");
        ASSERT_NE(f, nullptr);
        // The buffer is larger than the expected 54 + 1728 = 1782 bytes, so a longer file shows up
        // as a wrong size. Rows of 24 * 3 = 72 bytes need no padding.
        std::vector<uint8_t> bmp(4096);
        bmp.resize(std::fread(bmp.data(), 1, bmp.size(), f));
        std::fclose(f);
        ASSERT_EQ(bmp.size(), 54u + 24 * 24 * 3);
        auto u32 = [&](size_t at) { return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24; };
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(u32(18), 24);                         // width
        EXPECT_EQ(u32(22), 24);                         // height
        EXPECT_EQ(bmp[28], 24);                         // bits per pixel
        // Row 12, column 12 starts at 54 + 900 = 954.
        const size_t centre = 54 + (12 * 24 + 12) * 3;  // B, G, R
        const int b = bmp[centre], g = bmp[centre + 1], r = bmp[centre + 2];
        if (on) {
            EXPECT_GT(g, r + 60);
            EXPECT_GT(g, b + 60);
        } else {
            EXPECT_LT(std::abs(r - g) + std::abs(g - b), 6);
        }
        EXPECT_EQ(bmp[54], 240);  // a corner shows the window colour
    }
}

}  // namespace
}  // namespace kivo
