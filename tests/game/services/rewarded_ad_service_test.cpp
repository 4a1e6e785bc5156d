/*
 * Checks how RewardedAdService turns the earned, closed and failed callbacks of an ad provider
 * into the one result of a request. The provider is a pair of functions, one that tells
 * availability and one that shows the ad. The fixture's show function merely stores the callbacks,
 * so a test decides which of them come, and in what order. The provider is static state of the
 * service, so it is installed before a test and cleared after it.
 */
#include <gtest/gtest.h>

#include "game/services/rewarded_ad_service.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

using Earned = RewardedAdService::Earned;
using Closed = RewardedAdService::Closed;
using Failed = RewardedAdService::Failed;

// A provider whose show call keeps the callbacks for the test to answer.
class RewardedAdServiceTest : public TreeTest {
protected:
    void SetUp() override { install(true); }
    // The stored show function holds a pointer to this fixture, so it must be dropped before the
    // fixture is destroyed.
    void TearDown() override { RewardedAdService::set_provider(nullptr, nullptr); }

    // The answer is a Variant and not a bool, so a test can have the provider reply with a wrong
    // type. It is captured by value because the function outlives this call.
    void install(engine::Variant availability) {
        RewardedAdService::set_provider([availability] { return availability; },
                                        [this](Earned e, Closed c, Failed f) {
                                            ++shows;
                                            earned = std::move(e);
                                            closed = std::move(c);
                                            failed = std::move(f);
                                            // Fails from inside the show call, so the request has
                                            // to cope with an answer that comes before
                                            // request_reward() has returned.
                                            if (fail_at_once) failed("");
                                        });
    }

    int shows = 0;
    bool fail_at_once = false;
    Earned earned;
    Closed closed;
    Failed failed;
};

TEST_F(RewardedAdServiceTest, EarnedBeforeClosedRewards) {
    // The request stays pending because the callbacks are only stored. While it is, the service
    // reports itself unavailable and a second request ends at once with an error, leaving the
    // first untouched.
    auto task = RewardedAdService::request_reward();
    EXPECT_FALSE(RewardedAdService::is_available());
    auto second = RewardedAdService::request_reward();
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.result().error, "A rewarded ad is already in progress.");
    earned();
    closed();
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.result().rewarded);
    EXPECT_EQ(task.result().error, "");
    EXPECT_TRUE(RewardedAdService::is_available());
}

TEST_F(RewardedAdServiceTest, ClosedBeforeEarnedGivesNoReward) {
    auto task = RewardedAdService::request_reward();
    // The first closing settles the result; the reward that comes after it is too late to change
    // it.
    closed();
    earned();
    ASSERT_TRUE(task.done());
    EXPECT_FALSE(task.result().rewarded);
    EXPECT_EQ(task.result().error, "The ad was closed without a reward.");
}

TEST_F(RewardedAdServiceTest, FailuresAndRefusals) {
    fail_at_once = true;
    auto at_once = RewardedAdService::request_reward();
    ASSERT_TRUE(at_once.done());
    EXPECT_EQ(at_once.result().error, "The rewarded ad could not be shown.");
    fail_at_once = false;

    // Only the boolean true counts as available. The number 1, the text "true" and a null answer
    // are refused just like false.
    for (const engine::Variant &answer :
         {engine::Variant(false), engine::Variant(1), engine::Variant("true"), engine::Variant()}) {
        SCOPED_TRACE(answer.to_string());
        install(answer);
        EXPECT_FALSE(RewardedAdService::is_available());
        auto task = RewardedAdService::request_reward();
        ASSERT_TRUE(task.done());
        EXPECT_EQ(task.result().error, "No rewarded ad is available right now.");
    }
    RewardedAdService::set_provider(nullptr, nullptr);
    EXPECT_FALSE(RewardedAdService::is_available());
}

TEST_F(RewardedAdServiceTest, AProviderChangeEndsTheRequest) {
    auto task = RewardedAdService::request_reward();
    // Removing the provider ends the pending request with an error, so that its caller is not left
    // waiting for callbacks that no longer count.
    RewardedAdService::set_provider(nullptr, nullptr);
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result().error, "The rewarded ad provider became unavailable.");
    EXPECT_FALSE(RewardedAdService::is_available());
    closed();  // a late answer of the old provider changes nothing
}

TEST_F(RewardedAdServiceTest, TheTimeLimitRunsWhilePaused) {
    auto task = RewardedAdService::request_reward();
    tree().set_pause(true);
    tree().set_time_scale(0.25);
    // One second short of the limit the request is still open; the next 1.5 seconds carry it half
    // a second past. A timer that obeyed the pause would not have moved, and one that obeyed the
    // time scale would have counted only a quarter of this.
    advance(RewardedAdService::REQUEST_TIMEOUT_SECONDS - 1.0);
    EXPECT_FALSE(task.done());
    advance(1.5);
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result().error, "The rewarded ad did not finish. Please try again.");
    tree().set_pause(false);
}

TEST_F(RewardedAdServiceTest, APluginMessageIsPassedOn) {
    auto task = RewardedAdService::request_reward();
    failed("Advertising was turned off.");
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result().error, "Advertising was turned off.");
}

}  // namespace
}  // namespace velmora::test
