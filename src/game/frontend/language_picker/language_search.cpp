/*
 * Folds both the query and a language's names and code into the same plain form, then looks for
 * one inside the other. `matches` builds both sides through `search_key`, so a spelling difference
 * that folding removes cannot prevent a match.
 */
#include "game/frontend/language_picker/language_search.h"

#include <utility>

#include "engine/io/unicode.h"
#include "game/core/language_catalog.h"

namespace velmora::language_search {

namespace {

// Base letter -> the accented letters folded to it.
constexpr std::pair<char, std::u32string_view> FOLDS[] = {
    {'a', U"\u00e1\u00e0\u00e2\u00e4\u00e3\u00e5\u0101\u0103\u0105"},
    {'c', U"\u00e7\u0107\u010d"},
    {'d', U"\u010f\u0111"},
    {'e', U"\u00e9\u00e8\u00ea\u00eb\u011b\u0113\u0117\u0119"},
    {'i', U"\u00ed\u00ec\u00ee\u00ef\u012b\u0131"},
    {'l', U"\u0142"},
    {'n', U"\u00f1\u0144\u0148"},
    {'o', U"\u00f3\u00f2\u00f4\u00f6\u00f5\u00f8\u014d"},
    {'r', U"\u0159"},
    {'s', U"\u015b\u0161\u0219\u015f"},
    {'t', U"\u0165\u021b\u0163"},
    {'u', U"\u00fa\u00f9\u00fb\u00fc\u016b\u016f"},
    {'y', U"\u00fd\u00ff"},
    {'z', U"\u017a\u017c\u017e"},
};

// Expects a lower-cased letter, since the table lists only small ones.
char32_t fold(char32_t c) {
    if (c == U'_') return U'-';
    for (const auto &[base, letters] : FOLDS)
        if (letters.find(c) != std::u32string_view::npos) return char32_t(base);
    return c;
}

}  // namespace

// Goes by code points, not bytes, so an accented letter of several bytes is looked up whole.
std::string search_key(std::string_view text) {
    const std::string lower = engine::to_lower(text);
    std::string out;
    out.reserve(lower.size());
    for (std::size_t pos = 0; pos < lower.size();)
        engine::append_utf8(out, fold(engine::next_code_point(lower, pos)));
    return out;
}

// A code that is not in the catalog can still be found by its own folded text.
std::string haystack(std::string_view code) {
    const int index = LanguageCatalog::index_of(code);
    if (index < 0) return search_key(code);
    const auto at = std::size_t(index);
    return search_key(std::string(LanguageCatalog::NATIVE_NAMES[at]) + " " +
                      std::string(LanguageCatalog::ENGLISH_NAMES[at]) + " " + std::string(code));
}

bool matches(std::string_view query, std::string_view code) {
    // Only blanks are trimmed: other Unicode spaces are part of what the player typed.
    const std::string needle = engine::trim_text(search_key(query));
    // An empty field matches every language. The query " PT_br " becomes "pt-br".
    return needle.empty() || haystack(code).find(needle) != std::string::npos;
}

}  // namespace velmora::language_search
