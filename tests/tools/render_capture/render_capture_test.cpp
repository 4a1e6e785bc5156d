// The capture tool's pictures: a course preview and an object picture come out the same, byte
// for byte, from two runs, at their sizes, and show what they are of (a preview sky above the
// track, an object on a clear background); the build wrote a picture for every object of the
// catalog and a preview of every baked course, and a second run draws the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "engine/io/image.h"
#include "game/core/game_registration.h"
#include "game/level/catalog_package.h"
#include "game/level/editor_course_tools.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"

namespace {

namespace fs = std::filesystem;
using velmora::LevelAssetCatalog;

std::string read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RenderCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        _folder = fs::temp_directory_path() / ("velmora-capture-" + std::to_string(getpid()));
        fs::create_directories(_folder);
        velmora::register_game_resources();
        LevelAssetCatalog::install_package(velmora::CatalogPackage::from_resources());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }
    fs::path file(const std::string &name) const { return _folder / name; }

    static int run(const std::string &arguments) {
        const std::string command = std::string("SDL_VIDEODRIVER=offscreen '") +
                                    RENDER_CAPTURE_PROGRAM + "' " + arguments + " > /dev/null";
        return std::system(command.c_str());
    }
    static std::string quoted(const fs::path &path) { return "'" + path.string() + "'"; }

private:
    fs::path _folder;
};

struct Rgb {
    int r, g, b, a;
};

Rgb at(const engine::Image &image, int x, int y) {
    const std::uint32_t p = image.pixel(x, y);
    return {int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

TEST_F(RenderCaptureTest, APreviewIsTheSameOnEveryRunAndShowsTheTrackUnderTheSky) {
    // A level as the editor starts it: deck, turns, Start and Finish on the pieces.
    const fs::path level = file("turns.velmora");
    ASSERT_EQ(velmora::VelmoraLevelDefinition::save_file(
                  level.string(), velmora::EditorCourseTools::create_starter("turns")),
              engine::OK);
    ASSERT_EQ(run("preview " + quoted(level) + " " + quoted(file("first.jpg"))), 0);
    ASSERT_EQ(run("preview " + quoted(level) + " " + quoted(file("second.jpg"))), 0);
    const std::string first = read(file("first.jpg")), second = read(file("second.jpg"));
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "two runs drew different previews";

    EXPECT_EQ(engine::Image::detect_format(first), engine::Image::Format::Jpeg);
    const std::optional<engine::Image> picture = engine::Image::decode(first);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 1280);
    ASSERT_EQ(picture->height(), 720);
    // Sky along the top; the wooden deck leaving the Start below the middle, where a sky would
    // be blue.
    for (int x : {10, 640, 1270}) {
        const Rgb sky = at(*picture, x, 8);
        EXPECT_GT(sky.b, sky.r + 40) << "top row at " << x;
    }
    int wood = 0;
    for (int y = 360; y < 720; y += 10)
        for (int x = 0; x < 1280; x += 10) {
            const Rgb p = at(*picture, x, y);
            if (p.r > p.b + 30) ++wood;
        }
    EXPECT_GT(wood, 200) << "no track below the middle of the preview";
}

TEST_F(RenderCaptureTest, AnObjectPictureIsTheSameOnEveryRunAndStandsOnAClearBackground) {
    const std::string asset = "module:special_cannon";
    ASSERT_EQ(run("object " + asset + " " + quoted(file("first.webp"))), 0);
    ASSERT_EQ(run("object " + asset + " " + quoted(file("second.webp"))), 0);
    const std::string first = read(file("first.webp"));
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == read(file("second.webp"))) << "two runs drew different pictures";

    const std::optional<engine::Image> picture = engine::Image::decode(first);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 96);
    ASSERT_EQ(picture->height(), 80);
    for (auto [x, y] : {std::pair{0, 0}, {95, 0}, {0, 79}, {95, 79}})
        EXPECT_EQ(at(*picture, x, y).a, 0) << "corner " << x << "," << y;
    // The object fills the frame: opaque pixels reach near each edge of it.
    int left = 96, right = -1, top = 80, bottom = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 96; ++x)
            if (at(*picture, x, y).a > 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "nothing drawn";
    EXPECT_TRUE(right - left >= 96 * 0.7 || bottom - top >= 80 * 0.7)
        << "the object takes " << right - left + 1 << " x " << bottom - top + 1 << " pixels";
}

TEST_F(RenderCaptureTest, UnknownInputsFailWithoutAPicture) {
    const fs::path missing = file("missing.velmora");
    struct Case {
        std::string arguments;
        fs::path output;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"preview " + quoted(missing) + " " + quoted(file("a.jpg")), file("a.jpg")},
             {"preview 'Scene/Nowhere/No Course' " + quoted(file("b.jpg")), file("b.jpg")},
             {"object module:no_such_piece " + quoted(file("c.webp")), file("c.webp")},
             {"previews", {}}}) {
        SCOPED_TRACE(c.arguments);
        EXPECT_NE(run(c.arguments + " 2> /dev/null"), 0);
        if (!c.output.empty()) EXPECT_FALSE(fs::exists(c.output));
    }
}

TEST_F(RenderCaptureTest, TheBuildDrewEveryCatalogObject) {
    int pictures = 0;
    for (const velmora::CatalogEntry &entry : LevelAssetCatalog::all_entries()) {
        if (!entry.placeable || entry.id.starts_with("system:")) continue;
        SCOPED_TRACE(entry.id);
        const fs::path path =
            fs::path(PACKAGED_ASSETS) / velmora::EditorCourseTools::thumbnail_path(entry.id);
        const std::optional<engine::Image> picture = engine::Image::decode(read(path));
        ASSERT_TRUE(picture) << path << " is missing or unreadable";
        EXPECT_EQ(picture->width(), 96);
        EXPECT_EQ(picture->height(), 80);
        ++pictures;
    }
    EXPECT_GT(pictures, 40) << "pieces, traps and special modules";
}

std::set<std::string> names_in(const fs::path &folder) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

// The whole sets the build wrote, drawn again in another process: whatever order the renderer
// meets the pieces in, every byte is the same.
TEST_F(RenderCaptureTest, ASecondRunDrawsTheBuildsPicturesByteForByte) {
    struct Case {
        const char *command;
        fs::path packaged;
    };
    const fs::path assets = PACKAGED_ASSETS;
    for (const Case &c : {Case{"objects", assets / velmora::EditorCourseTools::OBJECTS_DIR},
                          Case{"previews", assets / "Menu/Assets/LevelPreviews"}}) {
        SCOPED_TRACE(c.command);
        const fs::path again = file(c.command);
        ASSERT_EQ(run(std::string(c.command) + " " + quoted(again)), 0);
        const std::set<std::string> drawn = names_in(again);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn, names_in(c.packaged));
        for (const std::string &name : drawn)
            EXPECT_TRUE(read(again / name) == read(c.packaged / name)) << name << " differs";
    }
}

}  // namespace
