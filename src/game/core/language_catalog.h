// The 60 interface languages: their locale codes in display order, autonyms, English names and
// writing direction, and the rule that turns any locale text into one of the codes. Constants
// and pure functions only; reached through GameSettings and by the language picker directly.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class LanguageCatalog final {
public:
    struct Entry {
        std::string code;
        std::string autonym;
        std::string english_name;
        bool rtl = false;
    };

    static constexpr std::size_t LANGUAGE_COUNT = 60;
    static const std::array<std::string_view, LANGUAGE_COUNT> CODES;
    // Index-aligned with CODES.
    static const std::array<std::string_view, LANGUAGE_COUNT> NATIVE_NAMES;
    static const std::array<std::string_view, LANGUAGE_COUNT> ENGLISH_NAMES;
    static const std::array<std::string_view, 4> RTL_CODES;

    // Always one of CODES, never failing: "pt-PT" gives "pt_PT", "zh_Hant" "zh_TW", "iw" "he",
    // "fr_CA" "fr", anything unknown "en".
    static std::string normalize_locale(std::string_view value);
    static std::string resolve_locale(std::string_view value) { return normalize_locale(value); }
    static std::string native_name(std::string_view code);
    static bool is_rtl(std::string_view code);
    static std::vector<std::string> supported_codes();
    static std::vector<Entry> entries();
    // Position of a code in CODES; -1 for a text that is not exactly one of them.
    static int index_of(std::string_view code);

    LanguageCatalog() = delete;
};

}  // namespace velmora
