// Many clients at once on loopback: every request is answered, no write is lost and the
// database passes its integrity check afterwards.
#include "server_fixture.h"

#include <atomic>
#include <thread>

#include "engine/io/sha256.h"

namespace community_server_test {
namespace {

// Eight client threads share four server threads, so requests have to overlap and queue. Failures
// are counted inside the threads and checked after all have finished.
TEST_F(ServerTest, EightThreadsOfSearchesDownloadsAndVotes) {
    community_server::ServerConfig config = test_config();
    config.threads = 4;
    config.limits.votes_per_address_hour = 0;  // one address votes for everyone here
    start(config);
    std::vector<std::string> ids;
    std::vector<std::string> bodies;
    for (int i = 0; i < 10; ++i) {
        ids.push_back(seed("Load Course " + std::to_string(i)));
        bodies.push_back(get("/levels/" + ids.back()).body);
    }
    std::atomic<int> searches{0}, downloads{0}, votes{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run. The list of ids is shared by reference and is not modified from here on.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                Reply page = post(
                    "/levels/search",
                    {{"search", "load"}, {"page", 1 + i % 2}, {"page_size", 6}, {"sort", "title"}});
                // Ten courses at six per page make a full page of 6 and a rest of 4. Even rounds
                // ask for page 1 and odd rounds for page 2.
                if (page.status == 200 && page.json()["levels"].size() == (i % 2 == 0 ? 6u : 4u))
                    ++searches;
                else
                    ++failures;
            }
            // Threads 0 to 6 take seven turns each, which makes 49, and thread 7 takes one, since
            // 7 * 7 + 1 is already 50.
            for (int i = 0; i < 7 && t * 7 + i < 50; ++i) {
                // Running through 0 to 49 modulo 10 gives each level five votes, cast from
                // different threads.
                const int level = (t * 7 + i) % 10;
                Reply download = get("/levels/" + ids[level]);
                // Votes change the body meanwhile, so check the bytes against their own tag.
                if (download.status == 200 &&
                    download.header("etag") ==
                        "\"" + engine::sha256_hex(download.body).substr(0, 32) + "\"" &&
                    download.json()["id"] == ids[level])
                    ++downloads;
                else
                    ++failures;
                char installation[65];
                // Padding to 64 hex digits leaves one byte for the terminator. As i stays below 7,
                // t * 100 + i is different for every vote, so none counts as a repeat.
                std::snprintf(installation, sizeof installation, "%064x", t * 100 + i);
                Reply vote =
                    post("/levels/" + ids[level] + "/vote", {{"installation_id", installation}});
                if (vote.status == 200 && vote.json()["already_voted"] == false)
                    ++votes;
                else
                    ++failures;
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(searches, 200);
    EXPECT_EQ(downloads, 50);
    EXPECT_EQ(votes, 50);
    EXPECT_EQ(failures, 0);
    std::int64_t counted = 0;
    // The replies said that 50 votes were taken; this sum asks the stored levels whether they
    // agree.
    for (const auto &id : ids) counted += get("/levels/" + id).json()["votes"].get<std::int64_t>();
    EXPECT_EQ(counted, 50) << "no vote lost";
    EXPECT_TRUE(server().database_intact());
}

}  // namespace
}  // namespace community_server_test
