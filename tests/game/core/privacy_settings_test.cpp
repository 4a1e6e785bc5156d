/*
 * Exercises a settings node that keeps online and advert permissions in a small config file: the
 * defaults it writes, the older file shapes it converts, and its behaviour when the file is
 * damaged or a write fails. A test either writes raw text and then loads it, or starts the node
 * and reads the file back, so in-memory answers and disk contents are checked against each other.
 * Signal counters show whether a change was announced. The last tests send restart requests to the
 * node and count how often a fake panel is made, opened or refreshed.
 */
#include "game/core/privacy_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/io/config_file.h"
#include "engine/io/io_faults.h"
#include "engine/render/canvas_layer.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

class PrivacySettingsTest : public test::TreeTest {
protected:
    // Faults are armed through static calls, so one that a test arms but never triggers would
    // outlive it. Resetting before and after keeps each test's first write its own.
    void SetUp() override { engine::IoFaults::reset(); }
    void TearDown() override { engine::IoFaults::reset(); }

    std::filesystem::path file_path() const { return user_dir() / "privacy_settings.cfg"; }
    void write_file(const std::string &text) { std::ofstream(file_path()) << text; }
    std::string read_file() const {
        std::ifstream in(file_path());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Parses the file afresh on each call, so expectations see what was really persisted and not
    // the node's memory. A failed load marks the test as failed but still returns the object, so
    // the checks after it run too.
    engine::ConfigFile stored() const {
        engine::ConfigFile file;
        EXPECT_EQ(file.load(file_path().string()), engine::OK);
        return file;
    }
    // Entering the tree is enough to make the node read its file, or create it when there is none.
    // A test that needs particular contents must therefore write them before calling this.
    PrivacySettings *start() {
        auto *privacy = new PrivacySettings();
        root()->add_child(privacy);
        return privacy;
    }
};

TEST_F(PrivacySettingsTest, FirstStartWritesTheOpenModelThreeFile) {
    PrivacySettings *privacy = start();
    EXPECT_TRUE(privacy->can_use_online_services());
    EXPECT_TRUE(privacy->can_use_ads());
    EXPECT_EQ(privacy->get_privacy_mode(), "standard");
    engine::ConfigFile file = stored();
    // The vectors are compared in order, so an extra, missing or reordered key fails here.
    EXPECT_EQ(file.get_section_keys("privacy"),
              (std::vector<std::string>{"protected_profile", "online_enabled", "ads_enabled",
                                        "service_model_version"}));
    EXPECT_EQ(file.get_value("privacy", "protected_profile"), engine::Variant(false));
    EXPECT_EQ(file.get_value("privacy", "online_enabled"), engine::Variant(true));
    EXPECT_EQ(file.get_value("privacy", "ads_enabled"), engine::Variant(true));
    EXPECT_EQ(file.get_value("privacy", "service_model_version"), engine::Variant(3));
}

TEST_F(PrivacySettingsTest, ReadsFilesOfEveryModel) {
    // `rewritten` tells whether loading should replace the text on disk with the model 3 form or
    // leave it exactly as written.
    struct Case {
        const char *name;
        const char *text;
        bool restricted, online, ads, rewritten;
    };
    // In the rows without a version, `configured=true` leads to the restricted profile unless the
    // age group is "adult", so a missing age counts as a child. With `configured=false` the stored
    // "teen" is ignored and everything is open. The model 2 row stores adverts off, yet they come
    // out on after conversion. A model 3 file that lacks the profile key is read as restricted,
    // with online off and adverts on.
    for (const Case &c : std::initializer_list<Case>{
             {"older child", "[privacy]\nconfigured=true\nage_group=\"teen\"\n", true, false, true,
              true},
             {"older, no age", "[privacy]\nconfigured=true\n", true, false, true, true},
             {"older adult", "[privacy]\nconfigured=true\nage_group=\"adult\"\n", false, true, true,
              true},
             {"older unconfigured", "[privacy]\nconfigured=false\nage_group=\"teen\"\n", false,
              true, true, true},
             {"model 2 with ads off", "[privacy]\nservice_model_version=2\nads_enabled=false\n",
              false, true, true, true},
             {"model 3 without profile", "[privacy]\nservice_model_version=3\n", true, false, true,
              false},
             {"model 3 online off",
              "[privacy]\nprotected_profile=false\nonline_enabled=false\nads_enabled=false\n"
              "service_model_version=3\n",
              false, false, false, false},
             {"model 3 protected asks online",
              "[privacy]\nprotected_profile=true\nonline_enabled=true\nads_enabled=true\n"
              "service_model_version=3\n",
              true, false, true, false},
         }) {
        write_file(c.text);
        // A new object outside the tree for each row, so nothing carries over from the row before
        // and the load is the explicit call below.
        PrivacySettings privacy;
        privacy.load_settings();
        EXPECT_EQ(privacy.is_restricted(), c.restricted) << c.name;
        EXPECT_EQ(privacy.is_online_enabled(), c.online) << c.name;
        EXPECT_EQ(privacy.is_ads_enabled(), c.ads) << c.name;
        EXPECT_EQ(privacy.get_privacy_mode(), c.restricted ? "child" : "standard") << c.name;
        if (c.rewritten) {
            EXPECT_EQ(stored().get_value("privacy", "protected_profile"),
                      engine::Variant(c.restricted))
                << c.name;
            EXPECT_EQ(stored().get_value("privacy", "service_model_version"), engine::Variant(3))
                << c.name;
            // The old key has to be gone, which shows that conversion replaces the section's
            // contents and does not merely add to them.
            EXPECT_FALSE(stored().has_section_key("privacy", "configured")) << c.name;
        } else {
            // Compares the whole text. In the last row the file says `online_enabled=true` while
            // the getter answers false: the protected profile overrides the stored value when it
            // is read, without correcting it on disk.
            EXPECT_EQ(read_file(), c.text) << c.name;
        }
    }
}

TEST_F(PrivacySettingsTest, OlderChildProfileMayStillReceiveAdverts) {
    // An age group of "unknown" lands on the restricted side, as "teen" does. Online use is then
    // refused, but the advert permission is a separate flag and stays on.
    write_file("[privacy]\nconfigured=true\nage_group=\"unknown\"\n");
    PrivacySettings *privacy = start();
    EXPECT_FALSE(privacy->can_use_online_services());
    EXPECT_TRUE(privacy->can_use_ads());
}

TEST_F(PrivacySettingsTest, DamagedFileFailsClosedAndStaysOnDisk) {
    // Both the section header and the value break off midway, so no setting can be relied on and
    // the node has to fall back to the restricted profile.
    const std::string damaged = "[privacy\nprotected_profile=fal";
    write_file(damaged);
    PrivacySettings *privacy = start();
    EXPECT_TRUE(privacy->is_restricted());
    EXPECT_FALSE(privacy->can_use_online_services());
    EXPECT_EQ(privacy->get_privacy_mode(), "child");
    int signals = 0;
    privacy->privacy_changed.connect([&] { ++signals; });
    // Asking for online access is refused outright while the file is damaged. The refusal must
    // also have no side effects: no signal is sent and the bytes on disk do not change.
    EXPECT_FALSE(privacy->set_online_enabled(true));
    EXPECT_EQ(signals, 0);
    EXPECT_EQ(read_file(), damaged);
    // The damaged file is not set aside under another name either; it stays where it was found.
    EXPECT_FALSE(std::filesystem::exists(user_dir() / "privacy_settings.cfg.corrupt"));
}

TEST_F(PrivacySettingsTest, TurningOnlineOffAlsoStopsAdvertsUntilTheyAreAllowedAgain) {
    PrivacySettings *privacy = start();
    int signals = 0;
    privacy->privacy_changed.connect([&] { ++signals; });
    EXPECT_TRUE(privacy->set_online_enabled(false));
    EXPECT_FALSE(privacy->can_use_online_services());
    EXPECT_FALSE(privacy->can_use_ads());
    // The advert flag is stored as off, not just masked while online is off. That is why turning
    // online back on below leaves adverts forbidden until they are allowed by their own setter.
    EXPECT_EQ(stored().get_value("privacy", "ads_enabled"), engine::Variant(false));
    EXPECT_TRUE(privacy->set_online_enabled(true));
    EXPECT_TRUE(privacy->can_use_online_services());
    EXPECT_FALSE(privacy->can_use_ads());
    EXPECT_TRUE(privacy->set_ads_enabled(true));
    EXPECT_TRUE(privacy->can_use_ads());
    // Three successful setter calls give three signals. The first call changes both flags but
    // still announces itself once.
    EXPECT_EQ(signals, 3);
    EXPECT_EQ(stored().get_value("privacy", "online_enabled"), engine::Variant(true));
}

TEST_F(PrivacySettingsTest, FailedWriteRollsBackWithoutSignal) {
    PrivacySettings *privacy = start();
    int signals = 0;
    privacy->privacy_changed.connect([&] { ++signals; });
    // Armed after start(), because the write that creates the file at start-up would otherwise be
    // the one to fail.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Write, 1);
    EXPECT_FALSE(privacy->set_online_enabled(false));
    EXPECT_TRUE(privacy->is_online_enabled());
    // Turning online off also turns adverts off, so a rollback has to restore both flags, not just
    // the one that was asked for.
    EXPECT_TRUE(privacy->is_ads_enabled());
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Write, 1);
    EXPECT_FALSE(privacy->set_ads_enabled(false));
    EXPECT_TRUE(privacy->is_ads_enabled());
    EXPECT_EQ(signals, 0);
    EXPECT_TRUE(logged(engine::LogLevel::Error, "Unable to save privacy settings"));
    // The disk still holds the values from start-up, so memory and file agree after both failures.
    EXPECT_EQ(stored().get_value("privacy", "online_enabled"), engine::Variant(true));
}

