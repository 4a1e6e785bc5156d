// Cryptographically secure random bytes from the operating system's generator. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

std::string secure_random_bytes(std::size_t count);
// `digits` lower-case hex digits (an odd count is allowed).
std::string secure_random_hex(std::size_t digits);
std::uint32_t secure_random_u32();

}  // namespace engine
