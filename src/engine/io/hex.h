// Hexadecimal text of bytes: written in lower case, read in either case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string hex_encode(std::string_view bytes);
// nullopt when the length is odd or a character is not a hex digit.
std::optional<std::string> hex_decode(std::string_view text);
// True when every character is 0-9, a-f or A-F (and the text is not empty).
bool is_hex(std::string_view text);
// True when the text is exactly `length` characters of 0-9 and a-f: the form of the digests and
// ids this program writes itself.
bool is_lower_hex(std::string_view text, std::size_t length);

}  // namespace engine
