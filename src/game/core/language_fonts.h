// The interface font chain that draws all 60 languages: one base face with a fallback face per
// writing system, built once per run and shared by every interface text and the course's text
// modules. Each packaged face is made from a font file of Debian's Noto packages; until the
// packaged copy exists the chain is built straight from the installed system file.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Font;
}

namespace velmora {

class LanguageFonts final {
public:
    // Where a packaged face comes from: the installed file (and face index in a collection).
    struct Source {
        std::string_view packaged_path;
        std::string_view system_file;
        int index = 0;
    };

    static constexpr std::string_view BASE_FACE = "Module/Special/Fonts/notosans.ttf";
    // Tried in this order after the base face.
    static const std::array<std::string_view, 15> FALLBACK_FACES;
    // Faces the floating-text module offers besides the base face ("serif", "mono", "display");
    // each falls back to the base face with its whole chain.
    static const std::array<std::string_view, 3> DISPLAY_FACES;
    // The Devanagari face that the packaged base face carries merged in; when the base face comes
    // straight from the system file it is attached as the base face's first fallback instead.
    static constexpr std::string_view BASE_DEVANAGARI_FILE =
        "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";

    // The installed file every packaged face is made from.
    static const Source &source(std::string_view packaged_path);
    static const std::vector<Source> &sources();

    // The face of the chain that draws a language's script (the base face for Latin, Greek,
    // Cyrillic and Devanagari), for any locale text.
    static std::string_view face_for_locale(std::string_view code);

    // Builds the chain on the first call; on every call makes the shared font the interface's
    // default and fallback font.
    static void install();
    // install(), then the shared font (a copy of the base face carrying the fifteen fallbacks).
    static std::shared_ptr<const engine::Font> shared_font();
    // The base face and the display faces after install() (null when a file is missing).
    static std::shared_ptr<const engine::Font> font(std::string_view packaged_path);
    // How many times the chain was built (once per run), for the start-up order's checks.
    static int build_count();

    LanguageFonts() = delete;
};

}  // namespace velmora
