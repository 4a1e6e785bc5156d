// The personal lists over stores kept in memory: what each change writes, and that a change
// whose store cannot be written leaves the list as it was.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "game/community/personal_lists.h"

namespace velmora::test {
namespace {

// Stands in for the files behind PersonalLists with a map from path to JSON, a count of save calls
// and a switch that makes saves fail. PersonalLists gets two callbacks from storage() and works
// through them alone, so a test can prepare stores before load(), look at them after a change, or
// refuse the write and check that the list in memory did not move.
struct MemoryStores {
    std::map<std::string, engine::Json> files;
    int writes = 0;
    bool fail = false;

    // The callbacks point back to this object, so it has to outlive the lists and stay in place;
    // the tests declare it before them.
    PersonalLists::Storage storage() {
        return {.load =
                    [this](const std::string &relative) {
                        // A path without a store reads as an empty object, as on a first start.
                        auto it = files.find(relative);
                        return it != files.end() ? it->second : engine::Json::object();
                    },
                .save =
                    [this](const std::string &relative, const engine::Json &value) {
                        // Counted before the failure check, so refused saves count too and zero
                        // writes means that no save was even tried.
                        ++writes;
                        if (fail) return false;
                        files[relative] = value;
                        return true;
                    }};
    }
};

TEST(PersonalLists, LoadReadsEveryListFromItsOwnStore) {
    MemoryStores stores;
    stores.files[PersonalLists::VOTES_PATH] = {{"v", true}};
    stores.files[PersonalLists::HIDDEN_PATH] = {{"h", {{"title", "H"}}}};
    stores.files[PersonalLists::BLOCKED_CREATORS_PATH] = {{"c", {{"creator", "C"}}}};
    stores.files[PersonalLists::REPORTS_PATH] = {{"r", {{"submitted", true}}}};
    PersonalLists lists(stores.storage());
    lists.load();
    EXPECT_TRUE(lists.has_voted("v"));
    // Looking up one list's id in another shows that no store was loaded into the wrong list.
    EXPECT_FALSE(lists.has_voted("h"));
    EXPECT_TRUE(lists.is_hidden("h"));
    EXPECT_FALSE(lists.is_hidden("c"));
    EXPECT_TRUE(lists.is_blocked("c"));
    EXPECT_EQ(lists.report("r")["submitted"], true);
    // An id without a report gives an empty object, not null.
    EXPECT_EQ(lists.report("v"), engine::Json::object());
    EXPECT_EQ(stores.writes, 0);
}

TEST(PersonalLists, EachChangeWritesItsListWhole) {
    MemoryStores stores;
    PersonalLists lists(stores.storage());
    lists.record_vote("a");
    lists.record_vote("b");
    // The save replaces the stored value, so after the second vote the store must hold both ids;
    // writing just the new one would lose "a".
    EXPECT_EQ(stores.files[PersonalLists::VOTES_PATH], engine::Json({{"a", true}, {"b", true}}));
    lists.record_report("a", {{"reason", "spam"}});
    EXPECT_EQ(stores.files[PersonalLists::REPORTS_PATH]["a"]["reason"], "spam");
    ASSERT_TRUE(lists.hide("a", {{"title", "A"}}));
    ASSERT_TRUE(lists.hide("b", {{"title", "B"}}));
    ASSERT_TRUE(lists.unhide("a"));
    EXPECT_EQ(stores.files[PersonalLists::HIDDEN_PATH], engine::Json({{"b", {{"title", "B"}}}}));
    ASSERT_TRUE(lists.block("c", {{"creator", "C"}}));
    EXPECT_EQ(stores.files[PersonalLists::BLOCKED_CREATORS_PATH],
              engine::Json({{"c", {{"creator", "C"}}}}));
    ASSERT_TRUE(lists.unblock("c"));
    // Removing the last entry stores an empty object and does not leave the old content.
    EXPECT_EQ(stores.files[PersonalLists::BLOCKED_CREATORS_PATH], engine::Json::object());
}

TEST(PersonalLists, AChangeThatCannotBeWrittenLeavesTheListAsItWas) {
    struct Case {
        const char *name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        bool (*change)(PersonalLists &);
    };
    const Case cases[] = {
        {"hiding", [](PersonalLists &l) { return l.hide("new", {}); }},
        {"hiding again", [](PersonalLists &l) { return l.hide("old", {{"title", "X"}}); }},
        {"unhiding", [](PersonalLists &l) { return l.unhide("old"); }},
        {"blocking", [](PersonalLists &l) { return l.block("new", {}); }},
        {"unblocking", [](PersonalLists &l) { return l.unblock("old"); }},
    };
    // Adding "new" must be undone by removing it. Hiding "old" again is different: its title would
    // become "X", so the earlier value "Old" has to come back.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStores stores;
        stores.files[PersonalLists::HIDDEN_PATH] = {{"old", {{"title", "Old"}}}};
        stores.files[PersonalLists::BLOCKED_CREATORS_PATH] = {{"old", {{"creator", "Old"}}}};
        PersonalLists lists(stores.storage());
        lists.load();
        // Switched on after load(), so the lists hold their entries and just the change meets the
        // failure.
        stores.fail = true;
        EXPECT_FALSE(c.change(lists));
        EXPECT_EQ(lists.hidden(), engine::Json({{"old", {{"title", "Old"}}}}));
        EXPECT_EQ(lists.blocked(), engine::Json({{"old", {{"creator", "Old"}}}}));
        EXPECT_FALSE(lists.is_hidden("new"));
        EXPECT_FALSE(lists.is_blocked("new"));
    }
}

TEST(PersonalLists, RemovingWhatTheListDoesNotHoldWritesNothing) {
    MemoryStores stores;
    PersonalLists lists(stores.storage());
    // The stores would accept a write here, so false means "not in the list" and not a failed
    // save; the count of zero confirms it.
    EXPECT_FALSE(lists.unhide("absent"));
    EXPECT_FALSE(lists.unblock("absent"));
    EXPECT_EQ(stores.writes, 0);
}

}  // namespace
}  // namespace velmora::test
