// The rules the server applies to what creators send: the publication title rule and its key,
// the shape of a publishable level, cover kinds, and cleaned display names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/io/hex.h"
#include "engine/io/json.h"

namespace community_server {

inline constexpr std::string_view LEVEL_SCHEMA = "velmora-community-level";
inline constexpr std::string_view TERMS_VERSION = "2026-08-31-v1";
inline constexpr std::size_t MAX_OBJECTS = 10000;
inline constexpr std::size_t MAX_COVER_BYTES = 2500000;
inline constexpr std::size_t MAX_REPLY_BYTES = 16777216;

// The player's message for a title that cannot be published, or an empty text.
std::string publication_title_error(const engine::Json &value);
// White space, separators and format characters collapsed to one space, trimmed.
std::string display_title(std::string_view title);
// display_title in lower case: two titles with one key are the same name.
std::string title_key(std::string_view title);

// An empty text when `level` may be published, else a short reason for the log.
std::string publishable_level_error(const engine::Json &level);

// "image/jpeg", "image/png" or "image/webp" told by the first bytes, or nullopt.
std::optional<std::string> cover_kind(std::string_view bytes);

// Control characters removed, trimmed, at most 32 characters.
std::string clean_display_name(std::string_view name);

// Ids in paths and bodies: 1 to 96 of A-Z a-z 0-9 _ -.
bool is_safe_id(std::string_view id);
using engine::is_lower_hex;

}  // namespace community_server
