// The local library over a fresh user folder, with the publication states, votes and blocks it
// asks about held in sets: drafts, copies, listings, deletions, the journalled commits and their
// failures, the own-path checks on an edited index, the memo and the cover cache.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "community_fixture.h"
#include "engine/io/image.h"
#include "engine/io/unicode.h"
#include "game/community/local_library.h"

namespace velmora::test {
namespace {

// Runs a LocalLibrary against real files and checks three things after an operation: the returned
// result, the bytes on disk and the entry that find() gives. The library asks its host about
// publication, votes and blocks, and the lambdas answer from the fixture's sets at the time of the
// call, so a test changes that state by inserting an id. reload() stands for a restart and leaves
// just what the files hold. Failure tests arm engine::IoFaults right before the operation,
// counting from that point, so the number and order of renames in a commit are part of what they
// pin down.
class LocalLibraryTest : public CommunityTest {
protected:
    // The base fixture comes first, because starting the library already works on the user folder:
    // it creates its subfolders there.
    void SetUp() override {
        CommunityTest::SetUp();
        reload();
    }

    // A new library over the same folder, as after a restart of the game.
    void reload() {
        // The new library is built before the assignment destroys the old one, and load() runs
        // after that. The designated initialisers have to follow the order in which Host declares
        // its fields. The lambdas capture the fixture, not copies of the sets, so ids inserted
        // later in a test still count.
        library = std::make_unique<LocalLibrary>(
            storage,
            LocalLibrary::Host{
                .is_published = [this](const std::string &id) { return published.contains(id); },
                .is_publication_pending =
                    [this](const std::string &id) { return pending.contains(id); },
                .has_voted = [this](const std::string &id) { return voted.contains(id); },
                .is_blocked =
                    [this](const LibraryEntry &entry) {
                        // An entry without a creator is looked up as "", which matches nothing as
                        // long as no test inserts an empty creator id.
                        return hidden.contains(entry.id) ||
                               blocked_creators.contains(entry.creator_id.value_or(""));
                    },
                .remove_prepared_scenes =
                    [this](const engine::Json &level) { removed_scenes.push_back(level); },
                .changed = [this] { ++changes; }});
        library->load();
    }

    // Gives a path in the form the entries hold. The memo test has to pass it through
    // engine::globalize_path before std::filesystem can use it.
    std::string path(const std::string &relative) const { return storage.path(relative); }

    // A downloaded level committed straight into the library, as a finished download is.
    void add_download(const std::string &id, const std::string &creator_id = "") {
        // The title takes the first four characters of the id, so "abab0000..." becomes "Download
        // abab"; the test of a failing index relies on that text.
        engine::Json level = complete_level("Download " + id.substr(0, 4), id);
        LibraryEntry entry = library->entry_from_level(level, path("Downloaded/" + id + ".velmora"),
                                                       "", "downloaded");
        entry.origin = "server";
        if (!creator_id.empty()) entry.creator_id = creator_id;
        // A failed ASSERT here leaves just this helper, not the calling test, which then goes on
        // without the download.
        ASSERT_TRUE(library->commit_level(level, entry, nullptr).ok);
    }

