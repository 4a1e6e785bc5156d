// Text functions over UTF-8 strings: code-point counting and cutting, trimming, Unicode case
// mapping and categories (ICU), white-space collapsing, control stripping, natural-order
// comparison and whole-text pattern matching. All are pure and safe on any thread; bytes that are
// not UTF-8 are read as U+FFFD, one per maximal ill-formed subsequence, and never fail a call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes the code point at `pos` and advances `pos` past it (past the ill-formed bytes, as one
// U+FFFD, when they are not UTF-8). `pos` must be below text.size().
char32_t next_code_point(std::string_view text, std::size_t &pos);
void append_utf8(std::string &out, char32_t code_point);

bool is_valid_utf8(std::string_view text);
// `text` with every ill-formed subsequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view text);

// Number of code points.
std::size_t utf8_length(std::string_view text);
// The first `count` code points; never ends in the middle of a sequence.
std::string utf8_cut(std::string_view text, std::size_t count);

// Removes every leading and trailing character whose code is 32 or lower (space, tab, line
// breaks, other controls); other Unicode spaces stay.
std::string trim_text(std::string_view text);

// Full Unicode case mapping (ß -> SS, É -> é). `locale` is an ICU locale id such as "tr" or
// "de_DE"; empty means the root locale.
std::string to_lower(std::string_view text, std::string_view locale = {});
std::string to_upper(std::string_view text, std::string_view locale = {});

// General Category Z (Zs, Zl, Zp) and Cf (format characters such as U+200B).
bool is_separator(char32_t code_point);
bool is_format_character(char32_t code_point);

// Every run of white space, Z and Cf characters becomes one space; the result is trimmed.
std::string collapse_whitespace(std::string_view text);

// Removes the control characters (code points 0 to 31). Those listed in `to_space` (for example
// "\n\r\t") become a space instead of disappearing.
std::string strip_controls(std::string_view text, std::string_view to_space = {});

// Natural order ignoring case: runs of ASCII digits compare by their number ("file 9" before
// "file 10"), everything else by case-folded code point. Negative, zero or positive.
int natural_compare_nocase(std::string_view a, std::string_view b);

// True when the whole of `text` matches the regular expression `pattern` (ECMAScript syntax,
// byte-wise, so meant for ASCII patterns such as "^[A-Za-z0-9_-]{1,40}$"). A pattern that does not
// compile matches nothing.
bool matches_pattern(std::string_view text, std::string_view pattern);

}  // namespace engine
