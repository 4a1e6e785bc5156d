#include <filesystem>

#include <gtest/gtest.h>

#include "community_fixture.h"
#include "engine/io/image.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"

namespace velmora::test {
namespace {

using Service = CommunityLevelService;

TEST_F(CommunityTest, ADraftWithoutIdGetsANewDraftIdentifier) {
    start();
    engine::Json level = complete_level();
    level.erase("level_id");
    CommunityResult result = service->save_draft(level);
    ASSERT_TRUE(result.ok) << result.error;
    const std::string id = result.value("level")["level_id"];
    EXPECT_TRUE(engine::matches_pattern(id, "draft-[0-9]+-[0-9a-f]{20}")) << id;
    EXPECT_EQ(result.value("entry")["id"], id);
    EXPECT_TRUE(engine::file_exists(
        file("Drafts/" + CommunityStorage::safe_file_component(id) + ".velmora")));
}

TEST_F(CommunityTest, CoversAreBroughtToAtMost960By540) {
    start();
    struct Case {
        int width, height, stored_width, stored_height;
    };
    for (auto [w, h, sw, sh] : std::initializer_list<Case>{
             {1920, 1080, 960, 540}, {800, 450, 800, 450}, {1000, 100, 960, 540}}) {
        engine::Image cover(w, h, 0x808080ff);
        const std::string id = "draft-1-" + std::to_string(w) + "x" + std::to_string(h);
        ASSERT_TRUE(service->save_draft(complete_level("Cover Test", id), &cover).ok);
        std::optional<engine::Image> stored = engine::Image::decode(
            read("Thumbnails/" + CommunityStorage::safe_file_component(id) + ".jpg"));
        ASSERT_TRUE(stored) << w;
        EXPECT_EQ(stored->width(), sw) << w;
        EXPECT_EQ(stored->height(), sh) << w;
        EXPECT_EQ(service->library_entry(id)->thumbnail_path, service->_thumbnail_path(id));
    }
}

TEST_F(CommunityTest, SavingWithoutACoverKeepsTheExistingCover) {
    start();
    const std::string id = "draft-1-keepcover";
    engine::Image cover(320, 180, 0x445566ff);
    ASSERT_TRUE(service->save_draft(complete_level("Keep", id), &cover).ok);
    const std::string before = read("Thumbnails/" + id + ".jpg");
    ASSERT_TRUE(service->save_draft(complete_level("Keep Again", id)).ok);
    EXPECT_EQ(read("Thumbnails/" + id + ".jpg"), before);
    EXPECT_EQ(service->library_entry(id)->thumbnail_path, service->_thumbnail_path(id));
}

TEST_F(CommunityTest, DraftSavesListsLoadsAndDeletes) {
    start();
    const std::string id = "draft-1-roundtrip";
    ASSERT_TRUE(service->save_draft(complete_level("Round Trip", id)).ok);
    std::vector<LibraryEntry> drafts = service->list_drafts();
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].title, "Round Trip");
    EXPECT_EQ(drafts[0].publication_pending, false);
    EXPECT_EQ(drafts[0].object_count, 2);
    EXPECT_EQ(service->load_draft(id)["title"], "Round Trip");

    int changes = 0;
    service->library_changed.connect([&] { ++changes; });
    EXPECT_TRUE(service->delete_draft(id));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(service->list_drafts().empty());
    EXPECT_FALSE(engine::file_exists(file("Drafts/" + id + ".velmora")));
    EXPECT_TRUE(service->load_draft(id).empty());
}

TEST_F(CommunityTest, DraftsAreListedNewestFirst) {
    start();
    for (const char *id : {"draft-1-a", "draft-1-b", "draft-1-c"})
        ASSERT_TRUE(service->save_draft(complete_level("Order", id)).ok);
    service->_library["draft-1-a"].updated_at = "2026-01-02T00:00:00";
    service->_library["draft-1-b"].updated_at = "2026-03-01T00:00:00";
    service->_library["draft-1-c"].updated_at = "2025-12-31T23:59:59";
    std::vector<LibraryEntry> drafts = service->list_drafts();
    ASSERT_EQ(drafts.size(), 3u);
    EXPECT_EQ(drafts[0].id, "draft-1-b");
    EXPECT_EQ(drafts[1].id, "draft-1-a");
    EXPECT_EQ(drafts[2].id, "draft-1-c");
}

