#include "engine/core/log.h"
#include "engine/io/atomic_file_group.h"
#include "engine/io/atomic_write.h"
#include "engine/io/file_access.h"
#include "engine/io/file_system.h"
#include "engine/io/io_faults.h"
#include "engine/io/paths.h"
#include "engine/io/resources.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace engine;
using Op = IoFaults::Operation;

// Points the user folder and the package root at fresh temporary folders.
class Files : public ::testing::Test {
protected:
    // The variables have to be set before a test resolves its first path, or it would work on the
    // real user folder.
    void SetUp() override {
        IoFaults::reset();
        setenv("VELMORA_USER_DIR", user.path().c_str(), 1);
        setenv("VELMORA_ASSETS", assets.path().c_str(), 1);
    }
    // Faults and variables outlive the fixture object, so a test that stopped early at a failed
    // assertion must not pass them on to the next one.
    void TearDown() override {
        IoFaults::reset();
        unsetenv("VELMORA_USER_DIR");
        unsetenv("VELMORA_ASSETS");
    }
    std::string read(const std::string &path) { return read_file(path).bytes; }
    // Yields bare names such as "settings.cfg" without the scheme, and covers just the top level
    // of the user folder.
    std::vector<std::string> user_files() { return list_files("userdata://"); }

    TempFolder user;
    TempFolder assets;
};

TEST_F(Files, SchemesResolveInsideTheirRootsAndNeverClimbOut) {
    EXPECT_EQ(globalize_path("userdata://CommunityLevels//library.json"),
              user.path() + "/CommunityLevels/library.json");
    // "." is dropped and ".." removes "b", so a/./b/../c.cfg becomes a/c.cfg and stays inside the
    // root.
    EXPECT_EQ(globalize_path("userdata://a/./b/../c.cfg"), user.path() + "/a/c.cfg");
    EXPECT_EQ(globalize_path("assets://Menu/x.jpg"), assets.path() + "/Menu/x.jpg");
    EXPECT_EQ(globalize_path("/tmp/plain"), "/tmp/plain");
    // Going up is refused once it passes the root: in a/../../x the first ".." cancels "a" and the
    // second would leave. Backslashes count as separators here, so the last path escapes in the
    // same way.
    for (const char *escape :
         {"userdata://../x", "userdata://a/../../x", "assets://..", "userdata://a\\..\\..\\x"}) {
        EXPECT_EQ(globalize_path(escape), "") << escape;
    }
    // An escaping path resolves to an empty string, and the read and write helpers turn that into
    // ERR_FILE_BAD_PATH instead of touching a file.
    EXPECT_EQ(write_file("userdata://../evil.txt", "x"), ERR_FILE_BAD_PATH);
    EXPECT_EQ(read_file("userdata://../evil.txt").error, ERR_FILE_BAD_PATH);
    EXPECT_EQ(canonical_resource_path("Menu//Assets/./a.jpg"), "assets://Menu/Assets/a.jpg");
    EXPECT_EQ(canonical_resource_path("assets://Menu/a.jpg"), "assets://Menu/a.jpg");
    EXPECT_EQ(canonical_resource_path("../a.jpg"), "");
}

