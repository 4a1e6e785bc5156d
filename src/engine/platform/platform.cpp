/*
 * Answers questions to the operating system through SDL, with fallbacks where there is no window
 * or no usable answer, and keeps the feature flags, plugin entries and user arguments in memory.
 * platform() picks the instance in use: a function-local desktop one, unless a ScopedPlatform has
 * put another in g_current. open_url checks an address with is_openable_url before it reaches
 * _open_url_native, so an override of that hook gets only checked addresses from it.
 */
#include "engine/platform/platform.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core/build_info.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

namespace engine {

namespace {

// Not owned; null stands for the desktop instance.
Platform *g_current = nullptr;

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, and a plain char can be
    // negative for bytes outside ASCII.
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "de_DE.UTF-8@euro" -> "de_DE"; "" for the C locale.
std::string locale_from_env(const char *value) {
    if (!value || !*value) return {};
    std::string s = value;
    // Cutting first lets the next check catch "C.UTF-8" as well, since it becomes "C".
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX") return {};
    return s;
}

}  // namespace

Platform::Platform() = default;
Platform::~Platform() = default;

bool Platform::has_feature(const std::string &name) const {
    auto it = _features.find(name);
    return it != _features.end() && it->second;
}

void Platform::set_feature(const std::string &name, bool enabled) {
    _features[name] = enabled;
}

void Platform::register_singleton(const std::string &name, NativePlugin *plugin) {
    if (!plugin) {
        _singletons.erase(name);
        return;
    }
    _singletons[name] = WeakRef<NativePlugin>(plugin);
}

void Platform::unregister_singleton(const std::string &name) {
    _singletons.erase(name);
}

NativePlugin *Platform::singleton(const std::string &name) const {
    auto it = _singletons.find(name);
    return it == _singletons.end() ? nullptr : it->second.get();
}

void Platform::set_command_line(int argc, const char *const *argv) {
    _user_arguments.clear();
    bool after = false;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        // Tested before the separator, so a second "--" is kept as an argument: "game -v -- --a
        // --" gives "--a" and "--".
        if (after) {
            _user_arguments.emplace_back(argv[i]);
        } else if (std::strcmp(argv[i], "--") == 0) {
            after = true;
        }
    }
}

bool Platform::has_user_argument(const std::string &argument) const {
    return std::find(_user_arguments.begin(), _user_arguments.end(), argument) !=
           _user_arguments.end();
}

bool Platform::is_openable_url(const std::string &url) {
    if (url.empty() || url.size() > 8192) return false;
    // Bytes above 0x7f pass, so an address may hold UTF-8 text.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '\\') return false;
    std::string l = lower(url);
    // The prefix is 7 characters long, so a bare "mailto:" is refused.
    if (l.rfind("mailto:", 0) == 0) return l.size() > 7;
    for (const char *scheme : {"https://", "http://"}) {
        size_t n = std::strlen(scheme);
        if (l.rfind(scheme, 0) == 0) {
            // A host must follow, and not a second authority trick ("https:///x").
            return l.size() > n && l[n] != '/';
        }
    }
    return false;
}

Error Platform::open_url(const std::string &url) {
    if (!is_openable_url(url)) {
        // Not logged as given: it may carry control characters.
        log_warning("Refused to open an address that is not an https, http or mailto link");
        return ERR_INVALID_PARAMETER;
    }
    return _open_url_native(url);
}

Error Platform::_open_url_native(const std::string &url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        log_warning("The system could not open %s: %s", url, SDL_GetError());
        return ERR_UNAVAILABLE;
    }
    return OK;
}

Error Platform::set_clipboard(const std::string &text) {
    // Stored before SDL is asked, and without a video system the call still succeeds, so
    // clipboard() can hand the text back when headless.
    _clipboard_fallback = text;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) != 0) {
        log_warning("The clipboard refused the text: %s", SDL_GetError());
        return ERR_UNAVAILABLE;
    }
    return OK;
}

std::string Platform::clipboard() const {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return _clipboard_fallback;
    char *text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

std::string Platform::locale() const {
    if (SDL_Locale *locales = SDL_GetPreferredLocales()) {
        std::string out;
        // SDL passes the C locale of an unset desktop through as a language; it names none.
        if (locales[0].language && std::string_view(locales[0].language) != "C" &&
            std::string_view(locales[0].language) != "POSIX") {
            out = locales[0].language;
            if (locales[0].country) out += std::string("_") + locales[0].country;
        }
        // The list and its strings are SDL's memory, so the parts had to be copied into out before
        // this.
        SDL_free(locales);
        if (!out.empty()) return out;
    }
    // The first usable value wins, and a C locale does not end the search: LC_ALL=C with
    // LANG=ja_JP.UTF-8 gives "ja_JP".
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string l = locale_from_env(std::getenv(name));
        if (!l.empty()) return l;
    }
    return "en";
}

Error Platform::show_file_dialog(const FileDialogRequest &, FileDialogCallback) {
    // The callback is dropped without being called, so callers must act on the returned error.
    return ERR_UNAVAILABLE;
}

Vector2 Platform::window_pixel_size() const {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
    // Finds the window through the GL context current on the calling thread; a thread without one
    // gets 0 x 0.
    SDL_Window *window = SDL_GL_GetCurrentWindow();
    if (!window) return {};
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    return Vector2(float(w), float(h));
}

bool Platform::is_debug_build() const {
    return IS_DEBUG_BUILD;
}

void Platform::quit(int exit_code) {
    if (SceneTree *tree = SceneTree::main()) {
        tree->quit(exit_code);
    } else {
        log_error("quit without a running scene tree");
    }
}

Platform &platform() {
    static Platform desktop;
    return g_current ? *g_current : desktop;
}

ScopedPlatform::ScopedPlatform(Platform &replacement) : _previous(g_current) {
    // Replacements nest, so they must be destroyed in reverse order for each to restore the right
    // one.
    g_current = &replacement;
}

ScopedPlatform::~ScopedPlatform() {
    g_current = _previous;
}

}  // namespace engine