    const CommunityStorage storage;
    std::set<std::string> published, pending, voted, hidden, blocked_creators;
    std::vector<engine::Json> removed_scenes;
    int changes = 0;
    // Declared last, so it is destroyed first, while the storage and the sets that its host
    // lambdas read are still alive.
    std::unique_ptr<LocalLibrary> library;
};

// ---- drafts ------------------------------------------------------------------------------------

TEST_F(LocalLibraryTest, StartUpCreatesTheFolders) {
    for (const char *folder : {"Drafts", "Published", "Downloaded", "Thumbnails"})
        EXPECT_TRUE(engine::folder_exists(file(folder))) << folder;
}

TEST_F(LocalLibraryTest, ADraftWithoutIdGetsANewDraftIdentifier) {
    engine::Json level = complete_level();
    // With the id gone, save_draft has to make one itself; the saved level, the entry and the file
    // name must then agree on it.
    level.erase("level_id");
    CommunityResult result = library->save_draft(level, nullptr);
    ASSERT_TRUE(result.ok) << result.error;
    const std::string id = result.value("level")["level_id"];
    EXPECT_TRUE(engine::matches_pattern(id, "draft-[0-9]+-[0-9a-f]{20}")) << id;
    EXPECT_EQ(result.value("entry")["id"], id);
    // The file name is the id passed through safe_file_component, not the raw id, so a lookup on
    // disk has to do the same.
    EXPECT_TRUE(engine::file_exists(
        file("Drafts/" + CommunityStorage::safe_file_component(id) + ".velmora")));
}

TEST_F(LocalLibraryTest, CoversAreBroughtToAtMost960By540) {
    struct Case {
        int width, height, stored_width, stored_height;
    };
    // 1920x1080 is halved and 800x450 already fits, so it is not enlarged. 1000x100 ends as the
    // full 960x540, although scaling in proportion would give 960x96: an oversized cover of
    // another shape is brought to the fixed frame.
    for (auto [w, h, sw, sh] : std::initializer_list<Case>{
             {1920, 1080, 960, 540}, {800, 450, 800, 450}, {1000, 100, 960, 540}}) {
        engine::Image cover(w, h, 0x808080ff);
        const std::string id = "draft-1-" + std::to_string(w) + "x" + std::to_string(h);
        ASSERT_TRUE(library->save_draft(complete_level("Cover Test", id), &cover).ok);
        // The size is taken from the decoded file, so this checks what was really written and not
        // what an entry claims.
        std::optional<engine::Image> stored = engine::Image::decode(
            read("Thumbnails/" + CommunityStorage::safe_file_component(id) + ".jpg"));
        ASSERT_TRUE(stored) << w;
        EXPECT_EQ(stored->width(), sw) << w;
        EXPECT_EQ(stored->height(), sh) << w;
        EXPECT_EQ(library->find(id)->thumbnail_path, library->thumbnail_path(id));
    }
}

// A null cover means "leave the cover alone", not "remove it". The comparison is by bytes, so the
// second save must not encode the picture again either, and the rebuilt entry must still point to
// it.
TEST_F(LocalLibraryTest, SavingWithoutACoverKeepsTheExistingCover) {
    const std::string id = "draft-1-keepcover";
    engine::Image cover(320, 180, 0x445566ff);
    ASSERT_TRUE(library->save_draft(complete_level("Keep", id), &cover).ok);
    const std::string before = read("Thumbnails/" + id + ".jpg");
    ASSERT_TRUE(library->save_draft(complete_level("Keep Again", id), nullptr).ok);
    EXPECT_EQ(read("Thumbnails/" + id + ".jpg"), before);
    EXPECT_EQ(library->find(id)->thumbnail_path, library->thumbnail_path(id));
}

TEST_F(LocalLibraryTest, DraftSavesListsLoadsAndDeletes) {
    const std::string id = "draft-1-roundtrip";
    ASSERT_TRUE(library->save_draft(complete_level("Round Trip", id), nullptr).ok);
    std::vector<LibraryEntry> drafts = library->list_drafts();
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].title, "Round Trip");
    EXPECT_EQ(drafts[0].publication_pending, false);
    // The count comes from the level that complete_level makes, so changing that helper's objects
    // changes this number.
    EXPECT_EQ(drafts[0].object_count, 2);
    EXPECT_EQ(library->load_draft(id)["title"], "Round Trip");

    // Saving may report changes too, so the counter starts again here and the deletion alone must
    // account for exactly one.
    changes = 0;
    EXPECT_TRUE(library->delete_draft(id));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(library->list_drafts().empty());
    EXPECT_FALSE(engine::file_exists(file("Drafts/" + id + ".velmora")));
    // Loading an unknown id gives an empty value rather than an error, so callers test for
    // empty().
    EXPECT_TRUE(library->load_draft(id).empty());
    // The deleted level's prepared scenes go with it.
    ASSERT_EQ(removed_scenes.size(), 1u);
    // The host receives the level's content and not just its id, so the library has to have the
    // level at hand when it deletes the file.
    EXPECT_EQ(removed_scenes[0]["level_id"], id);
    // And it stays gone after a restart.
    reload();
    // An entry still present here would mean that the deletion changed the memory but not the
    // index on disk.
    EXPECT_EQ(library->find(id), nullptr);
}

TEST_F(LocalLibraryTest, DraftsAreListedNewestFirst) {
    for (const char *id : {"draft-1-a", "draft-1-b", "draft-1-c"})
        ASSERT_TRUE(library->save_draft(complete_level("Order", id), nullptr).ok);
    // edit() hands out the stored entry itself, so these times take effect without a save. They
    // have one fixed format, in which text order is time order: March 2026, then January 2026,
    // then the last second of 2025. The expected b, a, c matches neither the order of saving nor
    // its reverse, so a list that ignores the times fails.
    library->edit("draft-1-a")->updated_at = "2026-01-02T00:00:00";
    library->edit("draft-1-b")->updated_at = "2026-03-01T00:00:00";
    library->edit("draft-1-c")->updated_at = "2025-12-31T23:59:59";
    std::vector<LibraryEntry> drafts = library->list_drafts();
    ASSERT_EQ(drafts.size(), 3u);
    EXPECT_EQ(drafts[0].id, "draft-1-b");
    EXPECT_EQ(drafts[1].id, "draft-1-a");
    EXPECT_EQ(drafts[2].id, "draft-1-c");
}

