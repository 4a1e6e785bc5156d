/*
 * Pins down how LanguageCatalog maps arbitrary locale texts to its 60 language codes, and what it
 * tells about each code. Normalising is the centre: name and direction lookups accept raw locale
 * texts and must agree with it. Some checks depend on the position of an entry, so reordering the
 * catalog breaks them.
 */
#include "game/core/language_catalog.h"

#include <set>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(LanguageCatalog, NormalisesLocaleTexts) {
    struct Case {
        const char *input;
        const char *code;
    };
    // Case, surrounding spaces and the choice of "-" or "_" do not matter, and unknown or empty
    // input ends at "en". For Chinese the region outweighs the script: "zh_Hans_HK" gives "zh_TW"
    // despite Hans.
    for (auto [input, code] : std::initializer_list<Case>{
             {"pt", "pt_BR"},
             {"pt-PT", "pt_PT"},
             {"pt_AO", "pt_PT"},
             {"PT_pt", "pt_PT"},
             {"pt_BR", "pt_BR"},
             {"  pt-br  ", "pt_BR"},
             {"zh", "zh_CN"},
             {"zh_SG", "zh_CN"},
             {"zh_Hant", "zh_TW"},
             {"zh-HK", "zh_TW"},
             {"zh_MO", "zh_TW"},
             {"zh_Hans_HK", "zh_TW"},
             {"tl_PH", "fil"},
             {"in_ID", "id"},
             {"iw", "he"},
             {"nn_NO", "nb"},
             {"no", "nb"},
             {"", "en"},
             {"xx", "en"},
             {"C", "en"},
             {"fr_CA", "fr"},
             {"sr_Latn", "sr"},
             {"es_419", "es"},
             {"FIL", "fil"},
             {"de-DE", "de"},
             {"zh_CN", "zh_CN"},
             {"zh_TW", "zh_TW"},
             // The system's locale carries its encoding; it must not hide the region.
             {"pt_BR.UTF-8", "pt_BR"},
             {"C.UTF-8", "en"},
             {"sr_RS@latin", "sr"},
         })
        EXPECT_EQ(LanguageCatalog::normalize_locale(input), code) << '"' << input << '"';
}

TEST(LanguageCatalog, EveryCodeNormalisesToItselfAndTheCodesAreUnique) {
    std::set<std::string_view> seen;
    for (std::string_view code : LanguageCatalog::CODES) {
        EXPECT_EQ(LanguageCatalog::normalize_locale(code), code);
        // insert() reports false in second when the code was already in the set, which names the
        // duplicate in the failure.
        EXPECT_TRUE(seen.insert(code).second) << code;
    }
    EXPECT_EQ(seen.size(), 60u);
    EXPECT_EQ(LanguageCatalog::CODES.front(), "en");
    EXPECT_EQ(LanguageCatalog::CODES.back(), "af");
}

TEST(LanguageCatalog, AutonymsAndDirection) {
    EXPECT_EQ(LanguageCatalog::native_name("fr-CA"), "Français");
    // Unknown text falls back to English here as well, so a caller gets a usable name and not an
    // empty one.
    EXPECT_EQ(LanguageCatalog::native_name("anything"), "English");
    EXPECT_EQ(LanguageCatalog::native_name("zh-Hant"), "繁體中文");
    EXPECT_EQ(LanguageCatalog::native_name("nn"), "Norsk bokmål");
    EXPECT_TRUE(LanguageCatalog::is_rtl("fa_IR"));
    // A separator with no region behind it still resolves to Arabic.
    EXPECT_TRUE(LanguageCatalog::is_rtl("ar-"));
    EXPECT_TRUE(LanguageCatalog::is_rtl("iw"));
    EXPECT_FALSE(LanguageCatalog::is_rtl("en"));

    auto entries = LanguageCatalog::entries();
    ASSERT_EQ(entries.size(), 60u);
    std::set<std::string> rtl;
    for (const auto &e : entries) {
        EXPECT_FALSE(e.autonym.empty()) << e.code;
        EXPECT_FALSE(e.english_name.empty()) << e.code;
        if (e.rtl) rtl.insert(e.code);
    }
    // The whole set is compared, so a language wrongly marked right-to-left fails just like one
    // that lost its mark.
    EXPECT_EQ(rtl, (std::set<std::string>{"ar", "ur", "fa", "he"}));
    // Fixed positions catch a name that slipped to a neighbouring code, which the checks for empty
    // names above would miss.
    EXPECT_EQ(entries[3].code, "pt_BR");
    EXPECT_EQ(entries[3].autonym, "Português (Brasil)");
    EXPECT_EQ(entries[41].english_name, "Portuguese (Portugal)");
    EXPECT_EQ(LanguageCatalog::supported_codes().size(), 60u);
}

}  // namespace
}  // namespace velmora
