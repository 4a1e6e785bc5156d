/*
 * Feeds JpegMarkerWalker hand-built marker sequences and encoder-made files, then checks the size
 * limits of VelmoraLevelPackage::jpeg_fits(). The helpers bytes() and frame() build single
 * segments, which the tables join into whole, damaged or misordered images. One table covers
 * finding a usable frame header, another covers reaching the end marker, and every row carries a
 * text that names it when it fails.
 */
#include "game/level/jpeg_marker_walker.h"

#include <gtest/gtest.h>

#include "game/level/velmora_level_package.h"
#include "level_fixture_levels.h"

namespace velmora {
namespace {

// Takes ints because values such as 0xFF would be a narrowing error in a braced list of signed
// chars. The string keeps zero bytes, which the segments need.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// A frame header segment of `marker` for width x height, with `length` as stated.
std::string frame(int marker, int width, int height, int length = 11) {
    // Sizes are stored high byte first, and height comes before width: 640 x 360 is written as 01
    // 68 02 80.
    std::string out = bytes({0xFF, marker, length >> 8, length & 0xFF, 8, height >> 8,
                             height & 0xFF, width >> 8, width & 0xFF, 1});
    // The stated length counts its own two bytes but not the two of the marker, so 11 gives a
    // segment of 13 bytes, three of them padding. A length of 7 cuts the ten bytes above to nine.
    out.resize(2 + static_cast<std::size_t>(length), '\x11');
    return out;
}

const std::string SOI = bytes({0xFF, 0xD8});
// The length 4 covers its own two bytes and two of payload, so the next marker starts right after
// them.
const std::string APP0 = bytes({0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46});
const std::string SOS = bytes({0xFF, 0xDA, 0x00, 0x03, 0x01});
const std::string EOI = bytes({0xFF, 0xD9});

TEST(JpegMarkerWalker, FindsTheFirstSequentialOrProgressiveFrame) {
    struct Case {
        const char *what;
        std::string data;
        int marker, width, height;  // marker 0: no frame found
    };
    // In the fill case, substr(1) drops the frame's own FF, leaving FF FF FF C0. A skipped
    // arithmetic frame does not end the search, but a scan or the end of the image does, even when
    // a baseline frame follows.
    const std::vector<Case> cases = {
        {"baseline", SOI + APP0 + frame(0xC0, 640, 360) + SOS, 0xC0, 640, 360},
        {"extended", SOI + frame(0xC1, 100, 50), 0xC1, 100, 50},
        {"progressive", SOI + frame(0xC2, 1920, 1080), 0xC2, 1920, 1080},
        {"fill bytes before a marker",
         SOI + bytes({0xFF, 0xFF, 0xFF}) + frame(0xC0, 8, 8).substr(1), 0xC0, 8, 8},
        {"restart and TEM markers stand alone",
         SOI + bytes({0xFF, 0xD3, 0xFF, 0x01}) + frame(0xC0, 8, 8), 0xC0, 8, 8},
        {"arithmetic frames are passed over", SOI + frame(0xC9, 64, 64) + SOS, 0, 0, 0},
        {"lossless frames are passed over", SOI + frame(0xC3, 64, 64) + EOI, 0, 0, 0},
        {"arithmetic first, baseline later", SOI + frame(0xC9, 64, 64) + frame(0xC0, 32, 16), 0xC0,
         32, 16},
        {"scan before any frame", SOI + SOS + frame(0xC0, 8, 8), 0, 0, 0},
        {"end of image before any frame", SOI + EOI + frame(0xC0, 8, 8), 0, 0, 0},
        {"no start of image", frame(0xC0, 8, 8), 0, 0, 0},
        {"only the start of image", SOI, 0, 0, 0},
        {"empty", "", 0, 0, 0},
        {"a segment that is not a marker", SOI + bytes({0x12, 0x34}) + frame(0xC0, 8, 8), 0, 0, 0},
        {"a length below two", SOI + bytes({0xFF, 0xE1, 0x00, 0x01}) + frame(0xC0, 8, 8), 0, 0, 0},
        {"a segment longer than the data", SOI + bytes({0xFF, 0xE1, 0x40, 0x00, 1, 2}), 0, 0, 0},
        {"a frame header shorter than eight", SOI + frame(0xC0, 8, 8, 7), 0, 0, 0},
        {"a frame cut inside its length", SOI + bytes({0xFF, 0xC0, 0x00}), 0, 0, 0},
        {"a frame cut inside its body", SOI + frame(0xC0, 8, 8).substr(0, 7), 0, 0, 0},
        {"a stuffed zero outside a scan", SOI + bytes({0xFF, 0x00}) + frame(0xC0, 8, 8), 0, 0, 0},
    };
    for (const Case &c : cases) {
        auto found = JpegMarkerWalker::sequential_frame(c.data);
        if (c.marker == 0) {
            EXPECT_FALSE(found.has_value()) << c.what;
            // An empty result has nothing to compare, and the checks below would dereference it.
            continue;
        }
        ASSERT_TRUE(found.has_value()) << c.what;
        EXPECT_EQ(found->marker, c.marker) << c.what;
        EXPECT_EQ(found->width, c.width) << c.what;
        EXPECT_EQ(found->height, c.height) << c.what;
    }
}

TEST(JpegMarkerWalker, ACompleteFileReachesItsEndMarkerThroughEveryScan) {
    // Holds the two FF pairs that may occur inside scan data, the stuffed zero FF 00 and the
    // restart marker FF D0; neither may end the scan.
    const std::string scan_data = bytes({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56});
    struct Case {
        const char *what;
        std::string data;
        bool complete;
    };
    // A complete file needs a frame, at least one scan and the end marker. An arithmetic frame
    // spoils it even beside a baseline one, although sequential_frame() would still find the
    // latter.
    const std::vector<Case> cases = {
        {"one scan", SOI + frame(0xC0, 8, 8) + SOS + scan_data + EOI, true},
        {"two scans", SOI + frame(0xC2, 8, 8) + SOS + scan_data + SOS + scan_data + EOI, true},
        {"fill before the end", SOI + frame(0xC0, 8, 8) + SOS + scan_data + bytes({0xFF}) + EOI,
         true},
        {"cut inside the scan", SOI + frame(0xC0, 8, 8) + SOS + scan_data, false},
        {"cut after a lone FF", SOI + frame(0xC0, 8, 8) + SOS + bytes({0x12, 0xFF}), false},
        {"no scan at all", SOI + frame(0xC0, 8, 8) + EOI, false},
        {"an arithmetic frame beside the baseline one",
         SOI + frame(0xC0, 8, 8) + frame(0xC9, 8, 8) + SOS + scan_data + EOI, false},
        {"a second start of image", SOI + frame(0xC0, 8, 8) + SOI + SOS + scan_data + EOI, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JpegMarkerWalker::is_complete(c.data), c.complete) << c.what;
}

TEST(JpegMarkerWalker, RealFilesFromStandardEncoders) {
    struct Case {
        const char *file;
        bool frame, complete;
    };
    // The truncated file tells the two checks apart: its frame header is still there, but the end
    // marker is never reached.
    for (const Case &c : std::initializer_list<Case>{{"baseline_960x540.jpg", true, true},
                                                     {"progressive_960x540.jpg", true, true},
                                                     {"arithmetic_960x540.jpg", false, false},
                                                     {"truncated_960x540.jpg", true, false},
                                                     {"png_960x540.png", false, false}}) {
        const std::string data = test::fixture_text(std::string("covers/") + c.file);
        // Without this, a fixture that failed to load would pass the rows that expect false.
        ASSERT_FALSE(data.empty()) << c.file;
        EXPECT_EQ(JpegMarkerWalker::sequential_frame(data).has_value(), c.frame) << c.file;
        EXPECT_EQ(JpegMarkerWalker::is_complete(data), c.complete) << c.file;
    }
}

TEST(JpegMarkerWalker, TheShareSizeCheckBoundsBytesAndFrame) {
    struct Case {
        const char *what;
        std::string data;
        bool fits;
    };
    std::string oversized = SOI + frame(0xC0, 64, 64);
    // Padding after the header changes only the byte count, so this row and the next differ from
    // the limit by one byte and by none.
    oversized.resize(VelmoraLevelPackage::MAX_THUMBNAIL_BYTES + 1, '\0');
    std::string largest = SOI + frame(0xC0, 64, 64);
    largest.resize(VelmoraLevelPackage::MAX_THUMBNAIL_BYTES, '\0');
    // Both limits are inclusive, and a side of zero is refused. The padded image fits without any
    // end marker, so this check does not ask for a complete file.
    const std::vector<Case> cases = {
        {"1920 x 1080", SOI + frame(0xC0, 1920, 1080), true},
        {"1921 wide", SOI + frame(0xC0, 1921, 1080), false},
        {"1081 high", SOI + frame(0xC2, 1920, 1081), false},
        {"zero wide", SOI + frame(0xC0, 0, 10), false},
        {"zero high", SOI + frame(0xC1, 10, 0), false},
        {"one by one", SOI + frame(0xC1, 1, 1), true},
        {"2 MiB exactly", largest, true},
        {"one byte above 2 MiB", oversized, false},
        {"no frame", SOI + SOS, false},
    };
    for (const Case &c : cases) EXPECT_EQ(VelmoraLevelPackage::jpeg_fits(c.data), c.fits) << c.what;
}

}  // namespace
}  // namespace velmora