TEST_F(LocalLibraryTest, AnEntryKeepsItsCountsAcrossASaveAndShowsTheVote) {
    const std::string id = "draft-1-counts";
    ASSERT_TRUE(library->save_draft(complete_level("Counts", id), nullptr).ok);
    library->edit(id)->votes = 7;
    library->edit(id)->best_time = 12.5;
    // Changes made through edit() are in memory until save_index() writes them; without this call
    // the reload below would lose the 7 votes and the time of 12.5.
    ASSERT_EQ(library->save_index(), engine::OK);
    voted.insert(id);
    reload();
    // The second save takes its title from the new level, but votes and best time are not part of
    // that level and must be carried over from the earlier entry.
    ASSERT_TRUE(library->save_draft(complete_level("Counts Again", id), nullptr).ok);
    const LibraryEntry *entry = library->find(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->title, "Counts Again");
    EXPECT_EQ(entry->votes, 7);
    EXPECT_EQ(entry->best_time, 12.5);
    // Nothing here set this flag on the entry; it comes from the host's has_voted answer.
    EXPECT_TRUE(entry->voted);
}

TEST_F(LocalLibraryTest, DuplicatingCutsTheTitleAndCopiesAMatchingCover) {
    const std::string id = "draft-1-original";
    // 46 characters are six more than the copy keeps. "Copy of " adds 8 to the 40 that remain, so
    // the new title has 48.
    const std::string title(46, 'T');
    engine::Json level = complete_level(title, id);
    engine::Image cover(960, 540, 0x223344ff);
    ASSERT_TRUE(library->save_draft(level, &cover).ok);
    // Mark the stored cover as belonging to the stored geometry, as the editor does when it
    // confirms a cover.
    engine::Json stored = library->load_draft(id);
    // The fingerprint is taken from the level as loaded back, since that is the geometry
    // duplicate_creation will compare with the hash. The save that follows passes no cover, which
    // keeps the picture already stored.
    stored["thumbnail_hash"] = VelmoraLevelDefinition::geometry_fingerprint(stored);
    ASSERT_TRUE(library->save_draft(stored, nullptr).ok);

    CommunityResult copy = library->duplicate_creation(id);
    ASSERT_TRUE(copy.ok) << copy.error;
    const engine::Json copied = copy.value("level");
    EXPECT_EQ(copied["title"], "Copy of " + title.substr(0, 40));
    EXPECT_NE(copied["level_id"], id);
    // A copy starts as a creation of its own: new id, test result cleared, and one moment for both
    // its creation and its last change.
    EXPECT_EQ(copied["test_passed"], false);
    EXPECT_EQ(copied["created_at"], copied["updated_at"]);
    EXPECT_EQ(copy.value("cover_copied"), true);
    const std::string copy_id = copied["level_id"];
    // Equal bytes show that the cover was copied as a file, not decoded and encoded again, which
    // could lose quality.
    EXPECT_EQ(read("Thumbnails/" + CommunityStorage::safe_file_component(copy_id) + ".jpg"),
              read("Thumbnails/" + id + ".jpg"));
    EXPECT_EQ(library->list_drafts().size(), 2u);
}

TEST_F(LocalLibraryTest, DuplicatingWithAStaleCoverCopiesNoCover) {
    const std::string id = "draft-1-stale";
    engine::Json level = complete_level("Stale Cover", id);
    level["thumbnail_hash"] = std::string(64, 'a');  // belongs to some other geometry
    engine::Image cover(960, 540, 0x223344ff);
    // The cover file does exist here, so the mismatch between hash and geometry alone decides that
    // it stays behind.
    ASSERT_TRUE(library->save_draft(level, &cover).ok);
    CommunityResult copy = library->duplicate_creation(id);
    ASSERT_TRUE(copy.ok) << copy.error;
    EXPECT_EQ(copy.value("cover_copied"), false);
    // The hash and the cover path are both cleared, so the copy does not claim a picture it lacks.
    EXPECT_EQ(copy.value("level")["thumbnail_hash"], "");
    EXPECT_TRUE(copy.value("entry")["thumbnail_path"].get<std::string>().empty());
}

