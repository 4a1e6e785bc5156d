/*
 * Checks how a creator's name is cleaned, where the shown name is taken from, and how stored
 * publication records lock a draft. Account data comes from a replaceable provider function and
 * the local name from a file under userdata, so the tests set up one or both before asking for an
 * identity. The provider is shared static state and is reset after each identity test. The
 * publication test writes its records to disk before the service starts, then asks the service
 * about them.
 */
#include <string>

#include <gtest/gtest.h>

#include "community_fixture.h"
#include "game/community/creator_identity.h"

namespace velmora::test {
namespace {

TEST(CreatorName, IsCleanedAndCut) {
    struct Case {
        std::string input, expected;
    };
    // Tabs and line breaks become spaces, other control characters vanish, and the ends are
    // trimmed, so a name of breaks alone ends up empty. The limit is 32 characters, not bytes: the
    // last input has 31 letters and two accented ones of two bytes each, and keeps 31 + 1
    // characters in 33 bytes. A cut at 32 bytes would split the first accented letter.
    const Case cases[] = {
        {"  Ann  ", "Ann"},
        {"Ann\tLee\nSky", "Ann Lee Sky"},
        {"A\x01n\x1fn", "Ann"},
        {"\r\n\t", ""},
        {std::string(40, 'x'), std::string(32, 'x')},
        // Cut by characters, never inside one.
        {std::string(31, 'x') + "\xc3\xa9\xc3\xa9", std::string(31, 'x') + "\xc3\xa9"},
    };
    for (const Case &c : cases) EXPECT_EQ(CreatorIdentity::_clean_name(c.input), c.expected) << c.input;
}

class CreatorIdentityTest : public TreeTest {
protected:
    // The provider is static, so one left in place would go on answering in later tests of the
    // same process.
    void TearDown() override { CreatorIdentity::set_play_games_provider(nullptr); }
};

TEST_F(CreatorIdentityTest, TheVerifiedIdentityNeedsAConfiguredSignedInNamedPlayer) {
    struct Case {
        const char *name;
        engine::Json snapshot;
        bool ok;
    };
    // Each refused case spoils one field of an otherwise good report, except the last, which has
    // no fields. The flag must be a real boolean: the text "true" does not count. Names and player
    // ids that are blank after cleaning count as absent.
    const Case cases[] = {
        {"signed in", {{"configured", true}, {"authenticated", true}, {"display_name", " Ann "}, {"player_id", "p1"}}, true},
        {"not configured", {{"configured", false}, {"authenticated", true}, {"display_name", "Ann"}, {"player_id", "p1"}}, false},
        {"configured as text", {{"configured", "true"}, {"authenticated", true}, {"display_name", "Ann"}, {"player_id", "p1"}}, false},
        {"signed out", {{"configured", true}, {"authenticated", false}, {"display_name", "Ann"}, {"player_id", "p1"}}, false},
        {"blank player", {{"configured", true}, {"authenticated", true}, {"display_name", "Ann"}, {"player_id", "  "}}, false},
        {"name of controls", {{"configured", true}, {"authenticated", true}, {"display_name", "\t\n"}, {"player_id", "p1"}}, false},
        {"no report", engine::Json::object(), false},
    };
    for (const Case &c : cases) {
        // The function refers to the loop's current case, so it is replaced on every pass and
        // removed after the loop.
        CreatorIdentity::set_play_games_provider([&] { return c.snapshot; });
        const PlayGamesIdentity identity = CreatorIdentity::verified_account_identity();
        EXPECT_EQ(identity.ok, c.ok) << c.name;
        // The error is filled exactly when the identity is refused.
        EXPECT_EQ(identity.error.empty(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(identity.display_name, "Ann");
            EXPECT_EQ(identity.player_id, "p1");
            EXPECT_EQ(identity.provider, "play_games");
        }
    }
    // With no provider at all, the answer is a refusal, as for an empty report.
    CreatorIdentity::set_play_games_provider(nullptr);
    EXPECT_FALSE(CreatorIdentity::verified_account_identity().ok);
}

TEST_F(CreatorIdentityTest, TheShownNameFallsBackFromAccountToLocalToGiven) {
    EXPECT_EQ(CreatorIdentity::display_name(), "Player");
    EXPECT_EQ(CreatorIdentity::display_name(" Sky "), "Sky");
    // The given name is cleaned before it is judged, so a lone tab counts as no name and the
    // default is used.
    EXPECT_EQ(CreatorIdentity::display_name("\t"), "Player");

    EXPECT_EQ(CreatorIdentity::set_local_name("\n \t"), engine::ERR_INVALID_PARAMETER);
    // A refused name must not leave a file behind, or later reads would find a local name that was
    // never accepted.
    EXPECT_FALSE(engine::file_exists(std::string("userdata://") + CreatorIdentity::FILE_NAME));
    ASSERT_EQ(CreatorIdentity::set_local_name("  Local\tMe "), engine::OK);
    EXPECT_EQ(CreatorIdentity::local_name(), "Local Me");
    // The stored local name wins over the one passed in.
    EXPECT_EQ(CreatorIdentity::display_name("Sky"), "Local Me");

    CreatorIdentity::set_play_games_provider([] {
        return engine::Json{{"configured", true},
                            {"authenticated", true},
                            {"display_name", "Ann"},
                            {"player_id", "p1"}};
    });
    // The local name is still on disk here, so this shows the account name ranking above both
    // others.
    EXPECT_EQ(CreatorIdentity::display_name("Sky"), "Ann");
}

TEST_F(CreatorIdentityTest, AnUnreadableNameFileGivesNoLocalName) {
    // The first file has the expected key but a number where text belongs; the second is not a
    // readable settings file. Both must read as no name, without an error reaching the caller.
    ASSERT_EQ(engine::write_file(std::string("userdata://") + CreatorIdentity::FILE_NAME,
                                 "[creator]\nlocal_name=42\n"),
              engine::OK);
    EXPECT_EQ(CreatorIdentity::local_name(), "");
    ASSERT_EQ(engine::write_file(std::string("userdata://") + CreatorIdentity::FILE_NAME, "\x01\x02["),
              engine::OK);
    EXPECT_EQ(CreatorIdentity::local_name(), "");
}

// The publication records, as a crash at each step of a publication leaves them.
TEST_F(CommunityTest, PublicationRecordsAnswerPublishedOrPending) {
    struct Case {
        const char *name;
        engine::Json record;
        bool published, pending;
    };
    // The state field decides, not the receipt: a pending record that already holds a response is
    // still pending. An unknown state counts as neither, which leaves the draft open for saving.
    const Case cases[] = {
        {"no record", nullptr, false, false},
        {"pending without receipt", {{"state", "pending"}, {"request", engine::Json::object()}}, false, true},
        {"pending with receipt",
         {{"state", "pending"}, {"response", {{"id", "0123456789abcdef0123456789abcdef"}}}},
         false,
         true},
        {"published", {{"state", "published"}, {"server_id", "0123456789abcdef0123456789abcdef"}}, true, false},
        {"unknown state", {{"state", "odd"}}, false, false},
    };
    for (const Case &c : cases) {
        engine::Json store = engine::Json::object();
        // The null record stands for a draft missing from the store, so that pass writes an empty
        // object.
        if (!c.record.is_null()) store["draft-1-aaaaaaaaaaaaaaaaaaaa"] = c.record;
        write(CommunityLevelService::PUBLICATIONS_PATH, engine::canonical_json(store));
        // The store is written first because the service has to come up with it in place. The
        // first pass has no service yet and starts one; later passes restart it to pick up the new
        // record.
        service ? restart() : start();
        EXPECT_EQ(service->is_level_published("draft-1-aaaaaaaaaaaaaaaaaaaa"), c.published) << c.name;
        EXPECT_EQ(service->is_publication_pending("draft-1-aaaaaaaaaaaaaaaaaaaa"), c.pending) << c.name;
        // A locked draft is neither saved over nor deleted.
        const bool locked = c.published || c.pending;
        EXPECT_EQ(service->save_draft(complete_level("Again", "draft-1-aaaaaaaaaaaaaaaaaaaa")).ok,
                  !locked)
            << c.name;
    }
}

}  // namespace
}  // namespace velmora::test
