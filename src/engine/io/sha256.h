// SHA-256 digests over bytes and over files read in chunks, as lower-case hex. Safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// An incremental digest: feed bytes with update(), then take the digest once.
class Sha256 final {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void update(std::string_view bytes);
    // The 32-byte digest; the object is spent afterwards (a new update starts a new digest).
    std::array<std::uint8_t, 32> finish();
    std::string finish_hex();

private:
    struct State;
    std::unique_ptr<State> _state;
};

// 64 lower-case hex digits of the digest of `bytes`.
std::string sha256_hex(std::string_view bytes);
// The digest of a file's bytes (engine or file-system path), read in chunks; nullopt when it
// cannot be opened or read.
std::optional<std::string> sha256_file_hex(const std::string &path);

}  // namespace engine
