// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) with a strict decoder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string base64_encode(std::string_view bytes);
// The decoded bytes, or nullopt for any text that base64_encode could not have written: a length
// that is not a multiple of four, a character outside the alphabet (white space included),
// padding anywhere but the end, or padding bits that are not zero.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace engine