// A privacy panel as the platform services make it: counts refreshes and openings.
class FakePanel final : public engine::Node, public PrivacySettings::Panel {
public:
    void _refresh() override { ++refreshes; }
    void open(bool first_launch) override {
        ++opens;
        opened_first_launch = first_launch;
        // Joining the group on opening is what lets the next restart request find this panel and
        // refresh it in place of making another.
        add_to_group(PrivacySettings::PRIVACY_PANEL_GROUP);
    }
    int refreshes = 0;
    int opens = 0;
    // Starts as true so that reading false later proves that open() ran and was given false.
    bool opened_first_launch = true;
};

// Adds nothing to the signal source it inherits; the test emits the restart signal by hand.
class FakeAndroidServices final : public engine::Node, public PrivacySettings::RestartSource {};

TEST_F(PrivacySettingsTest, RestartRequestsOpenOnePanelThenRefreshIt) {
    auto *android = root()->create_child<FakeAndroidServices>("AndroidServices");
    tree().services().add(android);
    PrivacySettings *privacy = start();
    int made = 0;
    FakePanel *panel = nullptr;
    privacy->set_panel_factory([&]() -> engine::Node * {
        ++made;
        panel = new FakePanel();
        return panel;
    });
    step();  // the service connects to AndroidServices after the start-up frame
    // The requests arrive while the tree is paused, and the panel must still come up. The process
    // mode checked at the end goes with this.
    tree().set_pause(true);
    android->privacy_restart_required.emit();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(privacy->restart_layer(), nullptr);
    EXPECT_EQ(privacy->restart_layer()->layer(), 500);
    EXPECT_EQ(panel->parent(), privacy->restart_layer());
    EXPECT_EQ(panel->opens, 1);
    EXPECT_FALSE(panel->opened_first_launch);
    android->privacy_restart_required.emit();
    // The second request reaches the open panel: the factory count stays at one and the refresh
    // count rises instead.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(panel->refreshes, 1);
    EXPECT_EQ(privacy->process_mode(), engine::Node::ProcessMode::ALWAYS);
}

TEST_F(PrivacySettingsTest, RestartRequestRefreshesAPanelAlreadyOpen) {
    PrivacySettings *privacy = start();
    auto *open_panel = root()->create_child<FakePanel>("PrivacyPanel");
    open_panel->add_to_group(PrivacySettings::PRIVACY_PANEL_GROUP);
    int made = 0;
    privacy->set_panel_factory([&]() -> engine::Node * {
        ++made;
        return new FakePanel();
    });
    // Calls the handler directly, so no service has to be registered and no frame has to pass.
    privacy->_on_privacy_restart_required();
    EXPECT_EQ(open_panel->refreshes, 1);
    EXPECT_EQ(made, 0);
    // A panel that is already open is used where it stands, so no layer is created for it.
    EXPECT_EQ(privacy->restart_layer(), nullptr);
}

}  // namespace
}  // namespace velmora
