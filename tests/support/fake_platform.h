// A platform for tests: features set by the test, a clipboard in memory, opened addresses and
// quit requests recorded, file-dialog answers scripted, a chosen system locale. Install it for a
// test with `engine::ScopedPlatform` (FakePlatformScope does both).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/platform.h"

namespace velmora::test {

class FakePlatform : public engine::Platform {
public:
    engine::Error set_clipboard(const std::string &text) override;
    std::string clipboard() const override { return clipboard_text; }
    std::string locale() const override { return system_locale; }
    bool has_file_dialog() const override { return file_dialog_available; }
    // Answers with the next scripted result on the main loop's queue (cancelled when none is
    // left); records the request.
    engine::Error show_file_dialog(const engine::FileDialogRequest &request,
                                   FileDialogCallback done) override;
    bool is_debug_build() const override { return debug_build; }
    engine::Vector2 window_pixel_size() const override { return window_size; }
    void quit(int exit_code = 0) override { quit_codes.push_back(exit_code); }

protected:
    engine::Error _open_url_native(const std::string &url) override;

public:
    // Scripted state and what was asked.
    std::string clipboard_text;
    std::string system_locale = "en_US";
    bool debug_build = true;
    engine::Vector2 window_size{1280.0f, 720.0f};
    bool file_dialog_available = false;
    bool open_url_fails = false;  // the system "refuses" every address that passed the rule
    std::vector<std::string> opened_urls;
    std::vector<int> quit_codes;
    std::deque<engine::FileDialogResult> file_dialog_answers;
    std::vector<engine::FileDialogRequest> file_dialog_requests;
};

// A fake platform installed for the life of the scope.
class FakePlatformScope {
public:
    FakePlatformScope() : _scope(platform) {}
    FakePlatform platform;

private:
    engine::ScopedPlatform _scope;
};

}  // namespace velmora::test