TEST_F(LocalLibraryTest, PublishedAndPendingDraftsAreLocked) {
    ASSERT_TRUE(library->save_draft(complete_level("Published", "draft-1-pub"), nullptr).ok);
    ASSERT_TRUE(library->save_draft(complete_level("Pending", "draft-1-pend"), nullptr).ok);
    // The ids are inserted after both saves, because a save under a published or pending id is
    // refused.
    published.insert("draft-1-pub");
    pending.insert("draft-1-pend");

    // Both states lock a draft in the same way: saving, deleting and copying are refused. They
    // differ in the list below, where the pending draft remains and carries its flags while the
    // published one drops out.
    for (const char *id : {"draft-1-pub", "draft-1-pend"}) {
        EXPECT_EQ(library->save_draft(complete_level("Again", id), nullptr).error,
                  "This level is locked because it has already been submitted for publication.");
        EXPECT_FALSE(library->delete_draft(id)) << id;
        EXPECT_FALSE(library->can_duplicate_creation(id)) << id;
        EXPECT_EQ(library->duplicate_creation(id).error,
                  "Only your own saved creations can be copied. Confirm any pending publication "
                  "first.")
            << id;
    }
    std::vector<LibraryEntry> drafts = library->list_drafts();
    ASSERT_EQ(drafts.size(), 1u);  // the published draft is no longer listed
    EXPECT_EQ(drafts[0].id, "draft-1-pend");
    EXPECT_EQ(drafts[0].publication_pending, true);
    EXPECT_EQ(drafts[0].immutable, true);
}

// A published copy is listed with the drafts, locked, until a publication of its draft is
// pending again; a download is never the player's own.
TEST_F(LocalLibraryTest, APublishedCopyIsListedAndCopiedButADownloadIsNot) {
    const std::string server_id = "0123456789abcdef0123456789abcdef";
    engine::Json level = complete_level("Live", server_id);
    LibraryEntry entry = library->entry_from_level(
        level, path("Published/" + server_id + ".velmora"), "", "published");
    // This link ties the published copy to the draft it came from; the pending check at the end of
    // the test works through it and not through the server id.
    entry.source_draft_id = "draft-1-src";
    ASSERT_TRUE(library->commit_level(level, entry, nullptr).ok);
    add_download("aaaa0000000000000000000000000000");

    std::vector<LibraryEntry> drafts = library->list_drafts();
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_TRUE(drafts[0].published);
    EXPECT_TRUE(drafts[0].immutable);
    // Both entries have server ids, so the source recorded in the entry, "published" or
    // "downloaded", has to tell them apart.
    EXPECT_TRUE(library->can_duplicate_creation(server_id));
    EXPECT_FALSE(library->can_duplicate_creation("aaaa0000000000000000000000000000"));
    EXPECT_FALSE(library->delete_draft(server_id));  // not a draft

    // While the source draft is pending again, its published copy is neither listed nor open to
    // copying, even though its own id is not in the pending set.
    pending.insert("draft-1-src");
    EXPECT_TRUE(library->list_drafts().empty());
    EXPECT_FALSE(library->can_duplicate_creation(server_id));
}

// safe_file_component drops the slash, so "draft-x/y" and "draft-xy" both lead to
// Drafts/draft-xy.velmora. The second id must be refused before anything is written, and it must
// leave no entry behind, or two entries would share one file.
TEST_F(LocalLibraryTest, TwoIdsOfOneFileNameCannotOverwriteEachOther) {
    ASSERT_TRUE(library->save_draft(complete_level("First", "draft-xy"), nullptr).ok);
    const std::string first = read("Drafts/draft-xy.velmora");
    const CommunityResult second =
        library->save_draft(complete_level("Second", "draft-x/y"), nullptr);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error,
              "This level could not be saved: another saved level already uses its file name.");
    EXPECT_EQ(read("Drafts/draft-xy.velmora"), first);
    EXPECT_EQ(library->find("draft-x/y"), nullptr);
    EXPECT_EQ(library->load_draft("draft-xy")["title"], "First");
    // The same id saved again is its own file, not a collision.
    EXPECT_TRUE(library->save_draft(complete_level("First again", "draft-xy"), nullptr).ok);
}

// ---- an edited index ---------------------------------------------------------------------------

