/*
 * Checks how an advertising diagnostics record becomes readable text, and how a panel fetches,
 * keeps, shows and copies that record. The first tests call the pure rendering functions with
 * hand-made JSON and cover the order in which states are chosen and the fallbacks for absent
 * fields. The panel tests then run it on the screens fixture, where the record comes from a fake
 * plugin by polling or by signal. A new record replaces the panel's current one if it carries
 * "configured"; otherwise the last good one stays on screen and can still be copied.
 */
#include <gtest/gtest.h>

#include "game/services/ad_diagnostics_panel.h"
#include "game/services/ad_diagnostics_report.h"
#include "screens_fixture.h"

namespace velmora::test {
namespace {

using engine::Json;
using engine::Variant;
using Panel = AdDiagnosticsPanel;

// A record in which each advert kind is in a different state. The error message is padded with
// blanks and has no code, so trimming and the dash for an absent code are both exercised.
Json full_record() {
    return {{"configured", {{"rewarded", true}, {"interstitial", true}, {"banner", true}}},
            {"blocked_reason", "none"},
            {"app", {{"version_name", "2.1"}, {"version_code", 42}}},
            {"consent", {{"can_request_ads", true}}},
            {"sdk", {{"initialized", true}}},
            {"rewarded",
             {{"ready", false},
              {"cached", true},
              {"fresh", false},
              {"load_attempts", 3},
              {"last_error", {{"message", " No fill "}, {"domain", "com.ads"}}}}},
            {"interstitial", {{"loading", true}, {"load_attempts", 1}}},
            {"banner", {{"enabled", true}, {"requested", true}, {"loaded", true}}}};
}

TEST(AdDiagnosticsReport, EachPartReadsInThePlayersWords) {
    // The record's own app version takes precedence, so the "1.0.0" passed as a fallback does not
    // appear.
    const ad_diagnostics::Report report = ad_diagnostics::render(full_record(), "1.0.0");
    EXPECT_EQ(report.version, "Game version: 2.1 · Build 42");
    EXPECT_EQ(report.summary, "Advertising requests are allowed. Availability is shown below.");
    EXPECT_EQ(report.consent, "Google advertising choices: AUTHORIZED");
    EXPECT_EQ(report.sdk, "AdMob: STARTED");
    // The advert is cached but no longer fresh, which reads as EXPIRED. The message loses its
    // padding, and the absent code is shown as a dash.
    EXPECT_EQ(report.rewarded,
              "REWARDED AD · EXPIRED\nLoad attempts: 3\nLast error: No fill\nCode: — · com.ads");
    EXPECT_EQ(report.interstitial, "AUTOMATIC FULL-SCREEN AD · LOADING\nLoad attempts: 1");
    // The banner section has no "load_attempts", and an absent count reads as 0.
    EXPECT_EQ(report.banner, "EDITOR BANNER · READY\nLoad attempts: 0");
}

TEST(AdDiagnosticsReport, TheStateOfAnAdvertIsTheFirstThatHolds) {
    struct Case {
        Json section;
        bool configured;
        const char *state;
    };
    // The rows go down the order of precedence: not configured, ready, loading, then cached, split
    // by freshness. Several rows also set flags of lower precedence to show that they lose.
    const std::vector<Case> cases = {
        {{{"ready", true}}, false, "NOT CONFIGURED"},
        {{{"ready", true}, {"loading", true}, {"cached", true}}, true, "READY"},
        {{{"loading", true}, {"cached", true}}, true, "LOADING"},
        {{{"cached", true}, {"fresh", false}}, true, "EXPIRED"},
        {{{"cached", true}, {"fresh", true}}, true, "LOADED"},
        {Json::object(), true, "NOT READY"},
    };
    for (const Case &c : cases) {
        Json record = {{"configured", {{"rewarded", c.configured}}}, {"rewarded", c.section}};
        const std::string text = ad_diagnostics::render(record, "").rewarded;
        // The state stands on the first line, after the title; the lines on load attempts and
        // errors are cut off.
        EXPECT_EQ(text.substr(0, text.find('\n')), std::string("REWARDED AD · ") + c.state)
            << c.section.dump();
    }
}

TEST(AdDiagnosticsReport, TheBannerStateIsTheFirstThatHolds) {
    struct Case {
        Json banner;
        bool configured;
        const char *state;
    };
    // The order is configured, enabled, visible, loading, lack of space, loaded, requested. An
    // absent "enabled" does not count as off. Lack of space is ignored when "created" is false, so
    // that row falls through to "loaded" and reads READY.
    const std::vector<Case> cases = {
        {{{"visible", true}}, false, "NOT CONFIGURED"},
        {{{"enabled", false}, {"visible", true}}, true, "NOT CONFIGURED"},
        {{{"visible", true}, {"loading", true}}, true, "VISIBLE"},
        {{{"loading", true}}, true, "LOADING"},
        {{{"placement_valid", false}, {"loaded", true}}, true, "NOT ENOUGH SPACE"},
        {{{"placement_valid", false}, {"created", false}, {"loaded", true}}, true, "READY"},
        {{{"requested", true}}, true, "NOT READY"},
        {{{"requested", false}}, true, "NOT REQUESTED"},
    };
    for (const Case &c : cases) {
        Json record = {{"configured", {{"banner", c.configured}}}, {"banner", c.banner}};
        const std::string text = ad_diagnostics::render(record, "").banner;
        EXPECT_EQ(text.substr(0, text.find('\n')), std::string("EDITOR BANNER · ") + c.state)
            << c.banner.dump();
    }
}

TEST(AdDiagnosticsReport, SummaryVersionAndErrorsAtTheirEdges) {
    // "later" gives the general waiting text, the same one that a record without any blocked
    // reason gets further down.
    EXPECT_EQ(ad_diagnostics::blocked_message("later"), "Waiting for an advertising update.");
    EXPECT_EQ(ad_diagnostics::blocked_message("unsupported_tv"),
              "Advertising is unavailable on Android TV.");
    // "configured" is a plain true here instead of an object. The start-up was requested, is not
    // ready and has a sign-in pending, and that combination selects the Play Games message.
    Json record = {{"configured", true},
                   {"game",
                    {{"version", "0.9"},
                     {"advertising_startup_requested", true},
                     {"advertising_startup_ready", false},
                     {"sign_in_pending", true}}},
                   {"consent", {{"updating", true}, {"last_error", {{"message", "  "}}}}},
                   {"sdk", {{"initializing", true}}}};
    ad_diagnostics::Report report = ad_diagnostics::render(record, "1.0.0");
    EXPECT_EQ(report.summary, "Waiting for the Google Play Games connection check to finish.");
    EXPECT_EQ(report.version, "Game version: 0.9");
    EXPECT_EQ(report.consent,
              "Google advertising choices: CHECKING");  // a blank error adds nothing
    EXPECT_EQ(report.sdk, "AdMob: STARTING");
    // A missing start-up readiness counts as ready.
    record["game"].erase("advertising_startup_ready");
    // The sign-in is still marked as pending in this record, but it no longer matters once the
    // start-up counts as ready.
    EXPECT_EQ(ad_diagnostics::render(record, "").summary, "Waiting for an advertising update.");
    // Without an app or game version the fallback argument is used, and if that is empty too, a
    // dash.
    EXPECT_EQ(ad_diagnostics::render({{"configured", true}}, "1.0.0").version,
              "Game version: 1.0.0");
    EXPECT_EQ(ad_diagnostics::render({{"configured", true}}, "").version, "Game version: —");
}

TEST(AdDiagnosticsReport, TheCopiedTextIsTheRecordIndentedWithSortedNames) {
    // "sdk" is given first but comes out after "configured", so the copied text does not depend on
    // the order of insertion.
    EXPECT_EQ(ad_diagnostics::copy_text({{"sdk", {{"initialized", true}}}, {"configured", true}}),
              "Velmora — advertising diagnostics\n{\n  \"configured\": true,\n  \"sdk\": {\n"
              "    \"initialized\": true\n  }\n}");
}

class DiagnosticsPanelTest : public ScreensTest {
protected:
    // Connects the counter before the first step, so a close during set-up would be counted as
    // well.
    Panel *open() {
        panel = new Panel();
        gui->add_child(panel);
        panel->closed.connect([this] { ++closed; });
        step();
        return panel;
    }
    Panel *panel = nullptr;
    int closed = 0;
};

TEST_F(DiagnosticsPanelTest, OnTheDesktopDiagnosticsAreUnavailableAndNothingCanBeCopied) {
    start();
    open();
    EXPECT_EQ(panel->name(), "AdDiagnosticsPanel");
    EXPECT_EQ(panel->summary_text(),
              "Advertising diagnostics are unavailable in this installation.");
    EXPECT_FALSE(panel->can_copy());
    // The focus starts on the close button, and the cancel action closes the panel exactly once.
    EXPECT_EQ(focused(), panel->close_button());
    cancel();
    EXPECT_EQ(closed, 1);
}

TEST_F(DiagnosticsPanelTest, ItPollsEveryTwoSecondsAndFollowsTheSignal) {
    use_plugin().set_answer("get_ad_diagnostics", engine::canonical_json(full_record()));
    start();
    open();
    // The first fetch happens on opening. The checks then fall at about 1.9, 2.1 and 4.1 seconds,
    // either side of the two-second beat.
    EXPECT_EQ(plugin->call_count("get_ad_diagnostics"), 1);
    ASSERT_TRUE(panel->can_copy());
    EXPECT_EQ(panel->report().sdk, "AdMob: STARTED");
    advance(1.9);
    EXPECT_EQ(plugin->call_count("get_ad_diagnostics"), 1);
    advance(0.2);
    EXPECT_EQ(plugin->call_count("get_ad_diagnostics"), 2);
    advance(2.0);
    EXPECT_EQ(plugin->call_count("get_ad_diagnostics"), 3);

    Json changed = full_record();
    changed["sdk"] = {{"initializing", true}};
    // The polled answer is made unreadable, so the new SDK state can have come from the signal
    // alone.
    plugin->set_answer("get_ad_diagnostics", "not json");
    plugin->emit("ads_diagnostics_changed", {Variant(engine::canonical_json(changed))});
    step();
    step();
    EXPECT_EQ(panel->report().sdk, "AdMob: STARTING");
}

TEST_F(DiagnosticsPanelTest, ARecordWithoutConfiguredKeepsTheLastGoodOne) {
    // An empty object parses but lacks "configured", so the panel goes on waiting instead of
    // showing an empty report.
    use_plugin().set_answer("get_ad_diagnostics", "{}");
    start();
    open();
    EXPECT_FALSE(panel->can_copy());
    EXPECT_EQ(panel->summary_text(), "Waiting for advertising diagnostics…");
    panel->_accept(full_record());
    EXPECT_TRUE(panel->can_copy());
    // Neither of these two records carries "configured", so both are dropped and the full record
    // accepted before remains.
    panel->_accept(Json{{"blocked_reason", "background"}});
    panel->_accept(Json("[1, 2]"));
    EXPECT_TRUE(panel->can_copy());
    EXPECT_EQ(panel->report().summary,
              "Advertising requests are allowed. Availability is shown below.");
}

TEST_F(DiagnosticsPanelTest, CopyPutsTheDetailsOnTheClipboardAndConfirms) {
    use_plugin().set_answer("get_ad_diagnostics", engine::canonical_json(full_record()));
    start();
    open();
    EXPECT_FALSE(panel->is_copy_confirmation_shown());
    panel->copy_button()->pressed.emit();
    // The clipboard text is compared with the panel's own snapshot, so what is copied is the
    // record currently held.
    EXPECT_EQ(fake.platform.clipboard_text, ad_diagnostics::copy_text(panel->snapshot()));
    EXPECT_EQ(panel->snapshot()["app"]["version_code"], 42);
    EXPECT_TRUE(panel->is_copy_confirmation_shown());
}

TEST_F(DiagnosticsPanelTest, ANarrowViewStacksTheButtonsAndThePanelKeepsItsLeast) {
    start();
    gui->set_size(engine::Vector2(460, 400));
    open();
    step();
    EXPECT_TRUE(panel->are_buttons_stacked());
    // The panel leaves 32 units of the view free: 460 - 32 = 428 and 400 - 32 = 368. At a width of
    // 150 that would be 118, so the least width of 180 applies, and on a wide view it stops at
    // 820.
    EXPECT_EQ(panel->panel_rect().size.x, 428.0f);
    EXPECT_EQ(panel->panel_rect().size.y, 368.0f);
    gui->set_size(engine::Vector2(150, 720));
    step();
    EXPECT_EQ(panel->panel_rect().size.x, 180.0f);
    gui->set_size(engine::Vector2(1280, 720));
    step();
    EXPECT_FALSE(panel->are_buttons_stacked());
    EXPECT_EQ(panel->panel_rect().size.x, 820.0f);
}

}  // namespace
}  // namespace velmora::test
