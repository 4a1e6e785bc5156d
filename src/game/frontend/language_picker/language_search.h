// What the language picker's search field matches: a folded search key in which case and the
// common Latin accents do not count, and the haystack of one language (its autonym, English name
// and code with a hyphen), so a player finds "Čeština" by typing "cestina" and Portuguese
// (Brazil) by "pt-br". Pure functions; the picker shows a language when `matches` holds.
#pragma once

#include <string>
#include <string_view>

namespace velmora::language_search {

// Lower case, "_" as "-", and the accented letters of the folding table as their base letter;
// every other character (other scripts, "ə", "ų", "ế") stays as it is.
std::string search_key(std::string_view text);

// The folded key of what a search is matched against for one catalog code.
std::string haystack(std::string_view code);

// True when the query, folded and trimmed of surrounding blanks, is empty or occurs in the
// code's haystack.
bool matches(std::string_view query, std::string_view code);

}  // namespace velmora::language_search
