// The assets the asset tool writes into the packaged tree: they decode with the engine's own
// readers at the sizes the game expects, the wood tiles without a seam, and a second run of the
// tool gives the same bytes as the packaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/audio/audio_stream.h"
#include "engine/audio/video_stream_theora.h"
#include "engine/io/image.h"

namespace {

const std::string PACKAGED = PACKAGED_ASSETS;

// A file that cannot be opened gives an empty string, not an error, so callers see a failed decode
// or a mismatch instead.
std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder that is deleted with its contents at the end of the scope. _path stays empty
// when mkdtemp fails, and the destructor then removes nothing.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-assets-XXXXXX").string();
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    std::string file(const std::string &name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// The command goes through the shell, so the program path is quoted here and callers quote the
// paths they pass. The result is the raw status from std::system, where 0 means the program ran
// and exited with 0.
int run(const std::string &arguments) {
    return std::system((std::string("\"") + ASSET_MAKER_PROGRAM + "\" " + arguments).c_str());
}

// Mean difference of the red-green-blue values of two columns (or rows) of a picture.
double line_difference(const engine::Image &image, int a, int b, bool columns) {
    // Two columns are compared down the height and two rows across the width, so a and b are x
    // positions in the first case and y positions in the second.
    const int length = columns ? image.height() : image.width();
    double sum = 0;
    for (int i = 0; i < length; ++i) {
        const uint32_t p = columns ? image.pixel(a, i) : image.pixel(i, a);
        const uint32_t q = columns ? image.pixel(b, i) : image.pixel(i, b);
        // These shifts pick the upper three bytes of the pixel and leave out the lowest. For one
        // pair 0x102030FF and 0x132030FF the sum is 3, and dividing by 3 channels gives a mean of
        // 1.
        for (int shift : {24, 16, 8})
            sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
    }
    return sum / (3.0 * length);
}

}  // namespace

TEST(AssetMaker, PicturesDecodeAtTheSizesTheGameExpects) {
    struct Case {
        const char *path;
        engine::Image::Format format;
        int width, height;
    };
    for (const Case &c :
         {Case{"Menu/Assets/menu_oak_sky.jpg", engine::Image::Format::Jpeg, 2560, 1440},
          Case{"Material/Wood/Wood048_1K-PNG_Color.png", engine::Image::Format::Png, 1024, 1024}}) {
        const std::string bytes = read(PACKAGED + "/" + c.path);
        EXPECT_EQ(engine::Image::detect_format(bytes), c.format) << c.path;
        const auto image = engine::Image::decode(bytes);
        // A picture that does not decode ends the whole test, because the checks below dereference
        // it.
        ASSERT_TRUE(image) << c.path;
        EXPECT_EQ(image->width(), c.width) << c.path;
        EXPECT_EQ(image->height(), c.height) << c.path;
    }
}

TEST(AssetMaker, WoodTextureTilesWithoutASeam) {
    const auto wood =
        engine::Image::decode(read(PACKAGED + "/Material/Wood/Wood048_1K-PNG_Color.png"));
    ASSERT_TRUE(wood);
    for (bool columns : {true, false}) {
        const int last = (columns ? wood->width() : wood->height()) - 1;
        // Across the wrap the picture changes no more than between neighbours inside it.
        double inside = 0;
        for (int at : {100, 300, 500, 700, 900})
            inside += line_difference(*wood, at, at + 1, columns);
        inside /= 5;
        // With a baseline of 3.0 the wrap must stay below 7.0. The added 1.0 leaves some room when
        // neighbouring lines are almost equal and the baseline is near 0.
        EXPECT_LT(line_difference(*wood, last, 0, columns), inside * 2.0 + 1.0)
            << (columns ? "left and right edges" : "top and bottom edges");
    }
}

TEST(AssetMaker, InterfaceClicksAreShortStereoSounds) {
    for (const char *name : {"menu_scroll_wood.wav", "menu_select_wood.wav"}) {
        const auto sound =
            engine::AudioStream::load_file(PACKAGED + "/Material/Audio/Menu/" + name);
        ASSERT_TRUE(sound) << name;
        EXPECT_EQ(sound->channels(), 2) << name;
        EXPECT_EQ(sound->sample_rate(), 44100) << name;
        EXPECT_GT(sound->length_seconds(), 0.05) << name;
        EXPECT_LT(sound->length_seconds(), 0.3) << name;
    }
}

TEST(AssetMaker, IntroFilmIsSixSecondsOfSquarePictureWithSound) {
    std::string error;
    const auto film = engine::VideoStreamTheora::load_file(
        PACKAGED + "/Menu/Assets/Intro/korvane_intro.ogv", &error);
    ASSERT_TRUE(film) << error;
    EXPECT_EQ(film->width(), 800);
    EXPECT_EQ(film->height(), 800);
    EXPECT_NEAR(film->length_seconds(), 6.0, 0.05);
    ASSERT_TRUE(film->sound());
    EXPECT_NEAR(film->sound()->length_seconds(), 6.0, 0.1);
    // Every frame decodes.
    engine::VideoStreamTheora::Decoder decoder(film);
    // The loop ends when next() first returns false, so decoding that stops early leaves decoded
    // below frame_count().
    engine::Image picture;
    int frame = -1, decoded = 0;
    while (decoder.next(picture, frame)) ++decoded;
    EXPECT_EQ(decoded, film->frame_count());
}

TEST(AssetMaker, ASecondRunGivesThePackagedBytes) {
    ScratchFolder scratch;
    ASSERT_EQ(run("menu-sounds \"" + scratch.file("menu") + "\""), 0);
    ASSERT_EQ(run("wood \"" + scratch.file("wood.png") + "\""), 0);
    // INTRO_FONT is joined to the neighbouring literals at compile time, so it must expand to a
    // string literal. The same frame is made twice and compared with itself, not with a packaged
    // file.
    ASSERT_EQ(run("intro-frame " INTRO_FONT " 100 \"" + scratch.file("a.png") + "\""), 0);
    ASSERT_EQ(run("intro-frame " INTRO_FONT " 100 \"" + scratch.file("b.png") + "\""), 0);
    for (const char *name : {"menu_scroll_wood.wav", "menu_select_wood.wav"})
        EXPECT_EQ(read(scratch.file(std::string("menu/") + name)),
                  read(PACKAGED + "/Material/Audio/Menu/" + name))
            << name;
    EXPECT_EQ(read(scratch.file("wood.png")),
              read(PACKAGED + "/Material/Wood/Wood048_1K-PNG_Color.png"));
    const std::string frame = read(scratch.file("a.png"));
    // Two files that were never written would both read as empty and compare equal, so emptiness
    // is ruled out here.
    EXPECT_FALSE(frame.empty());
    EXPECT_EQ(frame, read(scratch.file("b.png")));
}
