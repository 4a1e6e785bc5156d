// The download queue on its own, against a scripted host: what it asks of its owner decides
// whether a job may be added, whether a transfer starts and whether a stored copy is decoded.
#include <string>

#include <gtest/gtest.h>

#include "game/community/community_download_queue.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

constexpr const char *API = "https://levels.example.test";
constexpr const char *LEVEL = "aaaa0000000000000000000000000001";

// What the scripted host answers; the queue reads it through the functions of its host.
struct ScriptedHost {
    std::string address = API;
    bool configured = true;
    bool online = true;
    bool paused = false;
    // Empty means that no stored copy exists, and the host then answers with an empty object.
    std::string cached_path;

    // The functions capture this object and read its fields at each call, so a test can change a
    // field while the queue is running. The host must stay at the same address for as long as the
    // queue may call it.
    DownloadQueue::Host functions() {
        return {
            .api_base_url = [this] { return address; },
            .api_configured = [this] { return configured; },
            .online_access_allowed = [this] { return online; },
            .cached_download_info =
                [this](const std::string &, const std::string &) {
                    if (cached_path.empty()) return engine::Json::object();
                    return engine::Json{{"path", cached_path}, {"fingerprint", ""}};
                },
            .store_decoded_download =
                [](const engine::Json &, const engine::Json &, const std::string &) {
                    // Storing always fails here; these tests only look at whether decoding begins.
                    return CommunityResult::failure("not stored");
                },
            .preparation_should_pause = [this] { return paused; },
            .preparation_is_interactive = [] { return false; },
        };
    }
};

class DownloadQueueHostTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        queue = new DownloadQueue(host.functions());
        // No transport: a started transfer ends at once, so a count shows whether one began.
        queue->set_transport_factory([this]() -> DownloadTransport * {
            // Counted before the null return, so an attempt shows up even though no transport
            // exists.
            ++transfers_started;
            return nullptr;
        });
        root()->add_child(queue);
        step();
    }
    void TearDown() override {
        // A test can end while a copy is still being decoded. The workers have to finish before
        // the queue they work for is freed.
        queue->wait_for_workers();
        queue->free();
        step();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a refused job
    // gives an empty id.
    std::string enqueue() {
        CommunityResult added = queue->enqueue({{"id", LEVEL}, {"title", "Sky"}});
        EXPECT_TRUE(added.ok) << added.error;
        return added.ok ? added.value("job_id").get<std::string>() : "";
    }

    ScriptedHost host;
    DownloadQueue *queue = nullptr;
    int transfers_started = 0;
};

TEST_F(DownloadQueueHostTest, AJobIsAddedOnlyForAConfiguredAddressAndCarriesIt) {
    struct Case {
        const char *address;
        bool configured;
        bool added;
    };
    // Both conditions are needed: a good address that is not configured fails, and so does an
    // empty address marked as configured.
    const Case cases[] = {
        {API, true, true},
        {API, false, false},
        {"", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.configured ? " configured" : " unconfigured"));
        host.address = c.address;
        host.configured = c.configured;
        CommunityResult added = queue->enqueue({{"id", LEVEL}, {"title", "Sky"}});
        EXPECT_EQ(added.ok, c.added);
        if (!c.added) {
            EXPECT_EQ(added.error, "This level is not available offline.");
            continue;
        }
        const DownloadJob *job = queue->job(added.value("job_id").get<std::string>());
        ASSERT_NE(job, nullptr);
        // The job keeps the address it was added under.
        EXPECT_EQ(job->api_url, c.address);
    }
}

TEST_F(DownloadQueueHostTest, ATransferStartsOnlyWhileTheHostAllowsGoingOnline) {
    host.online = false;
    const std::string id = enqueue();
    for (int frame = 0; frame < 5; ++frame) step();
    EXPECT_EQ(transfers_started, 0);
    // Being offline is no failure: the job waits in the queue instead of ending in an error.
    EXPECT_EQ(queue->job(id)->state, "queued");

    host.online = true;
    ASSERT_TRUE(step_until([&] { return transfers_started > 0; }, 60));
    // One attempt only: the job that failed for lack of a transport is not started again within
    // these steps.
    EXPECT_EQ(transfers_started, 1);
    EXPECT_EQ(queue->job(id)->state, "error");
}

TEST_F(DownloadQueueHostTest, AStoredCopyTheHostNamesIsDecodedOfflineOnceItStopsPausing) {
    // Nothing creates this file. Naming a path is enough to make the queue choose decoding over a
    // transfer, and the test stops once decoding has begun.
    host.cached_path = "userdata://CommunityLevels/Downloaded/missing.json";
    host.online = false;
    host.paused = true;
    enqueue();
    for (int frame = 0; frame < 5; ++frame) step();
    // The job is already queued with a copy to decode, so only the pause can be holding it back.
    EXPECT_FALSE(queue->decoding());

    host.paused = false;
    ASSERT_TRUE(step_until([&] { return queue->decoding(); }, 60));
    // The stored copy took the place of a transfer, which being offline would have blocked anyway.
    EXPECT_EQ(transfers_started, 0);
}

}  // namespace
}  // namespace velmora::test
