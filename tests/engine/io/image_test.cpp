/*
 * Encodes, decodes, crops and resizes small generated pictures and compares the pixels with the
 * source. Pixels are 32-bit values with red in the top byte, then green, blue and alpha. gradient
 * supplies a picture whose colour depends on position, so shifted or swapped pixels show up, and
 * channel picks single components where an exact match cannot be expected. Lossless formats must
 * return identical pixels, while JPEG and resampling get a stated tolerance.
 */
#include "engine/io/image.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstdlib>

namespace {

using engine::Image;

// Red grows from 0 to 255 across and green downwards; blue is 0x40 and alpha full. In a width of
// 17, x = 8 gives 8 * 255 / 16 = 127. Both sides must be at least 2, or the division is by zero.
Image gradient(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set_pixel(x, y,
                            std::uint32_t(x * 255 / (width - 1)) << 24 |
                                std::uint32_t(y * 255 / (height - 1)) << 16 | 0x4000u | 0xFFu);
    return image;
}

// Index 0 is red and 3 is alpha: for 0x12345678, index 1 shifts by 16 and gives 0x34.
int channel(std::uint32_t rgba, int index) {
    return int(rgba >> (24 - 8 * index) & 255);
}

TEST(Image, PngRoundTripsEveryPixelIncludingAlpha) {
    Image image = gradient(17, 9);
    // Alpha is zero here, yet the colour 123456 must survive, so encoder and decoder may not clear
    // or premultiply hidden colours.
    image.set_pixel(3, 4, 0x12345600);
    image.set_pixel(5, 6, 0xABCDEF80);
    const std::string png = image.encode_png();
    EXPECT_EQ(Image::detect_format(png), Image::Format::Png);
    const auto back = Image::decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 17);
    EXPECT_EQ(back->height(), 9);
    EXPECT_EQ(back->pixels(), image.pixels());
    // The inner parentheses keep the preprocessor from splitting the macro argument at the comma
    // in the braces.
    EXPECT_EQ(Image::probe_size(png), (std::pair{17, 9}));
}

TEST(Image, JpegKeepsTheColoursCloselyAndQualityChangesTheSize) {
    const Image image = gradient(64, 48);
    const std::string good = image.encode_jpeg(0.86);
    const std::string poor = image.encode_jpeg(0.2);
    EXPECT_EQ(Image::detect_format(good), Image::Format::Jpeg);
    EXPECT_LT(poor.size(), good.size());
    const auto back = Image::decode(good);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), 64);
    ASSERT_EQ(back->height(), 48);
    int worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(
                    worst, std::abs(channel(back->pixel(x, y), c) - channel(image.pixel(x, y), c)));
    EXPECT_LE(worst, 12);
    // A format without alpha decodes as fully opaque.
    EXPECT_EQ(channel(back->pixel(10, 10), 3), 255);
}

TEST(Image, DecodesWebP) {
    Image image = gradient(8, 5);
    // Partly transparent on purpose, but not alpha zero: libwebp's simple lossless encoder may
    // alter the colour of fully transparent pixels, and the comparison below is exact.
    image.set_pixel(1, 1, 0x10203040);
    std::uint8_t *encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(image.pixels().data(), 8, 5, 8 * 4, &encoded);
    ASSERT_GT(size, 0u);
    const std::string webp(reinterpret_cast<const char *>(encoded), size);
    // The buffer belongs to libwebp and is released with its own function, after the bytes were
    // copied into webp.
    WebPFree(encoded);
    EXPECT_EQ(Image::detect_format(webp), Image::Format::WebP);
    const auto back = Image::decode(webp);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels(), image.pixels());
}

TEST(Image, RendersSvgAtItsSizeAndScale) {
    const std::string svg =
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" "
        "height=\"2\">"
        "<rect width=\"2\" height=\"2\" fill=\"#ff0000\"/>"
        "<rect x=\"2\" width=\"2\" height=\"2\" fill=\"#0000ff\" fill-opacity=\"0.5\"/></svg>";
    EXPECT_EQ(Image::detect_format(svg), Image::Format::Svg);
    const auto image = Image::decode(svg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 4);
    EXPECT_EQ(image->height(), 2);
    EXPECT_EQ(image->pixel(0, 0), 0xFF0000FFu);
    const std::uint32_t blue = image->pixel(3, 1);
    // Blue stays at 255 under half opacity, so the result holds straight alpha; premultiplied
    // colour would be near 128. Alpha is 0.5 * 255 = 127.5, hence the tolerance of 1.
    EXPECT_EQ(channel(blue, 2), 255);
    EXPECT_NEAR(channel(blue, 3), 128, 1);
    // The third argument scales the drawing: a width of 4 becomes 8.
    const auto doubled = Image::decode(svg, {}, 2.0);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->width(), 8);

    // Without width and height the size comes from the viewBox, here 24 by 12.
    const std::string viewbox_only =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 12\"><rect width=\"24\" "
        "height=\"12\" fill=\"#00ff00\"/></svg>";
    const auto icon = Image::decode(viewbox_only);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 24);
    EXPECT_EQ(icon->pixel(5, 5), 0x00FF00FFu);
}

