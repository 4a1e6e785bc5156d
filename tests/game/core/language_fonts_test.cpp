/*
 * Checks that the game's fonts can draw and shape its languages. LanguageFonts assigns each
 * catalog code a face and joins the faces into one shared fallback chain, which install() makes
 * the default font of controls. The first tests look at the assignment and the font files, the
 * next ones run autonyms and built-in texts through the chain, and the last ones load single
 * packaged files to test glyphs and shaping without it. Adding a language or a translated text can
 * therefore fail here until a face covers its letters.
 */
#include "game/core/language_fonts.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "engine/ui/control.h"
#include "engine/ui/theme.h"

#include "engine/io/paths.h"
#include "engine/text/font.h"
#include "engine/text/shaped_text.h"
#include "game/core/language_catalog.h"
#include "game/translations/policy_translations.h"

namespace velmora {
namespace {

TEST(LanguageFonts, EveryLanguageHasAFaceWhoseFileIsInstalled) {
    // Holds the fallback faces plus the base face. A locale whose face is outside this set would
    // be assigned a font that the shared chain never consults.
    std::set<std::string_view> chain(LanguageFonts::FALLBACK_FACES.begin(),
                                     LanguageFonts::FALLBACK_FACES.end());
    chain.insert(LanguageFonts::BASE_FACE);
    for (std::string_view code : LanguageCatalog::CODES) {
        std::string_view face = LanguageFonts::face_for_locale(code);
        EXPECT_TRUE(chain.count(face)) << code << " -> " << face;
        const auto &src = LanguageFonts::source(face);
        EXPECT_TRUE(std::filesystem::exists(std::string(src.system_file)))
            << code << " needs " << src.system_file;
    }
    // Goes over the sources themselves, so a face that no locale selects directly is checked as
    // well.
    for (const auto &src : LanguageFonts::sources())
        EXPECT_TRUE(std::filesystem::exists(std::string(src.system_file))) << src.packaged_path;
    EXPECT_TRUE(std::filesystem::exists(std::string(LanguageFonts::BASE_DEVANAGARI_FILE)));
}

TEST(LanguageFonts, ScriptsReachTheirFaces) {
    struct Case {
        const char *code;
        const char *face;
    };
    for (auto [code, face] : std::initializer_list<Case>{
             {"ar", "Localization/Fonts/Arabic.ttf"},
             {"ur", "Localization/Fonts/Arabic.ttf"},
             {"pa", "Localization/Fonts/Gurmukhi.ttf"},
             {"zh_TW", "Localization/Fonts/CJK.otf"},
             {"ko", "Localization/Fonts/CJK.otf"},
             {"hi", "Module/Special/Fonts/notosans.ttf"},
             {"ru", "Module/Special/Fonts/notosans.ttf"},
             {"vi", "Module/Special/Fonts/notosans.ttf"},
         })
        EXPECT_EQ(LanguageFonts::face_for_locale(code), face) << code;
}

TEST(LanguageFonts, TheChainIsBuiltOnceAndDrawsEveryAutonym) {
    // The second call must reuse the first result. The count has to stay at 1 however many tests
    // in the same process call install().
    LanguageFonts::install();
    LanguageFonts::install();
    EXPECT_EQ(LanguageFonts::build_count(), 1);
    auto shared = LanguageFonts::shared_font();
    ASSERT_NE(shared, nullptr);
    // The first code point of every autonym has a face in the chain (Devanagari included).
    for (std::string_view name : LanguageCatalog::NATIVE_NAMES) {
        // Decodes the first UTF-8 sequence of one to three bytes. For example, 繁 is E7 B9 81: the
        // lead byte gives 7, the others 0x39 and 0x01, together U+7E41. A four-byte lead would
        // leave cp at 0, so autonyms are expected to start within the Basic Multilingual Plane.
        char32_t cp = 0;
        auto c = static_cast<unsigned char>(name[0]);
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 6)
            cp = ((c & 0x1f) << 6) | (name[1] & 0x3f);
        else if ((c >> 4) == 14)
            cp = ((c & 0x0f) << 12) | ((name[1] & 0x3f) << 6) | (name[2] & 0x3f);
        EXPECT_NE(shared->face_for(cp), nullptr) << name;
    }
    // A Thai letter in the mono display face is drawn through the base face's chain.
    auto mono = LanguageFonts::font("Module/Special/Fonts/robotomono.ttf");
    ASSERT_NE(mono, nullptr);
    EXPECT_NE(mono->face_for(U'\u0E44'), nullptr);
}

// Code points of a UTF-8 text (the built-in texts are valid UTF-8: the catalogs are checked).
std::vector<char32_t> code_points(std::string_view text) {
    // Each round reads one lead byte, derives the number of continuation bytes from it and moves
    // past them all. Empty text gives an empty list.
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
        // The mask shrinks with the length of the sequence: 0x1F, 0x0F or 0x07 for one, two or
        // three further bytes. For é (C3 A9) the lead leaves 3, and (3 << 6) | 0x29 is U+00E9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        // The second condition keeps the read inside the view if the text ends in the middle of a
        // sequence.
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

TEST(LanguageFonts, TheChainDrawsEveryAutonymAndBuiltInText) {
    auto shared = LanguageFonts::shared_font();
    ASSERT_NE(shared, nullptr);
    std::vector<std::pair<std::string_view, std::string_view>> texts;  // (locale, text)
    // The two arrays run in parallel: the name at an index belongs to the code at the same index,
    // so they must keep the same length and order.
    for (std::size_t i = 0; i < LanguageCatalog::CODES.size(); ++i)
        texts.emplace_back(LanguageCatalog::CODES[i], LanguageCatalog::NATIVE_NAMES[i]);
    for (const auto &entry : PolicyTranslations::CHANGE_LANGUAGE)
        texts.emplace_back(entry.code, entry.text);
    for (const auto &reward : PolicyTranslations::REWARD_OFFER_TRANSLATIONS)
        for (std::string_view text : reward.texts) texts.emplace_back(reward.code, text);
    for (const auto &locale : PolicyTranslations::LOCALIZED)
        for (const auto &message : locale.messages) texts.emplace_back(locale.code, message.text);
    for (const auto &message : PolicyTranslations::FRENCH) texts.emplace_back("fr", message.text);
    for (auto [code, text] : texts) {
        for (char32_t cp : code_points(text)) {
            // Joiners take the face of the letters around them and need no glyph of their own.
            if (cp == 0x200C || cp == 0x200D) continue;
            // Every code point is checked, not just the first of each text, and the message gives
            // locale and code point, which tells which face needs the glyph.
            EXPECT_NE(shared->face_for(cp), nullptr)
                << code << ": U+" << std::hex << std::uppercase << unsigned(cp) << " in " << text;
        }
    }
}

TEST(LanguageFonts, InstallMakesTheChainEveryControlsFont) {
    LanguageFonts::install();
    // This control has no theme of its own, so both lookups have to end at the default that
    // install() set. The pointers are compared, so an equal copy of the font would not do.
    engine::Control control;
    EXPECT_EQ(control.get_theme_default_font(), LanguageFonts::shared_font());
    EXPECT_EQ(control.get_theme_font("font", "Label"), LanguageFonts::shared_font());
    // A theme that names its own font still wins.
    auto theme = std::make_shared<engine::Theme>();
    auto own = LanguageFonts::font("Module/Special/Fonts/notoserif.ttf");
    theme->set_default_font(own);
    control.set_theme(theme);
    EXPECT_EQ(control.get_theme_default_font(), own);
}

// Turns a path relative to the assets into a real file path, for the tests that open a packaged
// face directly or compare where a font came from.
std::string packaged_file(std::string_view path) {
    return engine::globalize_path(std::string(engine::ASSETS_SCHEME) + std::string(path));
}

TEST(LanguageFonts, TheChainDrawsWithThePackagedFaces) {
    LanguageFonts::install();
    for (const auto &src : LanguageFonts::sources()) {
        auto font = LanguageFonts::font(src.packaged_path);
        ASSERT_NE(font, nullptr) << src.packaged_path;
        // A source names both a packaged and a system file, so a font that loads is not proof
        // enough: the path shows that the packaged one was used. Comparing as filesystem paths
        // ignores differences such as doubled separators.
        EXPECT_EQ(std::filesystem::path(font->face()->path()),
                  std::filesystem::path(packaged_file(src.packaged_path)))
            << src.packaged_path;
    }
}

TEST(LanguageFonts, PackagedFacesCoverTheirScripts) {
    struct Case {
        const char *face;
        const char32_t *letters;
    };
    for (auto [face, letters] : std::initializer_list<Case>{
             // Latin with Vietnamese and Central European accents, Greek, Cyrillic, Devanagari.
             {"Module/Special/Fonts/notosans.ttf",
              U"AzéçđệưőřĞ\u03A9\u03BB\u0416\u044F\u0939\u093F\u094D"},
             {"Localization/Fonts/CJK.otf", U"\u4E2D\u6587\u3042\u30AB\uD55C"},
             {"Localization/Fonts/Arabic.ttf", U"\u0639\u0631\u06CC"},
             {"Localization/Fonts/Georgian.ttf", U"\u10E5\u10D0"},
             {"Module/Special/Fonts/robotomono.ttf", U"0Oil"},
             {"Module/Special/Fonts/orbitron.ttf", U"VELMORA"},
         }) {
        // Loads the single file without the fallback chain; otherwise another face could supply a
        // letter that this one lacks.
        auto loaded = engine::FontFace::load(packaged_file(face));
        ASSERT_NE(loaded, nullptr) << face;
        // The list is a zero-terminated UTF-32 string, so each element is a whole code point and
        // the zero ends the loop.
        for (const char32_t *c = letters; *c; ++c)
            EXPECT_TRUE(loaded->has_glyph(*c)) << face << ": U+" << std::hex << unsigned(*c);
    }
}

// Shaping needs the layout tables of each script in the face that draws it, which the merge of
// the base face must keep for Devanagari.
TEST(LanguageFonts, PackagedFacesShapeTheirScripts) {
    struct Case {
        const char *face;
        const char *text;
        const char *language;
        bool fewer_glyphs;  // conjuncts and vowel signs fold letters into fewer glyphs
    };
    for (auto [face, text, language, fewer] : std::initializer_list<Case>{
             {"Module/Special/Fonts/notosans.ttf", "हिन्दी", "hi", true},
             {"Localization/Fonts/Thai.ttf", "ภาษาไทย", "th", false},
             {"Localization/Fonts/Khmer.ttf", "ភាសាខ្មែរ", "km", true},
             {"Localization/Fonts/Arabic.ttf", "العربية", "ar", false},
         }) {
        auto font = engine::Font::load(packaged_file(face));
        ASSERT_NE(font, nullptr) << face;
        engine::ShapedText shaped(text, font, engine::TextDirection::Auto, language);
        EXPECT_FALSE(shaped.has_missing_glyphs()) << text;
        size_t glyphs = 0;
        // The text may be split into several runs, so the glyphs are added up over all of them.
        for (const auto &run : shaped.runs()) glyphs += run.glyphs.size();
        if (fewer) {
            // Compared with the UTF-16 length, which equals the number of code points for these
            // scripts. The Hindi word has 6, so it must shape to 5 glyphs or fewer; one glyph per
            // letter would mean that the layout tables are not applied.
            EXPECT_LT(glyphs, shaped.utf16().size()) << text;
        }
    }
    // Arabic letters take their joining forms: the same letter shapes to another glyph inside a
    // word than alone, and the word runs right to left.
    auto arabic = engine::Font::load(packaged_file("Localization/Fonts/Arabic.ttf"));
    ASSERT_NE(arabic, nullptr);
    engine::ShapedText word("بب", arabic, engine::TextDirection::Auto, "ar");
    engine::ShapedText alone("ب", arabic, engine::TextDirection::Auto, "ar");
    EXPECT_TRUE(word.is_rtl());
    // Asserted before the indexing below, which relies on exactly one run with two glyphs.
    ASSERT_EQ(word.runs().size(), 1u);
    ASSERT_EQ(word.runs()[0].glyphs.size(), 2u);
    // at() throws if the single letter gave no run or no glyph, so the test fails there instead of
    // reading out of range.
    const uint32_t isolated = alone.runs().at(0).glyphs.at(0).glyph;
    // The two letters are the same character, once at the start and once at the end of the word.
    // Neither may keep the isolated glyph, which is what a face without joining rules would give
    // for both.
    EXPECT_NE(word.runs()[0].glyphs[0].glyph, isolated);
    EXPECT_NE(word.runs()[0].glyphs[1].glyph, isolated);
}

}  // namespace
}  // namespace velmora
