// The publication records over a store kept in memory: what locks a draft, what each change
// writes, and that an unreadable store or a failed write never loses a record.
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "game/community/publication_records.h"

namespace velmora::test {
namespace {

// The lambdas from storage() capture this, so a MemoryStore must stay in place for as long as the
// PublicationRecords built on it; the tests therefore declare it first.
struct MemoryStore {
    // An empty object is a readable store without records, which is a different case from nullopt:
    // the first locks no draft, the second locks them all.
    std::optional<engine::Json> file = engine::Json::object();  // nullopt: unreadable
    int writes = 0;
    bool fail = false;

    PublicationRecords::Storage storage() {
        return {.load = [this](const std::string &relative) -> std::optional<engine::Json> {
                    EXPECT_EQ(relative, PublicationRecords::STORE_PATH);
                    return file;
                },
                .save =
                    [this](const std::string &relative, const engine::Json &value) {
                        EXPECT_EQ(relative, PublicationRecords::STORE_PATH);
                        // Counted before the failure check, so writes is the number of attempts
                        // and zero means save was not even called.
                        ++writes;
                        // A failed save leaves file as it was, which lets a test compare what is
                        // stored with what is in memory.
                        if (fail) return false;
                        file = value;
                        return true;
                    }};
    }
};

TEST(PublicationRecords, TheStateOfARecordDecidesWhetherItsDraftIsPublishedOrPending) {
    MemoryStore store;
    store.file = engine::Json{{"pub", {{"state", "published"}, {"server_id", "x"}}},
                              {"pend", {{"state", "pending"}}},
                              {"odd", {{"state", "refused"}}},
                              {"text", "pending"}};
    PublicationRecords records(store.storage());
    records.load();
    struct Case {
        const char *id;
        bool published, pending;
    };
    for (auto [id, published, pending] : std::initializer_list<Case>{
             {"pub", true, false},
             {"pend", false, true},
             {"odd", false, false},
             {"text", false, false},  // a record that is no object counts for nothing
             {"none", false, false}}) {
        EXPECT_EQ(records.is_published(id), published) << id;
        EXPECT_EQ(records.is_pending(id), pending) << id;
    }
    // A known id gives its record as stored, an unknown one an empty object and not null.
    EXPECT_EQ(records.record("pend"), engine::Json({{"state", "pending"}}));
    EXPECT_EQ(records.record("none"), engine::Json::object());
    EXPECT_FALSE(records.store_unreadable());
    EXPECT_EQ(store.writes, 0);
}

TEST(PublicationRecords, AnUnreadableStoreLocksEveryDraftAndIsNeverWritten) {
    MemoryStore store;
    store.file = std::nullopt;
    PublicationRecords records(store.storage());
    records.load();
    EXPECT_TRUE(records.store_unreadable());
    // No record names this id. It counts as pending because the records that might lock it cannot
    // be read, while is_published stays false for it.
    EXPECT_TRUE(records.is_pending("draft-anything"));
    EXPECT_FALSE(records.is_published("draft-anything"));
    EXPECT_TRUE(records.all().empty());
    // The three changes are refused before save is reached, as the zero writes below show. A save
    // replaces the whole store, so writing here would overwrite contents that were never read.
    EXPECT_FALSE(records.store("d", {{"state", "pending"}}));
    EXPECT_FALSE(records.record_receipt("d", {{"state", "pending"}}));
    EXPECT_FALSE(records.remove("d"));
    EXPECT_EQ(store.writes, 0);
    EXPECT_FALSE(store.file.has_value());

    // A later start that finds the store readable again unlocks what it does not hold.
    store.file = engine::Json{{"d", {{"state", "pending"}}}};
    // load can run again on the same object: it clears the unreadable flag and takes over what the
    // store holds now.
    records.load();
    EXPECT_FALSE(records.store_unreadable());
    EXPECT_TRUE(records.is_pending("d"));
    EXPECT_FALSE(records.is_pending("e"));
}

TEST(PublicationRecords, EachChangeWritesTheRecordsWhole) {
    MemoryStore store;
    PublicationRecords records(store.storage());
    records.load();
    ASSERT_TRUE(records.store("a", {{"state", "pending"}}));
    ASSERT_TRUE(records.store("b", {{"state", "published"}}));
    // save is handed the full set of records, so the second write still holds "a" beside "b".
    EXPECT_EQ(*store.file,
              engine::Json({{"a", {{"state", "pending"}}}, {"b", {{"state", "published"}}}}));
    ASSERT_TRUE(records.remove("a"));
    EXPECT_EQ(*store.file, engine::Json({{"b", {{"state", "published"}}}}));
    EXPECT_FALSE(records.remove("a"));  // nothing to remove, nothing written
    // Two stores and one removal make three writes; the second removal of "a" adds none.
    EXPECT_EQ(store.writes, 3);
}

TEST(PublicationRecords, AChangeThatCannotBeWrittenLeavesTheRecordsAsTheyWere) {
    MemoryStore store;
    PublicationRecords records(store.storage());
    records.load();
    ASSERT_TRUE(records.store("kept", {{"state", "pending"}}));
    // A copy is needed here, since a reference to the live records would only compare them with
    // themselves.
    const engine::Json before = records.all();
    store.fail = true;
    EXPECT_FALSE(records.store("new", {{"state", "pending"}}));
    EXPECT_EQ(records.all(), before);
    // Replacing a record is a case of its own: the old value has to come back, not just the new id
    // stay absent.
    EXPECT_FALSE(records.store("kept", {{"state", "published"}}));
    EXPECT_EQ(records.all(), before);
    EXPECT_FALSE(records.remove("kept"));
    EXPECT_EQ(records.all(), before);
    EXPECT_TRUE(records.is_pending("kept"));
}

TEST(PublicationRecords, AReceiptStaysInMemoryWhenItCannotBeWritten) {
    MemoryStore store;
    PublicationRecords records(store.storage());
    records.load();
    ASSERT_TRUE(records.store("d", {{"state", "pending"}}));
    store.fail = true;
    const engine::Json receipt = {{"state", "pending"}, {"response", {{"id", "x"}}}};
    // Unlike store, a failed write does not undo the change. The result is false, yet memory keeps
    // the receipt with its response while the store still holds the older record.
    EXPECT_FALSE(records.record_receipt("d", receipt));
    EXPECT_EQ(records.record("d"), receipt);
    EXPECT_EQ(*store.file, engine::Json({{"d", {{"state", "pending"}}}}));
    store.fail = false;
    // Giving the same receipt again does write it, so a match with memory must not cut the save
    // short.
    EXPECT_TRUE(records.record_receipt("d", receipt));
    EXPECT_EQ((*store.file)["d"], receipt);
}

TEST(PublicationRecords, ARecordWithoutAVerifiedAccountCannotBeConfirmed) {
    const std::string no_account =
        "This older publication has no verified player account. It remains safely locked until "
        "its original server receipt can be recovered.";
    // The identity is lacking in five ways: null, plain text, no creator_identity, provider
    // "local" and an empty player_id. Each gives the same message, so input that is no object must
    // be handled too.
    for (const engine::Json &record :
         {engine::Json(), engine::Json("pending"), engine::Json::object(),
          engine::Json{{"creator_identity", {{"provider", "local"}, {"player_id", "p1"}}}},
          engine::Json{{"creator_identity", {{"provider", "play_games"}, {"player_id", ""}}}}})
        EXPECT_EQ(PublicationRecords::retry_identity_error(record), no_account) << record.dump();
}

}  // namespace
}  // namespace velmora::test
