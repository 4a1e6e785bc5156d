// Typed reads from the game's section-and-key files. A stored value of another kind is converted
// the way a player would expect (an int 1 reads as true, "0.5" as 0.5) before the caller's own
// validation; a value that cannot be converted gives the fallback.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/variant.h"
#include "engine/io/config_file.h"

namespace velmora::config_values {

bool to_bool(const engine::Variant &value, bool fallback);
std::int64_t to_int(const engine::Variant &value, std::int64_t fallback);
double to_real(const engine::Variant &value, double fallback);
std::string to_text(const engine::Variant &value, const std::string &fallback);

bool read_bool(const engine::ConfigFile &file, std::string_view section, std::string_view key,
               bool fallback);
std::int64_t read_int(const engine::ConfigFile &file, std::string_view section,
                      std::string_view key, std::int64_t fallback);
double read_real(const engine::ConfigFile &file, std::string_view section, std::string_view key,
                 double fallback);
std::string read_text(const engine::ConfigFile &file, std::string_view section,
                      std::string_view key, const std::string &fallback);

}  // namespace velmora::config_values