TEST_F(CommunityTest, DuplicatingCutsTheTitleAndCopiesAMatchingCover) {
    start();
    const std::string id = "draft-1-original";
    const std::string title(46, 'T');
    engine::Json level = complete_level(title, id);
    engine::Image cover(960, 540, 0x223344ff);
    ASSERT_TRUE(service->save_draft(level, &cover).ok);
    // Mark the stored cover as belonging to the stored geometry, as the editor does when it
    // confirms a cover.
    engine::Json stored = service->load_draft(id);
    stored["thumbnail_hash"] = VelmoraLevelDefinition::geometry_fingerprint(stored);
    ASSERT_TRUE(service->save_draft(stored).ok);

    CommunityResult copy = service->duplicate_creation(id);
    ASSERT_TRUE(copy.ok) << copy.error;
    const engine::Json copied = copy.value("level");
    EXPECT_EQ(copied["title"], "Copy of " + title.substr(0, 40));
    EXPECT_NE(copied["level_id"], id);
    EXPECT_EQ(copied["test_passed"], false);
    EXPECT_EQ(copied["created_at"], copied["updated_at"]);
    EXPECT_EQ(copy.value("cover_copied"), true);
    const std::string copy_id = copied["level_id"];
    EXPECT_EQ(read("Thumbnails/" + CommunityStorage::safe_file_component(copy_id) + ".jpg"),
              read("Thumbnails/" + id + ".jpg"));
    EXPECT_EQ(service->list_drafts().size(), 2u);
}

TEST_F(CommunityTest, DuplicatingWithAStaleCoverCopiesNoCover) {
    start();
    const std::string id = "draft-1-stale";
    engine::Json level = complete_level("Stale Cover", id);
    level["thumbnail_hash"] = std::string(64, 'a');  // belongs to some other geometry
    engine::Image cover(960, 540, 0x223344ff);
    ASSERT_TRUE(service->save_draft(level, &cover).ok);
    CommunityResult copy = service->duplicate_creation(id);
    ASSERT_TRUE(copy.ok) << copy.error;
    EXPECT_EQ(copy.value("cover_copied"), false);
    EXPECT_EQ(copy.value("level")["thumbnail_hash"], "");
    EXPECT_TRUE(copy.value("entry")["thumbnail_path"].get<std::string>().empty());
}

TEST_F(CommunityTest, PublishedAndPendingDraftsAreLocked) {
    start();
    ASSERT_TRUE(service->save_draft(complete_level("Published", "draft-1-pub")).ok);
    ASSERT_TRUE(service->save_draft(complete_level("Pending", "draft-1-pend")).ok);
    PublicationRecords &records = service->publications();
    ASSERT_TRUE(records.store("draft-1-pub", {{"state", "published"}, {"server_id", "x"}}));
    ASSERT_TRUE(records.store("draft-1-pend", {{"state", "pending"}}));

    for (const char *id : {"draft-1-pub", "draft-1-pend"}) {
        EXPECT_EQ(service->save_draft(complete_level("Again", id)).error,
                  "This level is locked because it has already been submitted for publication.");
        EXPECT_FALSE(service->delete_draft(id)) << id;
        EXPECT_FALSE(service->can_duplicate_creation(id)) << id;
    }
    std::vector<LibraryEntry> drafts = service->list_drafts();
    ASSERT_EQ(drafts.size(), 1u);  // the published draft is no longer listed
    EXPECT_EQ(drafts[0].id, "draft-1-pend");
    EXPECT_EQ(drafts[0].publication_pending, true);
    EXPECT_EQ(drafts[0].immutable, true);
}

