// The seam to the operating system: feature flags, web and mail links, the clipboard, the file
// dialog, the user arguments, the system locale, quitting, and the registry of native plugins by
// name. `platform()` is the desktop unless a test (or a port) installs another with
// `ScopedPlatform`; the desktop reports every handheld feature false and has no plugins.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/object.h"
#include "engine/math/vector2.h"
#include "engine/platform/native_plugin.h"

namespace engine {

// The feature names the game asks about.
inline constexpr const char *FEATURE_ANDROID = "android";
inline constexpr const char *FEATURE_IOS = "ios";
inline constexpr const char *FEATURE_MOBILE = "mobile";
inline constexpr const char *FEATURE_WEB_ANDROID = "web_android";
inline constexpr const char *FEATURE_WEB_IOS = "web_ios";

struct FileDialogRequest {
    enum class Mode { OpenFile, SaveFile };
    Mode mode = Mode::OpenFile;
    std::string title;
    std::string suggested_name;            // save: the file name offered
    std::vector<std::string> filters;      // "*.velmora ; Level files"
};

struct FileDialogResult {
    bool chosen = false;  // false: cancelled
    std::string path;
};

class Platform {
public:
    using FileDialogCallback = std::function<void(const FileDialogResult &)>;

    Platform();
    virtual ~Platform();
    Platform(const Platform &) = delete;
    Platform &operator=(const Platform &) = delete;

    // ---- features ----
    bool has_feature(const std::string &name) const;
    void set_feature(const std::string &name, bool enabled);

    // ---- native plugins ----
    // Not owned: the entry reads as absent once the plugin is freed.
    void register_singleton(const std::string &name, NativePlugin *plugin);
    void unregister_singleton(const std::string &name);
    bool has_singleton(const std::string &name) const { return singleton(name) != nullptr; }
    NativePlugin *singleton(const std::string &name) const;

    // ---- user arguments: what follows "--" on the command line ----
    void set_command_line(int argc, const char *const *argv);
    void set_user_arguments(std::vector<std::string> arguments) { _user_arguments = std::move(arguments); }
    const std::vector<std::string> &user_arguments() const { return _user_arguments; }
    bool has_user_argument(const std::string &argument) const;

    // ---- operating-system services ----
    // Opens an https, http or mailto address in the system's handler. ERR_INVALID_PARAMETER for
    // any other scheme or an address with white space or control characters (nothing from outside
    // may start a program through a link); ERR_UNAVAILABLE when the system refuses.
    virtual Error open_url(const std::string &url);
    virtual Error set_clipboard(const std::string &text);
    virtual std::string clipboard() const;
    // "de_DE", "pt_BR", "ja" ...; "en" when the system says nothing usable.
    virtual std::string locale() const;
    // Whether the system offers a file dialog of its own; the desktop build has none, so callers
    // use their own in-game dialog.
    virtual bool has_file_dialog() const { return false; }
    // ERR_UNAVAILABLE without a system dialog; otherwise `done` runs later on the main loop.
    virtual Error show_file_dialog(const FileDialogRequest &request, FileDialogCallback done);
    virtual bool is_debug_build() const;
    // The drawing window's size in device pixels; 0 x 0 without a window (headless).
    virtual Vector2 window_pixel_size() const;
    // Ends the program at the end of this frame with `exit_code`.
    virtual void quit(int exit_code = 0);

    // The address rule of `open_url`, for callers that show a link before opening it.
    static bool is_openable_url(const std::string &url);

protected:
    // Hands a checked address to the system.
    virtual Error _open_url_native(const std::string &url);

private:
    std::map<std::string, bool> _features;
    std::map<std::string, WeakRef<NativePlugin>> _singletons;
    std::vector<std::string> _user_arguments;
    std::string _clipboard_fallback;  // when no window system takes the text (headless)
};

// The platform in use: the desktop one unless another is installed.
Platform &platform();

// Installs `replacement` for its own life and restores the previous one after.
class ScopedPlatform {
public:
    explicit ScopedPlatform(Platform &replacement);
    ~ScopedPlatform();
    ScopedPlatform(const ScopedPlatform &) = delete;
    ScopedPlatform &operator=(const ScopedPlatform &) = delete;

private:
    Platform *_previous;
};

}  // namespace engine
