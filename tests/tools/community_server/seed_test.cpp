// The levels the local run seeds its server with: publishable records of the fixed courses with
// covers that belong to them, what the seed tool writes from the baked courses, courses the
// autopilot finishes, and all of them published when the server starts on the folder.
#include "server_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "game/core/game_registration.h"
#include "game/core/level_manager.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/level_validator.h"
#include "game/level/velmora_level_definition.h"

namespace community_server_test {
namespace {

namespace fs = std::filesystem;
using velmora::VelmoraLevelDefinition;

const fs::path SEED_FOLDER = VELMORA_SEED_FOLDER;

// Opened as binary so that covers can be compared byte for byte. A file that cannot be opened
// yields an empty string, not an error.
std::string read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<fs::path> records(const fs::path &folder) {
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().extension() == VelmoraLevelDefinition::FILE_EXTENSION)
            found.push_back(entry.path());
    // Directory iteration has no specified order, so sorting gives every run the same sequence.
    std::sort(found.begin(), found.end());
    return found;
}

std::set<std::string> file_names(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Takes the path by value, as replace_extension changes the path it is called on. Record and cover
// share a stem and differ in extension only.
fs::path cover_of(fs::path record) {
    return record.replace_extension(".jpg");
}

TEST(SeedFolder, HoldsPublishableLevelsWithTheirCovers) {
    // The game's own package: the fixed courses use pieces and traps of every kind.
    velmora::register_game_resources();
    // Has to come before the first decode, which keeps only objects whose asset the installed
    // catalog knows.
    velmora::LevelAssetCatalog::install_package(velmora::CatalogPackage::from_resources());
    const std::vector<fs::path> levels = records(SEED_FOLDER);
    ASSERT_FALSE(levels.empty());
    std::set<std::string> titles;
    for (const fs::path &path : levels) {
        SCOPED_TRACE(path.filename().string());
        const engine::Json level = VelmoraLevelDefinition::decode(read(path));
        ASSERT_FALSE(level.empty());
        const velmora::ValidationResult check = velmora::LevelValidator::check(level, true, true);
        EXPECT_TRUE(check.valid) << (check.errors.empty() ? "" : check.errors.front());
        // Nothing the stored form would drop: every object uses an asset of the catalog.
        EXPECT_EQ(level["objects"].size(), engine::parse_json(read(path)).value["objects"].size());
        const velmora::CoverCheckResult cover =
            VelmoraLevelDefinition::validate_publication_cover(level, cover_of(path).string());
        EXPECT_TRUE(cover.valid) << (cover.errors.empty() ? "" : cover.errors.front());
        // A fixed course under its own title, not an editor's default name.
        const int course = std::stoi(path.stem().string());
        EXPECT_EQ(level["title"], velmora::LevelManager::level_title(course));
        titles.insert(level["title"].get<std::string>());
    }
    // The set holds equal titles once, so the sizes match only if no two records share a title.
    EXPECT_EQ(titles.size(), levels.size()) << "published titles are unique";
}

TEST(SeedFolder, IsWhatTheSeedToolWritesFromTheBakedCourses) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path out =
        fs::path(::testing::TempDir()) / ("seed_levels_" + std::to_string(getpid()));
    // The file names are compared as a whole below, so leftovers of an earlier run would count as
    // output of the tool.
    fs::remove_all(out);
    // The quotes keep a path with spaces in one piece when the shell splits the command.
    const std::string command = std::string("'") + SEED_TOOL_PROGRAM + "' '" + PACKAGED_ASSETS +
                                "' '" + out.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Comparing both sets of names finds missing files as well as extra ones; the loop after it
    // then compares contents.
    EXPECT_EQ(file_names(out), file_names(SEED_FOLDER));
    for (const std::string &name : file_names(out))
        EXPECT_TRUE(read(out / name) == read(SEED_FOLDER / name)) << name << " differs";
    // Each cover is the course's own preview.
    for (const fs::path &path : records(out)) {
        const int course = std::stoi(path.stem().string());
        // Cuts the first nine characters off the screenshot path, so that the rest can be looked
        // up below the packaged assets folder.
        const std::string preview = velmora::LevelManager::screenshot_path(course).substr(9);
        EXPECT_TRUE(read(cover_of(path)) == read(fs::path(PACKAGED_ASSETS) / preview))
            << path.filename();
    }
    fs::remove_all(out);
}

// As a player who downloads them would play them: each built as the community runtime builds
// it, steered through the input model, within a few tries.
TEST(SeedFolder, TheAutopilotFinishesEverySeededLevel) {
    const std::vector<fs::path> levels = records(SEED_FOLDER);
    ASSERT_FALSE(levels.empty());
    // One process plays all the levels, with their paths appended as quoted arguments.
    std::string command = std::string("'") + AUTOPILOT_PROGRAM + "' --attempts 3";
    for (const fs::path &path : levels) command += " '" + path.string() + "'";
    // Only standard output arrives through the pipe, so messages on standard error cannot mix with
    // the result lines.
    std::FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // Called after the output was read to its end, so the program is not cut off while writing. It
    // waits for the program and returns its exit status.
    const int status = pclose(pipe);
    std::set<std::string> finished;
    std::istringstream lines(output);
    // Lines that are not JSON objects are passed over. A level counts only if its line says
    // finished, and is noted by file name.
    for (std::string line; std::getline(lines, line);) {
        const engine::JsonParseResult parsed = engine::parse_json(line);
        if (parsed.ok && parsed.value.is_object() && parsed.value.value("finished", false))
            finished.insert(fs::path(parsed.value.value("path", std::string())).filename());
    }
    for (const fs::path &path : levels)
        EXPECT_TRUE(finished.contains(path.filename().string()))
            << path.filename() << " was not finished:\n"
            << output;
    // Checked after the loop, so a failure first names the levels that were not finished.
    EXPECT_EQ(status, 0) << output;
}

// Publishes nothing itself: the levels come from the seed folder named in the configuration when
// the server starts, and no player signs in.
class SeededServerTest : public ServerTest {
protected:
    void SetUp() override {
        community_server::ServerConfig config = test_config();
        config.mode = community_server::ServerMode::Local;
        config.seed_folder = SEED_FOLDER.string();
        start(std::move(config));
    }
};

TEST_F(SeededServerTest, PublishesEveryLevelWithItsCover) {
    const std::vector<fs::path> levels = records(SEED_FOLDER);
    Reply reply =
        post("/levels/search", {{"page", 1}, {"page_size", 60}, {"search", ""}, {"sort", "title"}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json page = reply.json();
    // All seeded levels have to fit on this one page. The paging test shows that 60 is the largest
    // size served, so a folder with more records would need several pages here.
    ASSERT_EQ(page["levels"].size(), levels.size()) << page;
    // Titles can serve as keys because the published ones are unique.
    std::map<std::string, std::string> cover_by_title;
    for (const fs::path &path : levels)
        cover_by_title[engine::parse_json(read(path)).value["title"]] = read(cover_of(path));
    for (const Json &level : page["levels"]) {
        const std::string title = level["title"];
        ASSERT_TRUE(cover_by_title.contains(title)) << title;
        // The thumbnail URL has no leading slash, so one is put before it to make a request path.
        Reply cover = get("/" + level["thumbnail_url"].get<std::string>());
        EXPECT_EQ(cover.status, 200) << title;
        EXPECT_EQ(cover.header("content-type"), "image/jpeg") << title;
        EXPECT_TRUE(cover.body == cover_by_title[title]) << title;
        Reply download = get("/levels/" + level["id"].get<std::string>());
        ASSERT_EQ(download.status, 200) << title;
        EXPECT_EQ(download.json()["level"]["title"], title);
    }
}

}  // namespace
}  // namespace community_server_test
