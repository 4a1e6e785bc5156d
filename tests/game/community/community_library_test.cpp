// The local library as the service's callers reach it: the locks of the publication records, the
// published copies it counts as published, and the hidden levels, blocked creators and download
// hooks it consults. The library's own behaviour is tested in local_library_test.cpp.
#include <gtest/gtest.h>

#include "community_fixture.h"

namespace velmora::test {
namespace {

// A publication record locks the draft with the same id against saving, deleting and copying,
// whether its state is pending or published. The two states differ in the list: a pending draft
// stays visible with its flags set, a published one drops out.
TEST_F(CommunityTest, PublishedAndPendingDraftsAreLocked) {
    start();
    // Both drafts are saved before their records are stored, because saving is refused once a
    // record exists.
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

// The lock applies to the draft, not to the published copy, which may be duplicated into a new
// creation. The copy is committed straight to the library under its server id, so no server is
// needed.
TEST_F(CommunityTest, APublishedCopyCanBeCopied) {
    start();
    const std::string server_id = "0123456789abcdef0123456789abcdef";
    const std::string path = service->storage().path("Published/" + server_id + ".velmora");
    engine::Json level = complete_level("Live", server_id);
    LibraryEntry entry = service->library().entry_from_level(level, path, "", "published");
    // Names the draft the copy came from. No such draft is saved here, so the copy must be usable
    // without it.
    entry.source_draft_id = "draft-1-src";
    entry.published = true;
    ASSERT_TRUE(service->library().commit_level(level, entry, nullptr).ok);
    EXPECT_TRUE(service->is_level_published(server_id));
    EXPECT_TRUE(service->can_duplicate_creation(server_id));
    EXPECT_TRUE(service->duplicate_creation(server_id).ok);
}

// Four downloads are stored and three drop out, each for one reason: the first is hidden, the
// creator of the second is blocked, and the file of the third is gone. Only the fourth is listed,
// and it then serves for the deletion checks.
TEST_F(CommunityTest, DownloadListLeavesOutHiddenBlockedAndMissing) {
    start();
    // Each download gets its own creator id, so that blocking one creator removes exactly one
    // level from the list.
    auto add_download = [&](const std::string &id, const std::string &creator_id) {
        const std::string path = service->storage().path("Downloaded/" + id + ".velmora");
        engine::Json level = complete_level("Download " + id.substr(0, 4), id);
        LibraryEntry entry = service->library().entry_from_level(level, path, "", "downloaded");
        entry.origin = "server";
        entry.creator_id = creator_id;
        ASSERT_TRUE(service->library().commit_level(level, entry, nullptr).ok);
    };
    add_download("aaaa0000000000000000000000000000", "c1");
    add_download("bbbb0000000000000000000000000000", "c2");
    add_download("cccc0000000000000000000000000000", "c3");
    add_download("dddd0000000000000000000000000000", "c4");
    ASSERT_TRUE(service->personal_lists().hide("aaaa0000000000000000000000000000", {{"title", "x"}}));
    ASSERT_TRUE(service->personal_lists().block("c2", {{"creator", "y"}}));
    // Removes the level file behind the library's back; the entry committed for it is not touched.
    engine::remove_file(
        service->storage().path("Downloaded/cccc0000000000000000000000000000.velmora"));

    std::vector<LibraryEntry> downloads = service->list_downloaded();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].id, "dddd0000000000000000000000000000");

    int forgotten = 0;
    CommunityLevelService::CourseHooks hooks;
    // Counts its calls and agrees from the second one on: 1 > 1 is false, 2 > 1 is true. A
    // deletion must ask this hook first and leave everything in place when it refuses.
    hooks.forget_downloads = [&](const std::string &) { return ++forgotten > 1; };
    service->set_course_hooks(hooks);
    int changes = 0;
    // The signal may fire only for the deletion that succeeds, so the count goes from 0 to 1 over
    // the two attempts.
    service->library_changed.connect([&] { ++changes; });
    // The queue refuses the first time: nothing is deleted.
    EXPECT_FALSE(service->delete_download("dddd0000000000000000000000000000"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(service->delete_download("dddd0000000000000000000000000000"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(service->list_downloaded().empty());
}

}  // namespace
}  // namespace velmora::test