TEST_F(LocalLibraryTest, ATamperedIndexDeletesNothingOutsideItsFolder) {
    const std::string id = "draft-1-tamper";
    ASSERT_TRUE(library->save_draft(complete_level("Tamper", id), nullptr).ok);
    write("precious.txt", "keep me");
    write("Thumbnails/other.jpg", "other cover");

    struct Case {
        std::string local_path, thumbnail_path;
    };
    // The first path lies outside Drafts. The second begins with the right folder but leaves it
    // through "..", so comparing the start of the text would not be enough. In the third the level
    // path is right and the cover belongs to another id, which must stop the whole deletion, not
    // just that of the cover.
    for (const auto &[local_path, thumbnail_path] :
         std::vector<Case>{{path("precious.txt"), ""},
                           {path("Drafts/../precious.txt"), ""},
                           {path("Drafts/" + id + ".velmora"), path("Thumbnails/other.jpg")}}) {
        library->edit(id)->local_path = local_path;
        library->edit(id)->thumbnail_path = thumbnail_path;
        EXPECT_FALSE(library->delete_draft(id)) << local_path;
        EXPECT_EQ(read("precious.txt"), "keep me");
        EXPECT_EQ(read("Thumbnails/other.jpg"), "other cover");
        // The entry stays as well: a refused deletion changes neither the files nor the index.
        EXPECT_NE(library->find(id), nullptr);
    }
}

TEST_F(LocalLibraryTest, ATamperedIndexReadsAndCopiesNothingOutsideItsFolder) {
    const std::string id = "draft-1-reach";
    engine::Image cover(64, 36, 0x336699ff);
    ASSERT_TRUE(library->save_draft(complete_level("Reach", id), &cover).ok);
    // Shows that the draft loads before the edit, so the empty result further down is due to the
    // changed path.
    ASSERT_FALSE(library->load_draft(id).empty());
    // A level and a cover of another course, outside the library's folders.
    write("elsewhere.velmora", VelmoraLevelDefinition::encode(complete_level("Elsewhere", id)));
    write("elsewhere.jpg", read("Thumbnails/" + id + ".jpg"));

    library->edit(id)->local_path = path("elsewhere.velmora");
    EXPECT_TRUE(library->load_draft(id).empty());
    EXPECT_FALSE(library->duplicate_creation(id).ok);

    // With its own level path back, the draft can be copied again. A cover outside the folder does
    // not stop the copy, as it stops a deletion; it is just left out.
    library->edit(id)->local_path = path("Drafts/" + id + ".velmora");
    library->edit(id)->thumbnail_path = path("elsewhere.jpg");
    const CommunityResult copy = library->duplicate_creation(id);
    ASSERT_TRUE(copy.ok) << copy.error;
    EXPECT_FALSE(copy.value("cover_copied").get<bool>());
}

// An own path is built from the source's folder, the id and the file extension. An empty stored
// path gives the default name, and a stored one is accepted with its extension in other letter
// case and returned as it was written. With the wrong folder, id or extension the answer is "",
// which callers take as "no file of ours".
TEST_F(LocalLibraryTest, OwnPathsAreTheIdsFilesInTheSourcesFolder) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char *source;
        std::string stored, own;
    };
    for (const Case &c : std::vector<Case>{
             {"draft", "", path("Drafts/" + id + ".velmora")},
             {"draft", path("Drafts/" + id + ".Velmora"), path("Drafts/" + id + ".Velmora")},
             {"published", path("Published/" + id + ".velmora"),
              path("Published/" + id + ".velmora")},
             {"downloaded", path("Downloaded/" + id + ".velmora"),
              path("Downloaded/" + id + ".velmora")},
             {"downloaded", path("Published/" + id + ".velmora"), ""},  // another folder
             {"draft", path("Drafts/other.velmora"), ""},               // another id
             {"draft", path("Drafts/" + id + ".json"), ""},             // another kind
         }) {
        LibraryEntry entry;
        entry.source = c.source;
        entry.local_path = c.stored;
        EXPECT_EQ(library->own_level_path(id, entry), c.own) << c.source << " " << c.stored;
    }
    LibraryEntry entry;
    // Covers follow the same rule in a single folder, whatever the source: nothing stored gives
    // the default name, and another id's cover gives "".
    EXPECT_EQ(library->own_cover_path(id, entry), path("Thumbnails/" + id + ".jpg"));
    entry.thumbnail_path = path("Thumbnails/other.jpg");
    EXPECT_EQ(library->own_cover_path(id, entry), "");
}

// ---- downloads and the memo --------------------------------------------------------------------