TEST_F(Files, UserFolderFollowsXdgWhenNotOverridden) {
    unsetenv("VELMORA_USER_DIR");
    const char *old_xdg = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid after the setenv
    // below. An unset variable is told apart by old_xdg, not by the empty copy.
    const std::string saved = old_xdg ? old_xdg : "";
    setenv("XDG_DATA_HOME", user.path().c_str(), 1);
    EXPECT_EQ(user_data_dir(), user.path() + "/velmora");
    EXPECT_TRUE(folder_exists(user.path() + "/velmora"));
    // TearDown knows nothing of this variable, so it is put back here. The checks above are
    // EXPECT, not ASSERT, so a failure still reaches this point.
    if (old_xdg) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(Files, ResourcesAreFoundListedAndReadByResourcePath) {
    ASSERT_EQ(make_folder(assets.path() + "/Menu/Assets/sub"), OK);
    TempFolder::write(assets.file("Menu/Assets/menu_oak_sky.jpg"), "jpeg");
    TempFolder::write(assets.file("Menu/Assets/b.png"), "png");
    TempFolder::write(assets.file("Menu/Assets/\xC3\xA9.png"), "e");
    TempFolder::write(assets.file("Menu/Assets/B.png"), "B");
    EXPECT_TRUE(resource_exists("Menu/Assets/menu_oak_sky.jpg"));
    EXPECT_TRUE(resource_exists("assets://Menu/Assets/menu_oak_sky.jpg"));
    EXPECT_FALSE(resource_exists("Menu/Assets/missing.jpg"));
    EXPECT_FALSE(resource_exists("Menu/Assets"));  // a folder is not a resource
    EXPECT_EQ(read_resource("Menu/Assets/b.png"), "png");
    EXPECT_EQ(read_resource("../outside"), std::nullopt);
    // 'B' (0x42) sorts before 'b' (0x62), and the first byte of the accented name, 0xC3, sorts
    // after every ASCII letter. The folder "sub" is left out.
    const std::vector<std::string> expected = {"B.png", "b.png", "menu_oak_sky.jpg",
                                               "\xC3\xA9.png"};
    EXPECT_EQ(list_resource_folder("Menu/Assets"), expected);  // files only, code-point order
}

TEST_F(Files, PlainFileHelpersReportErrorCodes) {
    EXPECT_EQ(read_file("userdata://none.txt").error, ERR_FILE_NOT_FOUND);
    // Writing does not create missing parent folders; make_folder below creates both levels in one
    // call.
    EXPECT_EQ(write_file("userdata://no/such/folder.txt", "x"), ERR_FILE_NOT_FOUND);
    ASSERT_EQ(make_folder("userdata://a/b"), OK);
    EXPECT_EQ(make_folder("userdata://a/b"), OK);
    EXPECT_EQ(read_file("userdata://a").error, ERR_FILE_CANT_OPEN);  // a folder
    ASSERT_EQ(write_file("userdata://a/f.txt", "hello"), OK);
    ASSERT_EQ(append_file("userdata://a/f.txt", " world"), OK);
    EXPECT_EQ(read("userdata://a/f.txt"), "hello world");
    EXPECT_EQ(file_length("userdata://a/f.txt"), 11);
    EXPECT_TRUE(file_modified_time("userdata://a/f.txt").has_value());
    // The file holds 11 bytes and the cap is 5. The read fails as a whole and does not hand back a
    // shortened text.
    EXPECT_EQ(read_file("userdata://a/f.txt", 5).error, ERR_FILE_CANT_READ);  // over the cap
    EXPECT_EQ(list_files("userdata://a"), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(list_folders("userdata://a"), std::vector<std::string>{"b"});
    ASSERT_EQ(rename_file("userdata://a/f.txt", "userdata://a/g.txt"), OK);
    EXPECT_FALSE(file_exists("userdata://a/f.txt"));
    EXPECT_EQ(remove_file("userdata://a/g.txt"), OK);
    EXPECT_EQ(remove_file("userdata://a/g.txt"), OK);  // already gone
    // Unlike removal, renaming a missing source is an error.
    EXPECT_EQ(rename_file("userdata://a/none", "userdata://a/x"), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(remove_folder_recursive("userdata://a"), OK);
    EXPECT_FALSE(folder_exists("userdata://a"));
}

TEST_F(Files, FileAccessStreamsAndKeepsTheFirstError) {
    FileAccess file;
    ASSERT_EQ(file.open("userdata://stream.bin", FileAccess::Mode::Write), OK);
    EXPECT_EQ(file.write("abc"), OK);
    // Counting starts when the fault is armed: "abc" went out before, so "def" is write number 1.
    // The fault strikes once; the append below succeeds without a reset.
    IoFaults::fail_nth(Op::Write, 1);
    EXPECT_EQ(file.write("def"), ERR_FILE_CANT_WRITE);
    EXPECT_EQ(file.write("ghi"), ERR_FILE_CANT_WRITE);  // stays failed
    EXPECT_EQ(file.flush(), ERR_FILE_CANT_WRITE);
    // Closing reports the stored error, so a caller who checks just the last result still learns
    // of the failure. Opening the object again clears it.
    EXPECT_EQ(file.close(), ERR_FILE_CANT_WRITE);

    ASSERT_EQ(file.open("userdata://stream.bin", FileAccess::Mode::Append), OK);
    EXPECT_EQ(file.write("xyz"), OK);
    // Three bytes of "abc" plus three of "xyz"; the failed "def" and "ghi" left nothing in the
    // file.
    EXPECT_EQ(file.length(), 6);
    EXPECT_EQ(file.close(), OK);
    ASSERT_EQ(file.open("userdata://stream.bin", FileAccess::Mode::Read), OK);
    ASSERT_EQ(file.seek(2), OK);
    EXPECT_EQ(file.read(3), "cxy");
    // A read past the end returns what is left, and at the end an empty string, with no separate
    // end marker.
    EXPECT_EQ(file.read(100), "z");
    EXPECT_EQ(file.read(100), "");
    // ReadWrite needs an existing file and does not create one.
    EXPECT_EQ(file.open("userdata://missing", FileAccess::Mode::ReadWrite), ERR_FILE_NOT_FOUND);
}

TEST_F(Files, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    ASSERT_EQ(atomic_write("userdata://settings.cfg", "old"), OK);
    ASSERT_EQ(atomic_write("userdata://settings.cfg", "new"), OK);
    EXPECT_EQ(read("userdata://settings.cfg"), "new");
    EXPECT_EQ(user_files(), std::vector<std::string>{"settings.cfg"});
    // The third argument names the temporary file; an empty one, as in the call below, leaves the
    // choice to atomic_write.
    ASSERT_EQ(atomic_write("userdata://q.json", "{}", "userdata://q.json.tmp"), OK);
    EXPECT_FALSE(file_exists("userdata://q.json.tmp"));
    // Starts as true so that the check proves the call itself wrote false.
    bool opened = true;
    EXPECT_EQ(atomic_write("userdata://nofolder/x.cfg", "x", {}, &opened), ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(opened);  // nothing was written at all
    const std::string temp = atomic_temp_path("userdata://a.json");
    EXPECT_TRUE(temp.starts_with("userdata://a.json."));
    EXPECT_TRUE(temp.ends_with(".tmp"));
    // Between the target's name and ".tmp" stand 20 characters.
    EXPECT_EQ(temp.size(), std::string("userdata://a.json.").size() + 20 + 4);
}

TEST_F(Files, AFailedOrTornAtomicWriteLeavesTheOldFileWhole) {
    struct Case {
        Op fault;
        int nth;
        bool temporary_stays;  // a simulated crash leaves its temporary file behind
    };
    // The faults follow the steps of one atomic write: fill the temporary file, sync it, rename it
    // over the target. Until the rename succeeds the target is untouched, so each case must still
    // show the old text.
    const Case cases[] = {
        {Op::Write, 1, false},
        {Op::Sync, 1, false},
        {Op::Rename, 1, false},
        {Op::CrashBeforeRename, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.fault));
        IoFaults::reset();
        // Removes the whole user folder, so a temporary file left by the crash case cannot upset
        // the file count of another round.
        ASSERT_EQ(remove_folder_recursive("userdata://"), OK);
        ASSERT_EQ(make_folder("userdata://"), OK);
        ASSERT_EQ(atomic_write("userdata://level_progress.cfg", "the old whole text"), OK);
        IoFaults::fail_nth(c.fault, c.nth);
        bool opened = false;
        EXPECT_NE(atomic_write("userdata://level_progress.cfg", "the new text", {}, &opened), OK);
        EXPECT_TRUE(opened);  // the failure came after the temporary file was open
        EXPECT_EQ(read("userdata://level_progress.cfg"), "the old whole text");
        // Two files are the target and the abandoned temporary one; an ordinary failure cleans up
        // after itself and leaves one.
        EXPECT_EQ(user_files().size(), c.temporary_stays ? 2u : 1u);
        IoFaults::reset();
        // A retry must work even with the leftover of a simulated crash still in the folder.
        EXPECT_EQ(atomic_write("userdata://level_progress.cfg", "the new text"), OK);
        EXPECT_EQ(read("userdata://level_progress.cfg"), "the new text");
    }
}

TEST_F(Files, QuarantineKeepsTheBytesAsideAndReplacesAnOlderCopy) {
    ASSERT_EQ(write_file("userdata://library.json.corrupt", "older"), OK);
    ASSERT_EQ(write_file("userdata://library.json", "{broken"), OK);
    std::vector<std::string> lines;
    // The sink holds a reference to lines, so the previous sink has to be back in place before
    // lines goes out of scope.
    const LogSink previous =
        set_log_sink([&](LogLevel, const std::string &line) { lines.push_back(line); });
    EXPECT_EQ(quarantine_file("userdata://library.json"), OK);
    set_log_sink(previous);
    EXPECT_EQ(lines,
              std::vector<std::string>{
                  "Unreadable userdata://library.json moved to userdata://library.json.corrupt"});
    EXPECT_FALSE(file_exists("userdata://library.json"));
    EXPECT_EQ(read("userdata://library.json.corrupt"), "{broken");
    ASSERT_EQ(write_file("userdata://votes.json", "x"), OK);
    IoFaults::fail_nth(Op::Rename, 1);
    EXPECT_NE(quarantine_file("userdata://votes.json"), OK);
    EXPECT_EQ(read("userdata://votes.json"), "x");  // a failed rename changes nothing
}

// Starts from two existing files; cover.jpg is missing on purpose, so a commit both replaces and
// creates, and undoing it means restoring two files and deleting one.
class FileGroup : public Files {
protected:
    void SetUp() override {
        Files::SetUp();
        ASSERT_EQ(write_file("userdata://level.json", "old level"), OK);
        ASSERT_EQ(write_file("userdata://library.json", "old library"), OK);
    }
    // Builds a new group for each call, as a later commit in the same test must not inherit
    // entries. The order of the add calls decides which file a fault number hits.
    Error commit_new() {
        AtomicFileGroup group(journal);
        group.add("userdata://level.json", "new level");
        group.add("userdata://cover.jpg", "new cover");  // does not exist yet
        group.add("userdata://library.json", "new library");
        return group.commit();
    }
    // A cover that remains counts as a failed undo, since the old state had none.
    void expect_old_state() {
        EXPECT_EQ(read("userdata://level.json"), "old level");
        EXPECT_EQ(read("userdata://library.json"), "old library");
        EXPECT_FALSE(file_exists("userdata://cover.jpg"));
    }
    const std::string journal = "userdata://commit.journal";
};

TEST_F(FileGroup, CommitReplacesEveryFileAndCleansUp) {
    ASSERT_EQ(commit_new(), OK);
    EXPECT_EQ(read("userdata://level.json"), "new level");
    EXPECT_EQ(read("userdata://cover.jpg"), "new cover");
    EXPECT_EQ(read("userdata://library.json"), "new library");
    // An exact listing, so a forgotten journal, backup or temporary file would show up here.
    const std::vector<std::string> expected = {"cover.jpg", "level.json", "library.json"};
    EXPECT_EQ(user_files(), expected);
    // With the journal gone, recovery returns OK and must leave the new contents alone.
    EXPECT_EQ(AtomicFileGroup::recover(journal), OK);  // nothing to undo
    EXPECT_EQ(read("userdata://library.json"), "new library");
}

TEST_F(FileGroup, AFailureAtAnyStepRestoresEveryOldFile) {
    // Writes of a commit: 2 disk backups, the journal, then level, cover, library.
    for (int nth = 1; nth <= 6; ++nth) {
        // Each of the six files is written and then renamed into place, so the same numbers serve
        // for both operations. At 5 the level is already new and the cover fails; the fault is
        // then spent, so the write that puts the level back succeeds.
        for (Op fault : {Op::Write, Op::Rename}) {
            SCOPED_TRACE(std::to_string(nth) + (fault == Op::Write ? " write" : " rename"));
            IoFaults::reset();
            IoFaults::fail_nth(fault, nth);
            EXPECT_NE(commit_new(), OK);
            IoFaults::reset();
            expect_old_state();
            const std::vector<std::string> expected = {"level.json", "library.json"};
            EXPECT_EQ(user_files(), expected);  // no journal, backup or temporary left
        }
    }
}

TEST_F(FileGroup, TheOwnerNamesEveryTemporaryFile) {
    std::vector<std::string> named;
    // The callback receives the final path and returns the temporary one to use for it; recording
    // the calls also shows the order of the writes.
    AtomicFileGroup group(journal, [&](std::string_view path) {
        named.emplace_back(path);
        return std::string(path) + ".mine.tmp";
    });
    group.add("userdata://level.json", "new level");
    group.add("userdata://library.json", "new library");
    IoFaults::fail_nth(Op::CrashBeforeRename, 4);  // the level's write, after backups and journal
    EXPECT_NE(group.commit(), OK);
    IoFaults::reset();
    // The list ends at the level: after a simulated crash the group asks for no further names,
    // neither for the library nor for putting anything back.
    const std::vector<std::string> expected = {"userdata://level.json.group-backup",
                                               "userdata://library.json.group-backup", journal,
                                               "userdata://level.json"};
    EXPECT_EQ(named, expected);
    EXPECT_TRUE(file_exists("userdata://level.json.mine.tmp"));
}

// The new level is written, the library is not, and the level cannot be put back: the group
// names it, keeps its backup and journal, and recover() finishes the job.
TEST_F(FileGroup, AFileThatCannotBePutBackIsNamedAndLeftForRecovery) {
    AtomicFileGroup group(journal);
    group.add("userdata://level.json", "new level");
    group.add("userdata://library.json", "new library");
    IoFaults::fail_nth(Op::Rename, 5);  // 2 backups, the journal, the level, then the library
    // Writes and renames are counted separately, so both faults can be armed together. The
    // library's write is number 5 and succeeds before its rename fails, which makes the level's
    // restoring write number 6.
    IoFaults::fail_nth(Op::Write, 6);   // the level's way back
    EXPECT_NE(group.commit(), OK);
    IoFaults::reset();
    // The library is not listed because its rename failed and the old file was never replaced.
    EXPECT_EQ(group.unrestored(), std::vector<std::string>{"userdata://level.json"});
    EXPECT_EQ(read("userdata://level.json"), "new level");
    // Recovery works from the journal and backup on disk, not from the group object, so it would
    // do the same in a later run of the program.
    EXPECT_EQ(AtomicFileGroup::recover(journal), OK);
    EXPECT_EQ(read("userdata://level.json"), "old level");
    EXPECT_EQ(read("userdata://library.json"), "old library");
}

TEST_F(FileGroup, AnUnreadableOldFileStopsTheCommitBeforeAnyWrite) {
    IoFaults::fail_nth(Op::Read, 2);  // library.json, after level.json was read
    // The read error itself comes back. Old contents are needed for the backups, so a file that
    // cannot be read ends the commit while the disk is still unchanged.
    EXPECT_EQ(commit_new(), ERR_FILE_CANT_READ);
    expect_old_state();
    const std::vector<std::string> expected = {"level.json", "library.json"};
    EXPECT_EQ(user_files(), expected);
}

TEST_F(FileGroup, RecoveryUndoesACommitThatACrashInterrupted) {
    // Crash while writing the n-th file of the commit (1, 2: backups, 3: journal, 4-6: targets).
    for (int nth = 1; nth <= 6; ++nth) {
        SCOPED_TRACE(nth);
        IoFaults::reset();
        // At 1 to 3 the journal is not yet in place and the targets are untouched. At 4 it is in
        // place but no target has changed; at 5 the level is new, and at 6 the cover is as well,
        // so recovery has to delete it.
        IoFaults::fail_nth(Op::CrashBeforeRename, nth);
        EXPECT_NE(commit_new(), OK);
        IoFaults::reset();
        // The level is the fourth file, so it has been replaced once the crash hits the fifth or a
        // later one.
        if (nth >= 5) {
            EXPECT_EQ(read("userdata://level.json"), "new level");  // the group is torn
        }
        EXPECT_EQ(AtomicFileGroup::recover(journal), OK);
        expect_old_state();
        // Leftover temporary files are never read back; the next commit works.
        ASSERT_EQ(commit_new(), OK);
        EXPECT_EQ(read("userdata://library.json"), "new library");
        // Sets the starting state again for the next round. A cover left in place would get a
        // backup of its own and shift the numbers of all later writes by one.
        ASSERT_EQ(write_file("userdata://level.json", "old level"), OK);
        ASSERT_EQ(write_file("userdata://library.json", "old library"), OK);
        ASSERT_EQ(remove_file("userdata://cover.jpg"), OK);
    }
}

}  // namespace
