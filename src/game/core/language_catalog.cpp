/*
 * Holds the supported languages in parallel tables and maps locale strings onto them. Lookups by
 * name or writing direction first pass through `normalize_locale`, which turns its input into a
 * code from `CODES`, and then search the tables. The tables share one index, so a language must be
 * added at the same position in each of them.
 */
#include "game/core/language_catalog.h"

#include <algorithm>

namespace velmora {

// Position is the key into both name tables: "zh_TW" is at index 16, as are its native and English
// names. A list that is too short still compiles and leaves empty entries at the end, so the
// lengths need checking by hand.
const std::array<std::string_view, LanguageCatalog::LANGUAGE_COUNT> LanguageCatalog::CODES = {
    "en", "fr", "es", "pt_BR", "hi",    "id",    "ar", "tr", "ru", "vi", "th",    "fil",
    "de", "ja", "ko", "it",    "zh_TW", "ur",    "bn", "ms", "mr", "ta", "te",    "gu",
    "kn", "ml", "pa", "pl",    "uk",    "ro",    "nl", "cs", "hu", "el", "zh_CN", "fa",
    "he", "my", "km", "ne",    "si",    "pt_PT", "sv", "da", "fi", "nb", "sk",    "bg",
    "hr", "sr", "sl", "lt",    "lv",    "et",    "az", "kk", "uz", "ka", "sw",    "af",
};

const std::array<std::string_view, LanguageCatalog::LANGUAGE_COUNT> LanguageCatalog::NATIVE_NAMES =
    {
        "English",      "Français",
        "Español",      "Português (Brasil)",
        "हिन्दी",        "Bahasa Indonesia",
        "العربية",      "Türkçe",
        "Русский",      "Tiếng Việt",
        "ไทย",          "Filipino",
        "Deutsch",      "日本語",
        "한국어",       "Italiano",
        "繁體中文",     "اردو",
        "বাংলা",        "Bahasa Melayu",
        "मराठी",        "தமிழ்",
        "తెలుగు",        "ગુજરાતી",
        "ಕನ್ನಡ",         "മലയാളം",
        "ਪੰਜਾਬੀ",        "Polski",
        "Українська",   "Română",
        "Nederlands",   "Čeština",
        "Magyar",       "Ελληνικά",
        "简体中文",     "فارسی",
        "עברית",        "မြန်မာ",
        "ខ្មែរ",         "नेपाली",
        "සිංහල",         "Português (Portugal)",
        "Svenska",      "Dansk",
        "Suomi",        "Norsk bokmål",
        "Slovenčina",   "Български",
        "Hrvatski",     "Српски",
        "Slovenščina",  "Lietuvių",
        "Latviešu",     "Eesti",
        "Azərbaycanca", "Қазақша",
        "O‘zbekcha",    "ქართული",
        "Kiswahili",    "Afrikaans",
};

const std::array<std::string_view, LanguageCatalog::LANGUAGE_COUNT> LanguageCatalog::ENGLISH_NAMES =
    {
        "English",
        "French",
        "Spanish",
        "Portuguese (Brazil)",
        "Hindi",
        "Indonesian",
        "Arabic",
        "Turkish",
        "Russian",
        "Vietnamese",
        "Thai",
        "Filipino",
        "German",
        "Japanese",
        "Korean",
        "Italian",
        "Chinese (Traditional)",
        "Urdu",
        "Bengali",
        "Malay",
        "Marathi",
        "Tamil",
        "Telugu",
        "Gujarati",
        "Kannada",
        "Malayalam",
        "Punjabi",
        "Polish",
        "Ukrainian",
        "Romanian",
        "Dutch",
        "Czech",
        "Hungarian",
        "Greek",
        "Chinese (Simplified)",
        "Persian",
        "Hebrew",
        "Burmese",
        "Khmer",
        "Nepali",
        "Sinhala",
        "Portuguese (Portugal)",
        "Swedish",
        "Danish",
        "Finnish",
        "Norwegian Bokmål",
        "Slovak",
        "Bulgarian",
        "Croatian",
        "Serbian",
        "Slovenian",
        "Lithuanian",
        "Latvian",
        "Estonian",
        "Azerbaijani",
        "Kazakh",
        "Uzbek",
        "Georgian",
        "Swahili",
        "Afrikaans",
};

// Holds catalog codes as `normalize_locale` returns them; older or regional forms would never
// match.
const std::array<std::string_view, 4> LanguageCatalog::RTL_CODES = {"ar", "ur", "fa", "he"};

// Exact and case-sensitive: "pt_BR" is found, "pt_br" gives -1. Outside input should be normalized
// first.
int LanguageCatalog::index_of(std::string_view code) {
    auto it = std::find(CODES.begin(), CODES.end(), code);
    return it == CODES.end() ? -1 : static_cast<int>(it - CODES.begin());
}

// Always returns a code in `CODES`, with "en" for empty or unknown input. For example "
// PT-br.UTF-8" is trimmed and cut to "PT-br", becomes "pt_br", splits into "pt" and "br", and
// returns "pt_BR".
std::string LanguageCatalog::normalize_locale(std::string_view value) {
    auto is_blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
    // A system locale may carry an encoding or modifier ("pt_BR.UTF-8", "sr_RS@latin"); neither
    // is a region or a script, and left in place it would hide the region from the rules below.
    value = value.substr(0, std::min(value.find('.'), value.find('@')));

    // One separator and one letter case let the rules below compare against lowercase literals
    // only. Only ASCII letters are changed, so the result does not depend on the C locale.
    std::string text(value);
    for (char &c : text) {
        if (c == '-')
            c = '_';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs at least once, so `parts` is never empty, even for empty text. On the last part `end`
    // is npos and `substr` stops at the end of the text.
    while (true) {
        std::size_t end = text.find('_', start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Refers into `parts`, which must not grow after this point.
    const std::string &language = parts.front();
    auto has_part = [&](std::initializer_list<std::string_view> wanted) {
        // Starts at 1 because the first part is the language itself: "pt_PT" must look only at its
        // region.
        for (std::size_t i = 1; i < parts.size(); ++i)
            for (std::string_view w : wanted)
                if (parts[i] == w) return true;
        return false;
    };
    // Bare "pt" means Brazil, but any other region, such as "pt_AO", gets the European form.
    if (language == "pt") return parts.size() == 1 || has_part({"br"}) ? "pt_BR" : "pt_PT";
    // Script or region can each select Traditional: "zh_Hant" and "zh_HK" give "zh_TW", while "zh"
    // and "zh_SG" give "zh_CN".
    if (language == "zh") return has_part({"hant", "tw", "hk", "mo"}) ? "zh_TW" : "zh_CN";
    // This and the next rules map alternative and older codes to the catalog's own; without them
    // "iw" would fall through to English.
    if (language == "tl") return "fil";
    if (language == "in") return "id";
    if (language == "iw") return "he";
    if (language == "no" || language == "nn") return "nb";
    // Only the bare codes can match here: the four regional ones were decided above.
    if (index_of(language) >= 0) return language;
    return "en";
}

std::string LanguageCatalog::native_name(std::string_view code) {
    // The index cannot be -1, because normalizing yields only catalog codes. A new rule returning
    // a code outside `CODES` would break this and read far past the table. An unknown language
    // gives "English".
    return std::string(NATIVE_NAMES[static_cast<std::size_t>(index_of(normalize_locale(code)))]);
}

bool LanguageCatalog::is_rtl(std::string_view code) {
    // Normalizing first lets regional and older forms match: "ar-EG" becomes "ar" and "iw_IL"
    // becomes "he", both right to left.
    std::string normal = normalize_locale(code);
    return std::find(RTL_CODES.begin(), RTL_CODES.end(), normal) != RTL_CODES.end();
}

std::vector<std::string> LanguageCatalog::supported_codes() {
    return {CODES.begin(), CODES.end()};
}

std::vector<LanguageCatalog::Entry> LanguageCatalog::entries() {
    std::vector<Entry> out;
    // One index reads all three tables, so the result keeps catalog order and relies on their
    // alignment.
    for (std::size_t i = 0; i < CODES.size(); ++i)
        out.push_back({std::string(CODES[i]), std::string(NATIVE_NAMES[i]),
                       std::string(ENGLISH_NAMES[i]), is_rtl(CODES[i])});
    return out;
}

}  // namespace velmora