TEST_F(LocalLibraryTest, DownloadListLeavesOutHiddenBlockedAndMissing) {
    // Four downloads, of which three drop out for a different reason: aaaa by its hidden id, bbbb
    // by its creator c2, and cccc because its file is removed without telling the library. So dddd
    // alone must remain.
    add_download("aaaa0000000000000000000000000000", "c1");
    add_download("bbbb0000000000000000000000000000", "c2");
    add_download("cccc0000000000000000000000000000", "c3");
    add_download("dddd0000000000000000000000000000", "c4");
    hidden.insert("aaaa0000000000000000000000000000");
    blocked_creators.insert("c2");
    engine::remove_file(path("Downloaded/cccc0000000000000000000000000000.velmora"));

    std::vector<LibraryEntry> downloads = library->list_downloaded();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].id, "dddd0000000000000000000000000000");
    // The two deletions are not interchangeable: delete_draft refuses a downloaded entry and
    // leaves it in place for delete_download.
    EXPECT_FALSE(library->delete_draft("dddd0000000000000000000000000000"));  // not a draft
    EXPECT_TRUE(library->delete_download("dddd0000000000000000000000000000"));
    EXPECT_TRUE(library->list_downloaded().empty());
}

TEST_F(LocalLibraryTest, StoredLevelsAreReadThroughTheMemoAndReadAgainWhenChanged) {
    const std::string id = "eeee0000000000000000000000000000";
    const std::string level_path = path("Downloaded/" + id + ".velmora");
    engine::Json level = complete_level("Memo", id);
    LibraryEntry entry = library->entry_from_level(level, level_path, "", "downloaded");
    entry.origin = "server";
    ASSERT_TRUE(library->commit_level(level, entry, nullptr).ok);
    // This first read fills the memo, which the rewritten file below must not be answered from.
    EXPECT_EQ(library->load_cached_level(id)["title"], "Memo");

    // Same length, same modification second, other content: decoded again.
    std::string text = read("Downloaded/" + id + ".velmora");
    const auto stamp = std::filesystem::last_write_time(engine::globalize_path(level_path));
    const std::size_t at = text.find("Memo");
    // "Mind" is as long as "Memo", and the old write time is put back afterwards, so size and time
    // say nothing and the content itself has to reveal the change. If the title were not found as
    // plain text, replace() would throw on the npos position and the test would fail here.
    text.replace(at, 4, "Mind");
    ASSERT_EQ(engine::write_file(level_path, text), engine::OK);
    std::filesystem::last_write_time(engine::globalize_path(level_path), stamp);
    EXPECT_EQ(library->load_cached_level(id)["title"], "Mind");

    // A draft is never served as a stored community level.
    ASSERT_TRUE(library->save_draft(complete_level("Draft", "draft-1-x"), nullptr).ok);
    // The draft exists and is readable, but has_cached_level answers for published and downloaded
    // levels.
    EXPECT_FALSE(library->has_cached_level("draft-1-x"));
    // Without an entry, the published and downloaded folders are searched by the safe name.
    write(LocalLibrary::INDEX_PATH, "{}");
    reload();
    EXPECT_TRUE(library->has_cached_level(id));
}

TEST_F(LocalLibraryTest, CoverCacheSharesATextureUntilTheFileChanges) {
    const std::string cover = path("Thumbnails/c.jpg");
    ASSERT_EQ(engine::write_file(cover, engine::Image(8, 8, 0xff0000ff).encode_jpeg(0.9)),
              engine::OK);
    auto first = library->texture_from_file(cover);
    ASSERT_TRUE(first);
    // Asking twice for an unchanged file gives the identical texture, not an equal one loaded
    // again.
    EXPECT_EQ(library->texture_from_file(cover), first);
    ASSERT_EQ(engine::write_file(cover, engine::Image(4, 4, 0x00ff00ff).encode_jpeg(0.9)),
              engine::OK);
    auto second = library->texture_from_file(cover);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // A file that no longer decodes must give nothing; handing out the last good texture would
    // show a cover that is gone.
    ASSERT_EQ(engine::write_file(cover, "not a picture"), engine::OK);
    EXPECT_FALSE(library->texture_from_file(cover));
}

// ---- commits and their failures ----------------------------------------------------------------

