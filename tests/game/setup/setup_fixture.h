// A tree for the setup screens: the interface page fixture, with checks of how often a change
// writes the settings file.
#pragma once

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/io_faults.h"
#include "game/support/interface_page_fixture.h"

namespace velmora::test {

class SetupTest : public InterfacePageTest {
protected:
    std::filesystem::path settings_file() const { return user_dir() / "game_settings.cfg"; }

    // Runs `change` and checks that it wrote the settings file exactly once: a second write in
    // it fails, which the settings service reports in the log.
    ::testing::AssertionResult writes_once(const std::function<void()> &change) {
        std::filesystem::remove(settings_file());
        clear_logs();
        engine::IoFaults::fail_nth(engine::IoFaults::Operation::Write, 2);
        change();
        engine::IoFaults::reset();
        if (!std::filesystem::exists(settings_file()))
            return ::testing::AssertionFailure() << "the settings file was not written";
        if (logged(engine::LogLevel::Error, "Unable to save game settings") ||
            logged(engine::LogLevel::Warning, "Unable to save game settings"))
            return ::testing::AssertionFailure() << "the settings file was written again";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult writes_nothing(const std::function<void()> &change) {
        std::filesystem::remove(settings_file());
        change();
        if (std::filesystem::exists(settings_file()))
            return ::testing::AssertionFailure() << "the settings file was written";
        return ::testing::AssertionSuccess();
    }
};

}  // namespace velmora::test