TEST_F(CommunityTest, APublishedCopyCanBeCopied) {
    start();
    const std::string server_id = "0123456789abcdef0123456789abcdef";
    const std::string path = service->storage().path("Published/" + server_id + ".velmora");
    engine::Json level = complete_level("Live", server_id);
    LibraryEntry entry = service->_entry_from_level(level, path, "", "published");
    entry.source_draft_id = "draft-1-src";
    entry.published = true;
    ASSERT_TRUE(service->_commit_local_level(level, entry, nullptr).ok);
    EXPECT_TRUE(service->is_level_published(server_id));
    EXPECT_TRUE(service->can_duplicate_creation(server_id));
    EXPECT_TRUE(service->duplicate_creation(server_id).ok);
}

TEST_F(CommunityTest, ATamperedIndexDeletesNothingOutsideItsFolder) {
    start();
    const std::string id = "draft-1-tamper";
    ASSERT_TRUE(service->save_draft(complete_level("Tamper", id)).ok);
    write("precious.txt", "keep me");
    write("Thumbnails/other.jpg", "other cover");

    struct Case {
        std::string local_path, thumbnail_path;
    };
    for (const auto &[local_path, thumbnail_path] :
         std::vector<Case>{{service->storage().path("precious.txt"), ""},
                           {service->storage().path("Drafts/../precious.txt"), ""},
                           {service->storage().path("Drafts/" + id + ".velmora"),
                            service->storage().path("Thumbnails/other.jpg")}}) {
        service->_library[id].local_path = local_path;
        service->_library[id].thumbnail_path = thumbnail_path;
        EXPECT_FALSE(service->delete_draft(id)) << local_path;
        EXPECT_EQ(read("precious.txt"), "keep me");
        EXPECT_EQ(read("Thumbnails/other.jpg"), "other cover");
        EXPECT_TRUE(service->library_entry(id).has_value());
    }
}

TEST_F(CommunityTest, ATamperedIndexReadsAndCopiesNothingOutsideItsFolder) {
    start();
    const std::string id = "draft-1-reach";
    engine::Image cover(64, 36, 0x336699ff);
    ASSERT_TRUE(service->save_draft(complete_level("Reach", id), &cover).ok);
    ASSERT_FALSE(service->load_draft(id).empty());
    // A level and a cover of another course, outside the library's folders.
    write("elsewhere.velmora", VelmoraLevelDefinition::encode(complete_level("Elsewhere", id)));
    write("elsewhere.jpg", read("Thumbnails/" + id + ".jpg"));

    service->_library[id].local_path = service->storage().path("elsewhere.velmora");
    EXPECT_TRUE(service->load_draft(id).empty());
    EXPECT_FALSE(service->duplicate_creation(id).ok);

    service->_library[id].local_path = service->storage().path("Drafts/" + id + ".velmora");
    service->_library[id].thumbnail_path = service->storage().path("elsewhere.jpg");
    const CommunityResult copy = service->duplicate_creation(id);
    ASSERT_TRUE(copy.ok) << copy.error;
    EXPECT_FALSE(copy.value("cover_copied").get<bool>());
}

TEST_F(CommunityTest, TwoIdsOfOneFileNameCannotOverwriteEachOther) {
    start();
    ASSERT_TRUE(service->save_draft(complete_level("First", "draft-xy")).ok);
    const std::string first = read("Drafts/draft-xy.velmora");
    const CommunityResult second = service->save_draft(complete_level("Second", "draft-x/y"));
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error,
              "This level could not be saved: another saved level already uses its file name.");
    EXPECT_EQ(read("Drafts/draft-xy.velmora"), first);
    EXPECT_FALSE(service->library_entry("draft-x/y").has_value());
    EXPECT_EQ(service->load_draft("draft-xy")["title"], "First");
    // The same id saved again is its own file, not a collision.
    EXPECT_TRUE(service->save_draft(complete_level("First again", "draft-xy")).ok);
}