// Every rename of a commit fails once: the three backups, the journal, then the level, cover and
// index. The files and the entry stay exactly as before; only a failed index names the library.
TEST_F(LocalLibraryTest, AFailedCommitStepLeavesTheFilesAndEntryAsTheyWere) {
    engine::Json level = complete_level("First Title", "draft-1-aaaaaaaaaaaaaaaaaaaa");
    engine::Image cover(1280, 720, 0x336699ff);
    ASSERT_TRUE(library->save_draft(level, &cover).ok);
    const std::string level_before = read("Drafts/draft-1-aaaaaaaaaaaaaaaaaaaa.velmora");
    const std::string cover_before = read("Thumbnails/draft-1-aaaaaaaaaaaaaaaaaaaa.jpg");
    const std::string index_before = read(LocalLibrary::INDEX_PATH);
    // Two missing files would both read as empty and compare equal, so the checks in the loop mean
    // something only if there was content before.
    ASSERT_FALSE(level_before.empty());
    ASSERT_FALSE(cover_before.empty());

    level["title"] = "Second Title";
    engine::Image other(640, 360, 0xff0000ff);
    // The later the step, the more has to be undone. At 5 the level fails to move into place; at 6
    // the new level is already there and must go back; at 7 both level and cover are new and the
    // index fails, which gives the other message.
    for (int nth = 1; nth <= 7; ++nth) {
        // Clears the count of the previous round, so that nth again counts from the first rename
        // of this save.
        engine::IoFaults::reset();
        engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, nth);
        changes = 0;
        CommunityResult result = library->save_draft(level, &other);
        EXPECT_FALSE(result.ok) << nth;
        EXPECT_EQ(result.error, nth == 7 ? "The level library could not be saved. Your previous "
                                           "files were kept."
                                         : "The level or cover could not be saved on this device.")
            << nth;
        EXPECT_EQ(read("Drafts/draft-1-aaaaaaaaaaaaaaaaaaaa.velmora"), level_before) << nth;
        EXPECT_EQ(read("Thumbnails/draft-1-aaaaaaaaaaaaaaaaaaaa.jpg"), cover_before) << nth;
        EXPECT_EQ(read(LocalLibrary::INDEX_PATH), index_before) << nth;
        // The entry in memory must be rolled back along with the files, and listeners hear nothing
        // of a save that did not happen.
        EXPECT_EQ(library->find("draft-1-aaaaaaaaaaaaaaaaaaaa")->title, "First Title");
        EXPECT_EQ(changes, 0) << nth;
    }
}

TEST_F(LocalLibraryTest, AnUnreadablePreviousFileRefusesTheCommitBeforeWriting) {
    engine::Json level = complete_level("Title", "draft-1-bbbbbbbbbbbbbbbbbbbb");
    ASSERT_TRUE(library->save_draft(level, nullptr).ok);
    // The first read of a save is that of the file it is about to replace. The commit stops there,
    // since without the earlier bytes it could not put them back if a later step failed.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Read, 1);
    CommunityResult result = library->save_draft(level, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "The previous saved level could not be read.");
}

// A real process dies between the writes of a commit; the next start finds either the old or
// the new level, cover and index, never a mix.
TEST_F(LocalLibraryTest, ACrashInsideACommitLeavesOldOrNewNeverAMix) {
    const std::string id = "draft-1-cccccccccccccccccccc";
    engine::Json level = complete_level("Old Title", id);
    engine::Image cover(960, 540, 0x112233ff);
    ASSERT_TRUE(library->save_draft(level, &cover).ok);
    const std::string old_level = read("Drafts/" + id + ".velmora");
    const std::string old_cover = read("Thumbnails/" + id + ".jpg");

    // Seven renames make the commit (three backups, the journal, level, cover, index); a crash
    // before any of them is undone at the next start, and with no crash the new files stand.
    for (int nth = 1; nth <= 8; ++nth) {
        // The child has its own copy of the library and of the armed fault but writes to the same
        // files, so the parent sees just what reached the disk.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::IoFaults::fail_nth(engine::IoFaults::Operation::CrashBeforeRename, nth);
            engine::Json changed = level;
            changed["title"] = "New Title";
            engine::Image new_cover(960, 540, 0xddeeffff);
            library->save_draft(changed, &new_cover);
            // Returning instead would let the child run the rest of this test and the tests after
            // it as a second test process.
            _exit(0);  // dies without any clean-up, as a killed process would
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Checks that the child ended by exiting and not by a signal; its exit code is not
        // compared.
        ASSERT_TRUE(WIFEXITED(status));

        // Loading performs the recovery. Even at nth 7, with the new level and cover already in
        // place, it has to bring the old ones back, because the index rename completes the commit.
        reload();
        const std::string now_level = read("Drafts/" + id + ".velmora");
        const std::string now_cover = read("Thumbnails/" + id + ".jpg");
        const std::string title = library->find(id)->title;
        if (nth <= 7) {
            EXPECT_EQ(now_level, old_level) << nth;
            EXPECT_EQ(now_cover, old_cover) << nth;
            EXPECT_EQ(title, "Old Title") << nth;
        } else {
            // The title is decoded rather than comparing bytes, since an encoded level carries the
            // time of its writing and the child's text is not known here.
            EXPECT_EQ(VelmoraLevelDefinition::decode(now_level)["title"], "New Title");
            EXPECT_NE(now_cover, old_cover);
            EXPECT_EQ(title, "New Title");
        }
    }
}

