/*
 * Asks fontconfig for installed font files and turns them into faces, fonts and one fallback
 * chain. A family lookup goes from name to file, from file to a cached face, and from there to a
 * new Font around that face. One mutex guards the fontconfig calls and the face cache. It is taken
 * separately for each step, because it is not recursive. The chain and the default font are each
 * built once, and building the default pulls in the chain, never the other way round.
 */
#include "engine/text/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

namespace engine {

namespace {

std::mutex &cache_mutex() {
    static std::mutex mutex;
    return mutex;
}

// The font list is loaded on first use and kept, so a font installed later is not found until the
// process restarts.
FcConfig *config() {
    static FcConfig *cfg = FcInitLoadConfigAndFonts();
    return cfg;
}

// Fontconfig answers with the nearest font even when the wanted family is absent, so the result
// counts only if one of its family names equals `family` exactly, case included. An empty `family`
// accepts whatever was found. The caller still owns `pattern`, which the substitutions modify.
std::optional<SystemFonts::FontFile> match(FcPattern *pattern, const std::string &family) {
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *found = FcFontMatch(config(), pattern, &result);
    std::optional<SystemFonts::FontFile> out;
    if (found) {
        FcChar8 *file = nullptr;
        FcChar8 *found_family = nullptr;
        int index = 0;
        bool family_ok = family.empty();
        for (int i = 0;
             !family_ok && FcPatternGetString(found, FC_FAMILY, i, &found_family) == FcResultMatch;
             ++i)
            family_ok = family == reinterpret_cast<const char *>(found_family);
        if (family_ok && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            // `file` points into `found`, so the path is copied out before that pattern is
            // destroyed.
            out = SystemFonts::FontFile{reinterpret_cast<const char *>(file), index};
        }
        FcPatternDestroy(found);
    }
    return out;
}

}  // namespace

const std::vector<std::string> &SystemFonts::fallback_families() {
    static const std::vector<std::string> families = {
        "Noto Sans Devanagari", "Noto Naskh Arabic",  "Noto Sans Bengali",  "Noto Sans Thai",
        "Noto Sans Tamil",      "Noto Sans Telugu",   "Noto Sans Gujarati", "Noto Sans Kannada",
        "Noto Sans Malayalam",  "Noto Sans Gurmukhi", "Noto Sans Sinhala",  "Noto Sans Myanmar",
        "Noto Sans Khmer",      "Noto Sans Hebrew",   "Noto Sans Georgian", "Noto Sans Lao",
        "Noto Sans Symbols",    "Noto Sans Symbols2", "Noto Sans Math",     "Noto Sans CJK SC",
    };
    return families;
}

std::optional<SystemFonts::FontFile> SystemFonts::find_family(const std::string &family) {
    std::lock_guard lock(cache_mutex());
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    auto out = match(pattern, family);
    FcPatternDestroy(pattern);
    return out;
}

// Passes an empty family to match(), which turns the name check off. The pattern holds its own
// reference to the charset, so both are released here.
std::optional<SystemFonts::FontFile> SystemFonts::find_for_code_point(char32_t code_point) {
    std::lock_guard lock(cache_mutex());
    FcPattern *pattern = FcPatternCreate();
    FcCharSet *charset = FcCharSetCreate();
    FcCharSetAddChar(charset, code_point);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    auto out = match(pattern, "");
    FcCharSetDestroy(charset);
    FcPatternDestroy(pattern);
    return out;
}

// The index is part of the key because one collection file can hold several faces. A null from a
// failed load is stored too, so that file is not tried again. The lock is held while loading,
// which keeps two threads from parsing the same file twice.
std::shared_ptr<FontFace> SystemFonts::face(const FontFile &file) {
    static std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> faces;
    std::lock_guard lock(cache_mutex());
    auto key = std::make_pair(file.path, file.index);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    std::string error;
    auto loaded = FontFace::load(file.path, file.index, &error);
    faces[key] = loaded;
    return loaded;
}

// Each call makes a new Font over the shared face, so fallbacks set on one do not show up in
// another.
std::shared_ptr<Font> SystemFonts::family_font(const std::string &family) {
    auto file = find_family(family);
    if (!file) return nullptr;
    auto loaded = face(*file);
    if (!loaded) return nullptr;
    return std::make_shared<Font>(loaded);
}

// Families that are not installed are skipped, and the rest keep their search order.
std::vector<std::shared_ptr<const Font>> SystemFonts::fallback_chain() {
    static std::once_flag once;
    static std::vector<std::shared_ptr<const Font>> chain;
    std::call_once(once, [] {
        for (const auto &family : fallback_families()) {
            auto font = family_font(family);
            if (font) chain.push_back(std::move(font));
        }
    });
    return chain;
}

// Stays null for the whole process if neither base family was found on the first call, since the
// once flag is then spent.
std::shared_ptr<const Font> SystemFonts::default_font() {
    static std::once_flag once;
    static std::shared_ptr<const Font> font;
    std::call_once(once, [] {
        auto base = family_font("Noto Sans");
        if (!base) base = family_font("DejaVu Sans");
        if (!base) return;
        base->set_fallbacks(fallback_chain());
        font = base;
    });
    return font;
}

}  // namespace engine