TEST_F(CommunityTest, AFailedIndexSaveOnDeletionRestoresTheFiles) {
    start();
    const std::string id = "draft-1-restore";
    engine::Image cover(64, 36, 0x998877ff);
    ASSERT_TRUE(service->save_draft(complete_level("Restore", id), &cover).ok);
    const std::string level_before = read("Drafts/" + id + ".velmora");
    const std::string cover_before = read("Thumbnails/" + id + ".jpg");
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, 1);
    EXPECT_FALSE(service->delete_draft(id));
    engine::IoFaults::reset();
    EXPECT_EQ(read("Drafts/" + id + ".velmora"), level_before);
    EXPECT_EQ(read("Thumbnails/" + id + ".jpg"), cover_before);
    EXPECT_TRUE(service->library_entry(id).has_value());
}

TEST_F(CommunityTest, DownloadListLeavesOutHiddenBlockedAndMissing) {
    start();
    auto add_download = [&](const std::string &id, const std::string &creator_id) {
        const std::string path = service->storage().path("Downloaded/" + id + ".velmora");
        engine::Json level = complete_level("Download " + id.substr(0, 4), id);
        LibraryEntry entry = service->_entry_from_level(level, path, "", "downloaded");
        entry.origin = "server";
        entry.creator_id = creator_id;
        ASSERT_TRUE(service->_commit_local_level(level, entry, nullptr).ok);
    };
    add_download("aaaa0000000000000000000000000000", "c1");
    add_download("bbbb0000000000000000000000000000", "c2");
    add_download("cccc0000000000000000000000000000", "c3");
    add_download("dddd0000000000000000000000000000", "c4");
    ASSERT_TRUE(service->personal_lists().hide("aaaa0000000000000000000000000000", {{"title", "x"}}));
    ASSERT_TRUE(service->personal_lists().block("c2", {{"creator", "y"}}));
    engine::remove_file(
        service->storage().path("Downloaded/cccc0000000000000000000000000000.velmora"));

    std::vector<LibraryEntry> downloads = service->list_downloaded();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].id, "dddd0000000000000000000000000000");

    int forgotten = 0;
    CommunityLevelService::CourseHooks hooks;
    hooks.forget_downloads = [&](const std::string &) { return ++forgotten > 1; };
    service->set_course_hooks(hooks);
    // The queue refuses the first time: nothing is deleted.
    EXPECT_FALSE(service->delete_download("dddd0000000000000000000000000000"));
    EXPECT_TRUE(service->delete_download("dddd0000000000000000000000000000"));
    EXPECT_TRUE(service->list_downloaded().empty());
}

TEST_F(CommunityTest, StoredLevelsAreReadThroughTheMemoAndReadAgainWhenChanged) {
    start();
    const std::string id = "eeee0000000000000000000000000000";
    const std::string path = service->storage().path("Downloaded/" + id + ".velmora");
    engine::Json level = complete_level("Memo", id);
    LibraryEntry entry = service->_entry_from_level(level, path, "", "downloaded");
    entry.origin = "server";
    ASSERT_TRUE(service->_commit_local_level(level, entry, nullptr).ok);
    EXPECT_EQ(service->_load_cached_level(id)["title"], "Memo");

    // Same length, same modification second, other content: decoded again.
    std::string text = read("Downloaded/" + id + ".velmora");
    const auto stamp = std::filesystem::last_write_time(engine::globalize_path(path));
    const std::size_t at = text.find("Memo");
    text.replace(at, 4, "Mind");
    ASSERT_EQ(engine::write_file(path, text), engine::OK);
    std::filesystem::last_write_time(engine::globalize_path(path), stamp);
    EXPECT_EQ(service->_load_cached_level(id)["title"], "Mind");

    // A draft is never served as a stored community level.
    ASSERT_TRUE(service->save_draft(complete_level("Draft", "draft-1-x")).ok);
    EXPECT_FALSE(service->_has_cached_level("draft-1-x"));
    // Without an entry, the published and downloaded folders are searched by the safe name.
    service->_library.erase(id);
    EXPECT_TRUE(service->_has_cached_level(id));
}

}  // namespace
}  // namespace velmora::test
