/*
 * Loads the interface fonts once per run and links them so that a glyph missing from one face is
 * looked up in the next. Two static tables drive it: one maps each packaged path to an installed
 * file, the other maps locale codes to the face that draws their script. install() walks the face
 * lists through load_face(), hangs the script faces behind the base face and the base face behind
 * the display faces, and keeps the results in one mutex-guarded Chain. font() and build_count()
 * only read that state, so install() has to run before they report anything useful.
 */
#include "game/core/language_fonts.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/text/font.h"
#include "engine/ui/theme.h"
#include "game/core/language_catalog.h"

namespace velmora {

namespace {

// A function-local static is filled on first use, so callers do not depend on the initialization
// order of other files. The packaged path is the lookup key: the base face and each entry of
// FALLBACK_FACES and DISPLAY_FACES need a row here with exactly the same text.
const std::vector<LanguageFonts::Source> &source_table() {
    // The CJK collection's face 2 is Simplified Chinese; every face covers Han, Kana and Hangul.
    static const std::vector<LanguageFonts::Source> table = {
        {"Module/Special/Fonts/notosans.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
         0},
        {"Localization/Fonts/Arabic.ttf",
         "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", 0},
        {"Localization/Fonts/Bengali.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf", 0},
        {"Localization/Fonts/Thai.ttf", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
         0},
        {"Localization/Fonts/Tamil.ttf", "/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf",
         0},
        {"Localization/Fonts/Telugu.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansTelugu-Regular.ttf", 0},
        {"Localization/Fonts/Gujarati.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansGujarati-Regular.ttf", 0},
        {"Localization/Fonts/Kannada.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansKannada-Regular.ttf", 0},
        {"Localization/Fonts/Malayalam.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansMalayalam-Regular.ttf", 0},
        {"Localization/Fonts/Gurmukhi.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansGurmukhi-Regular.ttf", 0},
        {"Localization/Fonts/Sinhala.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf", 0},
        {"Localization/Fonts/Myanmar.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansMyanmar-Regular.ttf", 0},
        {"Localization/Fonts/Khmer.ttf", "/usr/share/fonts/truetype/noto/NotoSansKhmer-Regular.ttf",
         0},
        {"Localization/Fonts/Hebrew.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", 0},
        {"Localization/Fonts/Georgian.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansGeorgian-Regular.ttf", 0},
        {"Localization/Fonts/CJK.otf", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
        {"Module/Special/Fonts/notoserif.ttf",
         "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", 0},
        // Debian's Roboto package carries no Roboto Mono; Noto Sans Mono takes its place.
        {"Module/Special/Fonts/robotomono.ttf",
         "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf", 0},
        // Debian has no Orbitron; Play is the square display face closest to it.
        {"Module/Special/Fonts/orbitron.ttf", "/usr/share/fonts/truetype/play/Play-Regular.ttf", 0},
    };
    return table;
}

// Which fallback face draws each locale that the base face cannot.
const std::map<std::string_view, std::string_view> &script_faces() {
    // Keys are codes as normalize_locale() returns them, with an underscore in "zh_TW", so raw
    // locale text must be normalized before the lookup. A locale left out of this table is drawn
    // with the base face. Several locales may share a face, as "ar", "ur" and "fa" do.
    static const std::map<std::string_view, std::string_view> table = {
        {"ar", "Localization/Fonts/Arabic.ttf"},   {"ur", "Localization/Fonts/Arabic.ttf"},
        {"fa", "Localization/Fonts/Arabic.ttf"},   {"bn", "Localization/Fonts/Bengali.ttf"},
        {"th", "Localization/Fonts/Thai.ttf"},     {"ta", "Localization/Fonts/Tamil.ttf"},
        {"te", "Localization/Fonts/Telugu.ttf"},   {"gu", "Localization/Fonts/Gujarati.ttf"},
        {"kn", "Localization/Fonts/Kannada.ttf"},  {"ml", "Localization/Fonts/Malayalam.ttf"},
        {"pa", "Localization/Fonts/Gurmukhi.ttf"}, {"si", "Localization/Fonts/Sinhala.ttf"},
        {"my", "Localization/Fonts/Myanmar.ttf"},  {"km", "Localization/Fonts/Khmer.ttf"},
        {"he", "Localization/Fonts/Hebrew.ttf"},   {"ka", "Localization/Fonts/Georgian.ttf"},
        {"zh_CN", "Localization/Fonts/CJK.otf"},   {"zh_TW", "Localization/Fonts/CJK.otf"},
        {"ja", "Localization/Fonts/CJK.otf"},      {"ko", "Localization/Fonts/CJK.otf"},
    };
    return table;
}

// State shared by the static methods of LanguageFonts. Hold the mutex while touching the other
// three fields, because install() writes them under it.
struct Chain {
    std::mutex mutex;
    // Doubles as the "already built" flag: install() loads faces only while this is 0.
    int builds = 0;
    // Stays null when the base face could not be loaded from either place.
    std::shared_ptr<engine::Font> shared;
    // Loaded faces by packaged path. The keys are views, which works because they come from string
    // literals that live as long as the program; a key made from a temporary string would dangle.
    std::map<std::string_view, std::shared_ptr<engine::Font>> fonts;
};

Chain &chain() {
    // The chain is built once per run and kept for the rest of it.
    static Chain c;
    return c;
}

// The packaged copy when the package holds one, else the installed file it is made from.
std::shared_ptr<engine::Font> load_face(const LanguageFonts::Source &src, bool *from_package) {
    std::string packaged =
        engine::globalize_path(std::string(engine::ASSETS_SCHEME) + std::string(src.packaged_path));
    std::error_code ec;
    // The error_code overload reports a file system error as "not there" instead of throwing, so
    // the system file is tried next.
    if (!packaged.empty() && std::filesystem::exists(packaged, ec)) {
        // A packaged file that exists but does not load also falls through to the system file. The
        // caller learns which one was used through from_package, which decides whether Devanagari
        // has to be attached separately.
        if (auto font = engine::Font::load(packaged)) {
            *from_package = true;
            return font;
        }
    }
    *from_package = false;
    std::string error;
    // The index picks one face of a collection: 2 for the CJK row, 0 for the single-face files.
    // The packaged copy above is loaded without an index.
    auto font = engine::Font::load(std::string(src.system_file), src.index, &error);
    if (!font)
        engine::log_error("Unable to load font %s: %s", std::string(src.packaged_path), error);
    return font;
}

}  // namespace

// These texts must match the paths in source_table() for loading and in script_faces() for the
// per-locale lookup; a renamed face has to change in all three places.
const std::array<std::string_view, 15> LanguageFonts::FALLBACK_FACES = {
    "Localization/Fonts/Arabic.ttf",   "Localization/Fonts/Bengali.ttf",
    "Localization/Fonts/Thai.ttf",     "Localization/Fonts/Tamil.ttf",
    "Localization/Fonts/Telugu.ttf",   "Localization/Fonts/Gujarati.ttf",
    "Localization/Fonts/Kannada.ttf",  "Localization/Fonts/Malayalam.ttf",
    "Localization/Fonts/Gurmukhi.ttf", "Localization/Fonts/Sinhala.ttf",
    "Localization/Fonts/Myanmar.ttf",  "Localization/Fonts/Khmer.ttf",
    "Localization/Fonts/Hebrew.ttf",   "Localization/Fonts/Georgian.ttf",
    "Localization/Fonts/CJK.otf",
};

const std::array<std::string_view, 3> LanguageFonts::DISPLAY_FACES = {
    "Module/Special/Fonts/notoserif.ttf",
    "Module/Special/Fonts/robotomono.ttf",
    "Module/Special/Fonts/orbitron.ttf",
};

const std::vector<LanguageFonts::Source> &LanguageFonts::sources() {
    return source_table();
}

const LanguageFonts::Source &LanguageFonts::source(std::string_view packaged_path) {
    for (const Source &s : source_table())
        if (s.packaged_path == packaged_path) return s;
    // An unknown path gives this blank entry, with empty paths and index 0, rather than an error.
    // Being static, it can be returned by reference like the table rows.
    static const Source none{};
    return none;
}

std::string_view LanguageFonts::face_for_locale(std::string_view code) {
    // "zh_Hant" becomes "zh_TW" and finds the CJK face, while an unknown text becomes "en", has no
    // row and gets BASE_FACE. The returned view points into a literal, not into this local string.
    std::string normal = LanguageCatalog::normalize_locale(code);
    auto it = script_faces().find(normal);
    return it == script_faces().end() ? BASE_FACE : it->second;
}

void LanguageFonts::install() {
    Chain &c = chain();
    std::lock_guard lock(c.mutex);
    if (c.builds == 0) {
        // Counted before anything is loaded, so a build with missing files is not repeated by
        // later calls.
        ++c.builds;
        std::vector<std::shared_ptr<const engine::Font>> fallbacks;
        for (std::string_view path : FALLBACK_FACES) {
            bool packaged = false;
            // A face that cannot be loaded is left out and the rest of the chain is still built,
            // in the same order.
            if (auto f = load_face(source(path), &packaged)) {
                c.fonts[path] = f;
                fallbacks.push_back(f);
            }
        }
        bool packaged_base = false;
        auto base = load_face(source(BASE_FACE), &packaged_base);
        if (base) {
            std::vector<std::shared_ptr<const engine::Font>> base_chain = fallbacks;
            if (!packaged_base) {
                // The system base face has no Devanagari; the packaged one has it merged in.
                if (auto deva = engine::Font::load(std::string(BASE_DEVANAGARI_FILE)))
                    base_chain.insert(base_chain.begin(), deva);
            }
            base->set_fallbacks(base_chain);
            c.fonts[BASE_FACE] = base;
            // The shared font is a copy of the base face with the same chain.
            c.shared = std::make_shared<engine::Font>(base->face());
            c.shared->set_fallbacks(base_chain);
            for (std::string_view path : DISPLAY_FACES) {
                bool packaged = false;
                if (auto f = load_face(source(path), &packaged)) {
                    // Display faces get the base face alone, since it already carries the whole
                    // chain. That is why they are loaded inside this branch, after the base face
                    // has its fallbacks.
                    f->set_fallbacks({base});
                    c.fonts[path] = f;
                }
            }
        }
    }
    // Every call re-applies the chain as the font of any control whose themes name none.
    engine::Theme::set_fallback_font(c.shared);
}

std::shared_ptr<const engine::Font> LanguageFonts::shared_font() {
    // Must finish before the lock below is taken: install() locks the same mutex, and std::mutex
    // cannot be locked twice by one thread.
    install();
    std::lock_guard lock(chain().mutex);
    return chain().shared;
}

std::shared_ptr<const engine::Font> LanguageFonts::font(std::string_view packaged_path) {
    // Does not build the chain itself, so before the first install() the map is empty and the
    // answer is null. Script faces can be asked for by path too, not just the base and display
    // faces.
    std::lock_guard lock(chain().mutex);
    auto it = chain().fonts.find(packaged_path);
    return it == chain().fonts.end() ? nullptr : it->second;
}

int LanguageFonts::build_count() {
    std::lock_guard lock(chain().mutex);
    return chain().builds;
}

}  // namespace velmora