TEST_F(LocalLibraryTest, AFailedIndexSaveOnDeletionRestoresTheFiles) {
    const std::string id = "draft-1-restore";
    engine::Image cover(64, 36, 0x998877ff);
    ASSERT_TRUE(library->save_draft(complete_level("Restore", id), &cover).ok);
    const std::string level_before = read("Drafts/" + id + ".velmora");
    const std::string cover_before = read("Thumbnails/" + id + ".jpg");
    // One failed rename makes the whole deletion fail: the level and cover must be there
    // afterwards with the same bytes, and the entry must still be found.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, 1);
    EXPECT_FALSE(library->delete_draft(id));
    engine::IoFaults::reset();
    EXPECT_EQ(read("Drafts/" + id + ".velmora"), level_before);
    EXPECT_EQ(read("Thumbnails/" + id + ".jpg"), cover_before);
    EXPECT_NE(library->find(id), nullptr);
}

TEST_F(LocalLibraryTest, StagedCommitRecoversAnInterruptedEarlierCommit) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string level_path = path("Downloaded/" + id + ".velmora");
    engine::Json level = complete_level("Downloaded", id);
    LibraryEntry entry = library->entry_from_level(level, level_path, "", "downloaded");
    entry.origin = "server";

    // An earlier commit moved the old file aside and died before the new one arrived.
    write("Downloaded/" + id + ".velmora.download-backup", "old level");
    // Encoded once: the text carries the time of its writing.
    const std::string staged = VelmoraLevelDefinition::encode(level);
    write("DownloadStaging/" + id + ".velmora", staged);
    // The three renames are the backup back to its name, the same file aside again, and the staged
    // file into place. Without the interrupted commit the first would not occur, and the third
    // would be the index, as in the last test of this file.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, 3);
    CommunityResult failed =
        library->commit_staged_download_level(entry, path("DownloadStaging/" + id + ".velmora"));
    // The backup came back first, then was moved aside again; the failed move put it back.
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(read("Downloaded/" + id + ".velmora"), "old level");

    engine::IoFaults::reset();
    // The staged file is not written again for this second try: a failed move leaves it where it
    // was, so the commit can simply be repeated.
    CommunityResult ok =
        library->commit_staged_download_level(entry, path("DownloadStaging/" + id + ".velmora"));
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(read("Downloaded/" + id + ".velmora"), staged);
    EXPECT_FALSE(engine::file_exists(file("Downloaded/" + id + ".velmora.download-backup")));
    EXPECT_NE(library->find(id), nullptr);
}

TEST_F(LocalLibraryTest, StagedCommitWithBothFilesDropsTheStaleBackup) {
    const std::string id = "fedcba9876543210fedcba9876543210";
    engine::Json level = complete_level("Downloaded", id);
    LibraryEntry entry =
        library->entry_from_level(level, path("Downloaded/" + id + ".velmora"), "", "downloaded");
    // When the level is there under its own name, the backup is left over from a commit that got
    // through, so it must not replace the current file. The texts are not real levels: the commit
    // moves the staged file without decoding it and takes the entry from its caller.
    write("Downloaded/" + id + ".velmora", "current");
    write("Downloaded/" + id + ".velmora.download-backup", "stale");
    write("DownloadStaging/x.velmora", "new");
    ASSERT_TRUE(library->commit_staged_download_level(entry, path("DownloadStaging/x.velmora")).ok);
    EXPECT_EQ(read("Downloaded/" + id + ".velmora"), "new");
    EXPECT_FALSE(engine::file_exists(file("Downloaded/" + id + ".velmora.download-backup")));
}

// A staged download's index save fails: the earlier file is back under its name, the staged one
// is gone, and the entry is the earlier one.
TEST_F(LocalLibraryTest, AStagedCommitWhoseIndexFailsPutsTheEarlierLevelBack) {
    const std::string id = "abab0000000000000000000000000000";
    add_download(id);
    const std::string before = read("Downloaded/" + id + ".velmora");
    engine::Json level = complete_level("Newer", id);
    LibraryEntry entry =
        library->entry_from_level(level, path("Downloaded/" + id + ".velmora"), "", "downloaded");
    write("DownloadStaging/y.velmora", "newer");
    // The move aside, the staged file into place, then the index.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, 3);
    const CommunityResult result =
        library->commit_staged_download_level(entry, path("DownloadStaging/y.velmora"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "The level library could not be saved. Your previous files were kept.");
    EXPECT_EQ(read("Downloaded/" + id + ".velmora"), before);
    // The title shows that the entry in memory went back too: "Download abab" is from
    // add_download, while the refused entry was called "Newer".
    EXPECT_EQ(library->find(id)->title, "Download abab");
}

}  // namespace
}  // namespace velmora::test
