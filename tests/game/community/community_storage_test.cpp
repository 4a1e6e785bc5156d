// The community folder's files: stores read and written whole, atomic writes and their
// temporary names, file-safe names and identifiers, and what the service's start-up makes of
// the stores it finds.
#include <sys/wait.h>
#include <unistd.h>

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

// Every rename of a commit fails once: the three backups, the journal, then the level, cover and
// index. The files and the entry stay exactly as before; only a failed index names the library.
TEST_F(CommunityTest, AFailedCommitStepLeavesTheFilesAndEntryAsTheyWere) {
    start();
    engine::Json level = complete_level("First Title", "draft-1-aaaaaaaaaaaaaaaaaaaa");
    engine::Image cover(1280, 720, 0x336699ff);
    ASSERT_TRUE(service->save_draft(level, &cover).ok);
    const std::string level_before = read("Drafts/draft-1-aaaaaaaaaaaaaaaaaaaa.velmora");
    const std::string cover_before = read("Thumbnails/draft-1-aaaaaaaaaaaaaaaaaaaa.jpg");
    const std::string index_before = read(Service::INDEX_PATH);
    ASSERT_FALSE(level_before.empty());
    ASSERT_FALSE(cover_before.empty());

    level["title"] = "Second Title";
    engine::Image other(640, 360, 0xff0000ff);
    for (int nth = 1; nth <= 7; ++nth) {
        engine::IoFaults::reset();
        engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, nth);
        CommunityResult result = service->save_draft(level, &other);
        EXPECT_FALSE(result.ok) << nth;
        EXPECT_EQ(result.error, nth == 7 ? "The level library could not be saved. Your previous "
                                           "files were kept."
                                         : "The level or cover could not be saved on this device.")
            << nth;
        EXPECT_EQ(read("Drafts/draft-1-aaaaaaaaaaaaaaaaaaaa.velmora"), level_before) << nth;
        EXPECT_EQ(read("Thumbnails/draft-1-aaaaaaaaaaaaaaaaaaaa.jpg"), cover_before) << nth;
        EXPECT_EQ(read(Service::INDEX_PATH), index_before) << nth;
        EXPECT_EQ(service->library_entry("draft-1-aaaaaaaaaaaaaaaaaaaa")->title, "First Title");
    }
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

TEST_F(CommunityTest, AnUnreadablePreviousFileRefusesTheCommitBeforeWriting) {
    start();
    engine::Json level = complete_level("Title", "draft-1-bbbbbbbbbbbbbbbbbbbb");
    ASSERT_TRUE(service->save_draft(level).ok);
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Read, 1);
    CommunityResult result = service->save_draft(level);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "The previous saved level could not be read.");
}

// A real process dies between the writes of a commit; the next start finds either the old or
// the new level, cover and index, never a mix.
TEST_F(CommunityTest, ACrashInsideACommitLeavesOldOrNewNeverAMix) {
    start();
    const std::string id = "draft-1-cccccccccccccccccccc";
    engine::Json level = complete_level("Old Title", id);
    engine::Image cover(960, 540, 0x112233ff);
    ASSERT_TRUE(service->save_draft(level, &cover).ok);
    const std::string old_level = read("Drafts/" + id + ".velmora");
    const std::string old_cover = read("Thumbnails/" + id + ".jpg");

    // Seven renames make the commit (three backups, the journal, level, cover, index); a crash
    // before any of them is undone at the next start, and with no crash the new files stand.
    for (int nth = 1; nth <= 8; ++nth) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::IoFaults::fail_nth(engine::IoFaults::Operation::CrashBeforeRename, nth);
            engine::Json changed = level;
            changed["title"] = "New Title";
            engine::Image new_cover(960, 540, 0xddeeffff);
            service->save_draft(changed, &new_cover);
            _exit(0);  // dies without any clean-up, as a killed process would
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));

        restart();
        const std::string now_level = read("Drafts/" + id + ".velmora");
        const std::string now_cover = read("Thumbnails/" + id + ".jpg");
        const std::string title = service->library_entry(id)->title;
        if (nth <= 7) {
            EXPECT_EQ(now_level, old_level) << nth;
            EXPECT_EQ(now_cover, old_cover) << nth;
            EXPECT_EQ(title, "Old Title") << nth;
        } else {
            EXPECT_EQ(VelmoraLevelDefinition::decode(now_level)["title"], "New Title");
            EXPECT_NE(now_cover, old_cover);
            EXPECT_EQ(title, "New Title");
        }
    }
}

TEST_F(CommunityTest, StagedCommitRecoversAnInterruptedEarlierCommit) {
    start();
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string level_path = service->storage().path("Downloaded/" + id + ".velmora");
    engine::Json level = complete_level("Downloaded", id);
    LibraryEntry entry = service->_entry_from_level(level, level_path, "", "downloaded");
    entry.origin = "server";

    // An earlier commit moved the old file aside and died before the new one arrived.
    write("Downloaded/" + id + ".velmora.download-backup", "old level");
    // Encoded once: the text carries the time of its writing.
    const std::string staged = VelmoraLevelDefinition::encode(level);
    write("DownloadStaging/" + id + ".velmora", staged);
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, 3);
    CommunityResult failed = service->_commit_staged_download_level(
        entry, service->storage().path("DownloadStaging/" + id + ".velmora"));
    // The backup came back first, then was moved aside again; the failed move put it back.
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(read("Downloaded/" + id + ".velmora"), "old level");

    engine::IoFaults::reset();
    CommunityResult ok = service->_commit_staged_download_level(
        entry, service->storage().path("DownloadStaging/" + id + ".velmora"));
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(read("Downloaded/" + id + ".velmora"), staged);
    EXPECT_FALSE(engine::file_exists(file("Downloaded/" + id + ".velmora.download-backup")));
    EXPECT_TRUE(service->library_entry(id).has_value());
}

TEST_F(CommunityTest, StagedCommitWithBothFilesDropsTheStaleBackup) {
    start();
    const std::string id = "fedcba9876543210fedcba9876543210";
    engine::Json level = complete_level("Downloaded", id);
    LibraryEntry entry = service->_entry_from_level(
        level, service->storage().path("Downloaded/" + id + ".velmora"), "", "downloaded");
    write("Downloaded/" + id + ".velmora", "current");
    write("Downloaded/" + id + ".velmora.download-backup", "stale");
    write("DownloadStaging/x.velmora", "new");
    ASSERT_TRUE(service
                    ->_commit_staged_download_level(
                        entry, service->storage().path("DownloadStaging/x.velmora"))
                    .ok);
    EXPECT_EQ(read("Downloaded/" + id + ".velmora"), "new");
    EXPECT_FALSE(engine::file_exists(file("Downloaded/" + id + ".velmora.download-backup")));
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

TEST_F(CommunityTest, CoverCacheSharesATextureUntilTheFileChanges) {
    start();
    const std::string path = service->storage().path("Thumbnails/c.jpg");
    ASSERT_EQ(engine::write_file(path, engine::Image(8, 8, 0xff0000ff).encode_jpeg(0.9)),
              engine::OK);
    auto first = service->_texture_from_file(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(service->_texture_from_file(path), first);
    ASSERT_EQ(engine::write_file(path, engine::Image(4, 4, 0x00ff00ff).encode_jpeg(0.9)),
              engine::OK);
    auto second = service->_texture_from_file(path);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    ASSERT_EQ(engine::write_file(path, "not a picture"), engine::OK);
    EXPECT_FALSE(service->_texture_from_file(path));
}

}  // namespace
}  // namespace velmora::test