TEST(Image, RefusesDamagedUnknownAndOversizedData) {
    const std::string png = gradient(10, 10).encode_png();
    // Either side alone can exceed its limit, and a size equal to the limit is accepted.
    EXPECT_FALSE(Image::decode(png, {.max_width = 9, .max_height = 100}));
    EXPECT_FALSE(Image::decode(png, {.max_width = 100, .max_height = 9}));
    EXPECT_TRUE(Image::decode(png, {.max_width = 10, .max_height = 10}));
    // A PNG's signature and header chunk take 33 bytes, so 40 bytes still state a size but lack
    // the picture data.
    EXPECT_FALSE(Image::decode(png.substr(0, 40)));
    EXPECT_FALSE(Image::decode("GIF89a...."));
    EXPECT_FALSE(Image::decode(""));
    EXPECT_FALSE(Image::decode("<svg this is not xml"));
    const std::string huge_svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50000\" height=\"50000\"/>";
    // No limits are passed, so the default ones must stop a picture that would need 50000 * 50000
    // * 4 bytes, about 10 GB.
    EXPECT_FALSE(Image::decode(huge_svg));
}

TEST(Image, CropTakesTheRectangleClippedToThePicture) {
    const Image image = gradient(10, 8);
    const Image part = image.cropped(2, 3, 4, 2);
    ASSERT_EQ(part.width(), 4);
    ASSERT_EQ(part.height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(part.pixel(x, y), image.pixel(x + 2, y + 3));
    // Columns 7 to 16 are cut to 7 to 9 and rows -2 to 1 to 0 and 1, leaving 3 by 2. The result's
    // origin is then pixel (7, 0) of the source, not the requested corner.
    const Image edge = image.cropped(7, -2, 10, 4);
    EXPECT_EQ(edge.width(), 3);
    EXPECT_EQ(edge.height(), 2);
    EXPECT_EQ(edge.pixel(0, 0), image.pixel(7, 0));
    EXPECT_TRUE(image.cropped(20, 20, 5, 5).empty());
}

TEST(Image, ResizeKeepsAPlainColourExactlyBothWays) {
    const Image plain(13, 7, 0x336699FFu);
    // Covers shrinking, enlarging, a single pixel, and one axis kept while the other grows. An
    // exact match requires the filter weights to add up to one even at the borders.
    for (auto [w, h] : {std::pair{4, 3}, std::pair{40, 21}, std::pair{1, 1}, std::pair{13, 20}}) {
        const Image out = plain.resized(w, h);
        ASSERT_EQ(out.width(), w);
        ASSERT_EQ(out.height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(out.pixel(x, y), 0x336699FFu) << w << "x" << h;
    }
}

TEST(Image, ShrinkingAFineCheckerboardAveragesInsteadOfAliasing) {
    Image checker(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.set_pixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0x000000FFu);
    // Each output pixel covers 4 by 4 source pixels, half of them white, so the mean is 127.5.
    // Picking every fourth pixel would hit one colour throughout and give plain black or white.
    const Image out = checker.resized(16, 16);
    // The two outermost rows and columns are skipped, as the filter has fewer neighbours there.
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            EXPECT_NEAR(channel(out.pixel(x, y), 0), 128, 3) << x << "," << y;
}

TEST(Image, TransparentPixelsDoNotBleedTheirColour) {
    Image image(8, 8, 0x00FF0000u);  // fully transparent green
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) image.set_pixel(x, y, 0xFF0000FFu);
    // Both sizes create pixels that mix red with transparent green. Averaging without weighting by
    // alpha would let the green show at the seam.
    for (const Image &out : {image.resized(3, 3), image.resized(20, 20)}) {
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const std::uint32_t p = out.pixel(x, y);
                // Nearly transparent pixels are exempt, since their colour hardly shows and
                // rounding weighs heavily in it.
                if (channel(p, 3) > 8) {
                    EXPECT_LE(channel(p, 1), 2) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
