// The community folder's files: stores read and written whole, atomic writes and their
// temporary names, file-safe names and identifiers, and what the service's start-up makes of
// the stores it finds.
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "community_fixture.h"
#include "engine/core/log.h"
#include "engine/io/image.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"

namespace velmora::test {
namespace {

using Service = CommunityLevelService;

TEST_F(CommunityTest, StartUpCreatesTheFoldersAndAnInstallationId) {
    start();
    for (const char *folder : {"Drafts", "Published", "Downloaded", "Thumbnails"})
        EXPECT_TRUE(engine::folder_exists(file(folder))) << folder;
    const std::string id = read(Service::INSTALLATION_PATH);
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(service->installation_token(), engine::sha256_hex(id));
    // The same id after a restart.
    restart();
    EXPECT_EQ(read(Service::INSTALLATION_PATH), id);
}

TEST_F(CommunityTest, InstallationIdRules) {
    struct Case {
        std::string stored;
        bool kept;
    };
    for (const auto &[stored, kept] :
         std::vector<Case>{{"  short-id  ", false},
                           {"0123456789abcdef0123456789abcdef", true},
                           {"any text of thirty-two characters!!", true},
                           {std::string(5000, 'f'), true}}) {  // long, and still the id
        write(Service::INSTALLATION_PATH, stored);
        if (service)
            restart();
        else
            start();
        const std::string now = read(Service::INSTALLATION_PATH);
        if (kept) {
            EXPECT_EQ(now, stored);
            EXPECT_EQ(service->installation_token(), engine::sha256_hex(engine::trim_text(stored)));
        } else {
            EXPECT_EQ(now.size(), 64u) << stored;
        }
    }
}

TEST_F(CommunityTest, UnreadableStoresAreMovedAsideAndReadAsEmpty) {
    write(Service::INDEX_PATH, "{ not json");
    write(Service::VOTES_PATH, "[1, 2]");
    start();
    EXPECT_TRUE(service->list_drafts().empty());
    EXPECT_EQ(read(std::string(Service::INDEX_PATH) + ".corrupt"), "{ not json");
    EXPECT_EQ(read(std::string(Service::VOTES_PATH) + ".corrupt"), "[1, 2]");

    // The next change writes a fresh index; the damaged bytes stay beside it.
    const CommunityResult saved = service->save_draft(complete_level());
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(read(std::string(Service::INDEX_PATH) + ".corrupt"), "{ not json");
}

TEST_F(CommunityTest, AnUnreadablePublicationStoreIsKeptAndLocksEveryLevel) {
    write(Service::PUBLICATIONS_PATH, "[]");
    start();
    // Never moved or repaired: a level it might list must not be edited into a second copy.
    EXPECT_EQ(read(Service::PUBLICATIONS_PATH), "[]");
    EXPECT_TRUE(service->is_publication_pending("draft-anything"));
    EXPECT_FALSE(service->save_draft(complete_level()).ok);
}

TEST_F(CommunityTest, StoresAreTabIndentedWithSortedKeys) {
    start();
    service->personal_lists().record_vote("b");
    service->personal_lists().record_vote("a");
    EXPECT_EQ(read(Service::VOTES_PATH), "{\n\t\"a\": true,\n\t\"b\": true\n}");
}

TEST(CommunitySafeFileComponent, KeepsOnlyLettersDigitsDashAndUnderscore) {
    struct Case {
        std::string text, safe;
    };
    for (const auto &[text, safe] :
         std::vector<Case>{{"../Drafts/x", "Draftsx"},
                           {"", "level"},
                           {"/./../", "level"},
                           {"draft-1-ABC_d", "draft-1-ABC_d"},
                           {"caf\xC3\xA9", "caf"},
                           {"\xE2\x84\xAA"
                            "elvin",
                            "elvin"},  // the Kelvin sign is not an ASCII letter
                           {std::string(200, 'a'), std::string(120, 'a')}})
        EXPECT_EQ(CommunityStorage::safe_file_component(text), safe) << text;
}

TEST(CommunityIdentifiers, HavePrefixSecondsAndTwentyHexDigits) {
    const std::string id = CommunityStorage::new_identifier("draft");
    EXPECT_TRUE(engine::matches_pattern(id, "draft-[0-9]+-[0-9a-f]{20}")) << id;
    EXPECT_NE(id, CommunityStorage::new_identifier("draft"));
}

// A store read by relative path: what each kind of file reads as, and whether an unreadable one
// is moved aside or left where it lies.
TEST_F(CommunityTest, StoresReadAsTheirObjectOrEmptyAndOnlyAskedQuarantines) {
    const CommunityStorage storage;
    engine::make_folder(storage.path(""));
    struct Case {
        const char *name;
        std::optional<std::string> stored;
        bool quarantine;
        engine::Json read;
        bool moved_aside;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, true, engine::Json::object(), false},
        {"an object", "{\"a\": 1}", true, {{"a", 1}}, false},
        {"broken, quarantined", "{ not json", true, engine::Json::object(), true},
        {"an array, quarantined", "[1]", true, engine::Json::object(), true},
        {"broken, kept", "{ not json", false, engine::Json::object(), false},
    };
    for (const Case &c : cases) {
        engine::remove_file(storage.path("store.json"));
        engine::remove_file(storage.path("store.json.corrupt"));
        if (c.stored) write("store.json", *c.stored);
        EXPECT_EQ(storage.load_store("store.json", c.quarantine), c.read) << c.name;
        EXPECT_EQ(engine::file_exists(storage.path("store.json.corrupt")), c.moved_aside) << c.name;
        EXPECT_EQ(engine::file_exists(storage.path("store.json")), c.stored && !c.moved_aside)
            << c.name;
    }
}

TEST_F(CommunityTest, DeletingAFolderPathFailsAndKeepsTheFolder) {
    start();
    EXPECT_EQ(service->storage().delete_file_if_present(""), engine::OK);
    EXPECT_EQ(service->storage().delete_file_if_present(service->storage().path("missing.json")),
              engine::OK);
    EXPECT_NE(service->storage().delete_file_if_present(service->storage().path("Drafts")),
              engine::OK);
    EXPECT_TRUE(engine::folder_exists(file("Drafts")));
}

// What a failed store write, commit or restore leaves in the log: the path, and the error's
// name once the temporary file was open. Faults are armed as (operation, n-th from now) pairs.
TEST_F(CommunityTest, FailedWritesAndRestoresAreLoggedWithTheirPath) {
    using Op = engine::IoFaults::Operation;
    start();
    const std::string id = "draft-1-dddddddddddddddddddd";
    const std::string level_path = service->storage().path("Drafts/" + id + ".velmora");
    const std::string cover_path = service->storage().path("Thumbnails/" + id + ".jpg");
    const std::string votes_path = service->storage().path(Service::VOTES_PATH);
    const std::string index_path = service->storage().path(Service::INDEX_PATH);
    const std::string write_error = engine::error_name(engine::ERR_FILE_CANT_WRITE);
    engine::Image cover(320, 180, 0x101010ff);
    ASSERT_TRUE(service->save_draft(complete_level("Logged", id), &cover).ok);
    auto save_again = [&] {
        engine::Image other(320, 180, 0xf0f0f0ff);
        service->save_draft(complete_level("Logged Again", id), &other);
    };

    struct Case {
        const char *name;
        std::vector<std::pair<Op, int>> faults;
        std::function<void()> action;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a store whose folder is missing",
         {},
         [&] {
             service->storage().save_json_file(service->storage().path("Missing/votes.json"), {});
         },
         {"Unable to write " + service->storage().path("Missing/votes.json")}},
        {"a store whose rename fails",
         {{Op::Rename, 1}},
         [&] { service->personal_lists().record_vote("x"); },
         {"Unable to write " + votes_path + ": " + write_error}},
        // Three disk backups, the journal, level, cover: the index is the seventh rename.
        {"a commit whose index cannot be saved",
         {{Op::Rename, 7}},
         save_again,
         {"Unable to write " + index_path + ": " + write_error}},
        // The eighth write is the level's way back.
        {"a commit whose rollback cannot restore the level",
         {{Op::Rename, 7}, {Op::Write, 8}},
         save_again,
         {"Unable to restore the previous saved level: " + level_path,
          "Unable to write " + index_path + ": " + write_error}},
        // Deleting: the index save fails, then the cover cannot be written back.
        {"a deletion whose cover cannot be written back",
         {{Op::Rename, 1}, {Op::Write, 2}},
         [&] { service->delete_draft(id); },
         {"Unable to write " + index_path + ": " + write_error,
          "Unable to restore draft file " + cover_path + ": " + write_error}},
    };
    for (const Case &c : cases) {
        engine::IoFaults::reset();
        // Every row starts from the draft as first saved; the rollback row leaves a commit for
        // the next start to undo.
        restart();
        for (const auto &[operation, nth] : c.faults) engine::IoFaults::fail_nth(operation, nth);
        std::vector<std::string> lines;
        const engine::LogSink previous =
            engine::set_log_sink([&](engine::LogLevel level, const std::string &line) {
                if (level == engine::LogLevel::Error) lines.push_back(line);
            });
        c.action();
        engine::set_log_sink(previous);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    engine::IoFaults::reset();
    restart();
    EXPECT_EQ(VelmoraLevelDefinition::decode(read("Drafts/" + id + ".velmora"))["title"], "Logged");
    EXPECT_EQ(service->library_entry(id)->title, "Logged");
}

// A write cut short before its rename leaves its temporary file under the name the service
// gives it: the file's name, a dot, a "write" identifier and ".tmp".
TEST_F(CommunityTest, TemporaryFilesAreNamedByAWriteIdentifier) {
    start();
    struct Case {
        const char *name;
        std::function<void()> action;
    };
    const std::vector<Case> cases = {
        {"store", [&] { service->personal_lists().record_vote("x"); }},
        {"bytes",
         [&] { service->storage().write_bytes_atomic(service->storage().path("x.bin"), "x"); }},
        {"commit", [&] { service->save_draft(complete_level("Temp", "draft-1-temp")); }},
    };
    for (const Case &c : cases) {
        for (const std::string &name : engine::list_files(service->storage().path("")))
            if (name.ends_with(".tmp")) engine::remove_file(service->storage().path(name));
        engine::IoFaults::reset();
        engine::IoFaults::fail_nth(engine::IoFaults::Operation::CrashBeforeRename, 1);
        c.action();
        std::vector<std::string> temporaries;
        for (const std::string &name : engine::list_files(service->storage().path("")))
            if (name.ends_with(".tmp")) temporaries.push_back(name);
        ASSERT_EQ(temporaries.size(), 1u) << c.name;
        EXPECT_TRUE(
            engine::matches_pattern(temporaries[0], "[a-z_.-]+\\.write-[0-9]+-[0-9a-f]{20}\\.tmp"))
            << c.name << ": " << temporaries[0];
    }
}

TEST_F(CommunityTest, ImportAndShareAlwaysRefuse) {
    start();
    EXPECT_EQ(service->import_level_text("{}").error,
              "Levels are downloaded directly from Community.");
    EXPECT_EQ(service->import_level_file("/tmp/x.velmora").error,
              "Levels are downloaded directly from Community.");
    EXPECT_EQ(service->prepare_level_share("draft-1").error,
              "Publish your level to share it through Community.");
}

TEST_F(CommunityTest, CreateLevelIsTheBlankStarterWithANewDraftId) {
    start();
    engine::Json level = service->create_level();
    EXPECT_EQ(level["title"], "Untitled Course");
    EXPECT_TRUE(
        engine::matches_pattern(level["level_id"].get<std::string>(), "draft-[0-9]+-[0-9a-f]{20}"));
    EXPECT_EQ(level["creator"], "Player");
    ASSERT_EQ(level["objects"].size(), 1u);
    EXPECT_EQ(level["objects"][0]["asset_id"], "system:start");
    EXPECT_EQ(level["objects"][0]["object_id"], "starter-start");
}

}  // namespace
}  // namespace velmora::test
