// Search: matching, the three total orders, paging with clamped arguments, and pages that skip
// nothing while levels are published between them.
#include "server_fixture.h"

#include <set>

namespace community_server_test {
namespace {

class SearchTest : public ServerTest {
protected:
    // Only for queries that should succeed, as it expects a 200. Tests of refused queries post
    // directly.
    Json search(const Json &query) {
        Reply reply = post("/levels/search", query);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json();
    }
    std::vector<std::string> titles(const Json &page) {
        std::vector<std::string> out;
        // Keeps the order of the page, which the sort test compares.
        for (const auto &level : page["levels"]) out.push_back(level["title"]);
        return out;
    }
};

TEST_F(SearchTest, EachSortIsATotalOrder) {
    // A fixed clock moved on by 10 between levels gives each its own time. Without that, "newest"
    // and the tie between the two levels with 5 votes would have no certain order.
    server().control().set_clock(1800000000);
    seed("banana Run", 5);
    server().control().advance_clock(10);
    seed("Apple Drop", 5);
    server().control().advance_clock(10);
    seed("cherry Loop", 9);
    server().control().advance_clock(10);
    seed("Date Spiral", 0);
    struct Case {
        const char *sort;
        std::vector<std::string> expected;
    };
    // With equal votes the newer level comes first, so "Apple Drop" precedes "banana Run". Titles
    // sort without regard to case: by bytes, "Date Spiral" would come before "banana Run". An
    // unknown sort is served as "votes".
    for (const auto &[sort, expected] : std::initializer_list<Case>{
             {"votes", {"cherry Loop", "Apple Drop", "banana Run", "Date Spiral"}},
             {"newest", {"Date Spiral", "cherry Loop", "Apple Drop", "banana Run"}},
             {"title", {"Apple Drop", "banana Run", "cherry Loop", "Date Spiral"}},
             {"unknown", {"cherry Loop", "Apple Drop", "banana Run", "Date Spiral"}},
         }) {
        Json page = search({{"search", ""}, {"page", 1}, {"page_size", 60}, {"sort", sort}});
        EXPECT_EQ(titles(page), expected) << sort;
        EXPECT_EQ(page["has_more"], false);
        EXPECT_EQ(page["page"], 1);
    }
}

TEST_F(SearchTest, MatchesTitleOrCreatorIgnoringCaseAndSkipsRemovedLevels) {
    seed("Frozen Lake", 0, "Ingrid");
    seed("Lava Lake", 0, "Olaf");
    // Matches both "lake" and "olaf", so its absence from those results can only come from the
    // removal.
    std::string gone = seed("Lakeside", 0, "Olaf");
    server().remove_level(gone);
    seed("Desert", 0, "Zoë");
    struct Case {
        const char *text;
        std::set<std::string> expected;
    };
    // Outer spaces are dropped, and case is ignored beyond ASCII too, as "ZOË" finds "Zoë". "%" is
    // an ordinary character here: taken as a wildcard it would match every level, but it finds
    // none.
    for (const auto &[text, expected] : std::initializer_list<Case>{
             {"  LAKE ", {"Frozen Lake", "Lava Lake"}},
             {"olaf", {"Lava Lake"}},
             {"ZOË", {"Desert"}},
             {"%", {}},
             {"", {"Frozen Lake", "Lava Lake", "Desert"}},
         }) {
        Json page = search({{"search", text}, {"page", 1}, {"page_size", 60}, {"sort", "title"}});
        auto found = titles(page);
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected) << text;
    }
}

TEST_F(SearchTest, SearchItemsCarryTheTenMetadataKeysOnly) {
    seed("Meta Course", 2);
    Json item =
        search({{"search", ""}, {"page", 1}, {"page_size", 10}, {"sort", "votes"}})["levels"][0];
    // An exact count, so a key added to search items fails here until the test is changed with it.
    EXPECT_EQ(item.size(), 10u);
    EXPECT_FALSE(item.contains("level"));
    EXPECT_TRUE(item["votes"].is_number_integer());
    EXPECT_TRUE(item["lives"].is_number_integer());
}

TEST_F(SearchTest, PagingClampsItsArguments) {
    // Numbers from 1000 to 1064 all have four digits, so title order equals numeric order. There
    // are 65 levels, five more than the largest page.
    for (int i = 0; i < 65; ++i) seed("Course " + std::to_string(1000 + i));
    struct Case {
        Json page, page_size;
        std::size_t count;
        int served;
        bool has_more;
    };
    // Page sizes are held between 1 and 60, and pages below 1 become 1. A page past the end is not
    // pulled back: page 7 of 10 skips 60 levels and returns the last 5, while page 9 is empty and
    // still reports 9.
    for (const auto &c : std::initializer_list<Case>{{1, 60, 60, 1, true},
                                                     {2, 60, 5, 2, false},
                                                     {0, 10, 10, 1, true},
                                                     {-4, 10, 10, 1, true},
                                                     {1, 500, 60, 1, true},
                                                     {1, 0, 1, 1, true},
                                                     {7, 10, 5, 7, false},
                                                     {9, 10, 0, 9, false}}) {
        Json page = search(
            {{"search", ""}, {"page", c.page}, {"page_size", c.page_size}, {"sort", "title"}});
        EXPECT_EQ(page["levels"].size(), c.count) << c.page << " " << c.page_size;
        EXPECT_EQ(page["page"], c.served) << c.page << " " << c.page_size;
        EXPECT_EQ(page["has_more"], c.has_more) << c.page << " " << c.page_size;
    }
    // Numbers out of range are corrected, but values of the wrong type are refused.
    EXPECT_EQ(post("/levels/search", {{"search", 5}}).status, 400);
    EXPECT_EQ(post("/levels/search", {{"page", "two"}}).status, 400);
}

TEST_F(SearchTest, PagesSkipNothingWhileLevelsArePublishedBetweenThem) {
    server().control().set_clock(1800000000);
    std::set<std::string> original;
    // Votes run from 0 to 3, so many levels tie and the vote order has to rely on its tie-break.
    for (int i = 0; i < 25; ++i) {
        original.insert(seed("Early " + std::to_string(100 + i), i % 4));
        server().control().advance_clock(1);
    }
    for (const char *sort : {"votes", "newest", "title"}) {
        std::set<std::string> seen;
        for (int page = 1;; ++page) {
            Json reply =
                search({{"search", ""}, {"page", page}, {"page_size", 10}, {"sort", sort}});
            // A level put at the front moves the others back by one, so the last item of one page
            // can return as the first of the next. The set absorbs such repeats; the test forbids
            // gaps, not duplicates.
            for (const auto &level : reply["levels"]) seen.insert(level["id"]);
            // New levels arrive between pages, newest and most voted, at the front of each order.
            server().control().advance_clock(5);
            // 50 votes beat the 3 of the early levels, "Aaa" sorts before "Early", and the clock
            // has just moved on, so the new level leads in each of the three orders.
            seed(std::string("Aaa ") + sort + std::to_string(page), 50);
            // The loop ends although the list grows, because every page covers ten levels and only
            // one is added. In the first sort the total goes from 25 to 27, so page 3 is the last.
            if (!reply["has_more"].get<bool>()) break;
        }
        for (const std::string &id : original)
            EXPECT_TRUE(seen.count(id)) << sort << " lost " << id;
    }
}

}  // namespace
}  // namespace community_server_test
