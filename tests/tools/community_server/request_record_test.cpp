// The record of requests that tests read back: the newest ones in arrival order, bounded, with
// secrets kept out of it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/test_control.h"
#include "engine/io/sha256.h"

namespace community_server_test {
namespace {

using community_server::HttpRequest;
using community_server::RecordedRequest;
using community_server::RequestRecord;
using community_server::TestControl;

std::vector<std::string> paths_of(const std::vector<RecordedRequest> &entries) {
    std::vector<std::string> out;
    for (const auto &entry : entries) out.push_back(entry.path);
    return out;
}

TEST(RequestRecord, KeepsTheNewestInArrivalOrderAndStartsOverWhenCleared) {
    // A capacity of three is small enough for the cases to cover an empty, a partly filled, a full
    // and an overrun record.
    RequestRecord record(3);
    // pushed is the running total, not the number added by the case. The last case goes from 4 to
    // 8, adding "/4" to "/7", so more entries arrive than fit and "/5" to "/7" remain.
    const struct {
        int pushed;
        std::vector<std::string> kept;
    } cases[] = {
        {0, {}},
        {2, {"/0", "/1"}},
        {3, {"/0", "/1", "/2"}},
        {4, {"/1", "/2", "/3"}},
        {8, {"/5", "/6", "/7"}},
    };
    // Carries on across the cases, as they all fill the same record.
    int next = 0;
    for (const auto &c : cases) {
        while (next < c.pushed) record.push({"GET", "/" + std::to_string(next++), {}, ""});
        EXPECT_EQ(paths_of(record.entries()), c.kept) << "after " << c.pushed;
        EXPECT_EQ(record.size(), c.kept.size());
    }
    record.clear();
    EXPECT_TRUE(record.entries().empty());
    // Pushed after the overruns above, so a write position left over from before the clear would
    // show here.
    record.push({"GET", "/again", {}, ""});
    EXPECT_EQ(paths_of(record.entries()), std::vector<std::string>{"/again"});
}

TEST(RequestRecord, TheServerKeepsItsLastTenThousandRequestsWithoutTheirSecrets) {
    TestControl control;
    // Five more than fit, so "/r/0" to "/r/4" drop out and "/r/5" becomes the oldest entry.
    const int total = static_cast<int>(RequestRecord::DEFAULT_CAPACITY) + 5;
    for (int i = 0; i < total; ++i) {
        HttpRequest request;
        request.method = "POST";
        request.path = "/r/" + std::to_string(i);
        request.headers = {{"authorization", "Bearer secret-" + std::to_string(i)},
                           {"x-control-token", "control"}};
        control.record(request);
    }
    const std::vector<RecordedRequest> recorded = control.recorded();
    ASSERT_EQ(recorded.size(), RequestRecord::DEFAULT_CAPACITY);
    EXPECT_EQ(recorded.front().path, "/r/5");
    EXPECT_EQ(recorded.back().path, "/r/" + std::to_string(total - 1));
    // The scheme stays readable and the token is replaced by its SHA-256, so a test that knows a
    // token can still find its requests. The control token is left out altogether.
    EXPECT_EQ(recorded.back().headers.at("authorization"),
              "Bearer sha256:" + engine::sha256_hex("secret-" + std::to_string(total - 1)));
    EXPECT_EQ(recorded.back().headers.count("x-control-token"), 0u);

    // Switched off, nothing more is recorded; cleared, the record is empty.
    control.set_recording(false);
    control.record(HttpRequest{"GET", "/off", {}, "", ""});
    // The newest entry is still the last one of the loop, so "/off" was not added and switching
    // off kept what was there.
    EXPECT_EQ(control.recorded().back().path, "/r/" + std::to_string(total - 1));
    control.clear_recorded();
    EXPECT_TRUE(control.recorded().empty());
}

}  // namespace
}  // namespace community_server_test
