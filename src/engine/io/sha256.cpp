/*
 * Computes SHA-256 through an OpenSSL digest context that lives as long as its object. The digest
 * is initialized on the first update, and finishing clears the `started` flag, so the same context
 * can serve another digest. The string and file helpers each run one such object from start to
 * end.
 */
#include "engine/io/sha256.h"

#include "engine/io/hex.h"
#include "engine/io/paths.h"

#include <openssl/evp.h>

#include <cstdio>

namespace engine {

struct Sha256::State {
    EVP_MD_CTX *context = nullptr;
    bool started = false;
};

Sha256::Sha256() : _state(std::make_unique<State>()) {
    _state->context = EVP_MD_CTX_new();
}

// Defined here because unique_ptr needs the complete State type to delete it, and the header only
// declares it.
Sha256::~Sha256() {
    EVP_MD_CTX_free(_state->context);
}

void Sha256::update(std::string_view bytes) {
    if (!_state->started) {
        EVP_DigestInit_ex(_state->context, EVP_sha256(), nullptr);
        _state->started = true;
    }
    EVP_DigestUpdate(_state->context, bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::finish() {
    // Without any update the context is not initialized yet; an empty update does that, and the
    // result is the digest of zero bytes.
    if (!_state->started) update({});
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(_state->context, digest.data(), &length);
    _state->started = false;
    return digest;
}

std::string Sha256::finish_hex() {
    const auto digest = finish();
    return hex_encode(
        std::string_view(reinterpret_cast<const char *>(digest.data()), digest.size()));
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finish_hex();
}

std::optional<std::string> sha256_file_hex(const std::string &path) {
    const std::string file_path = globalize_path(path);
    if (file_path.empty()) return std::nullopt;
    std::FILE *file = std::fopen(file_path.c_str(), "rb");
    if (!file) return std::nullopt;
    Sha256 digest;
    char buffer[64 * 1024];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        digest.update(std::string_view(buffer, count));
    // fread returns 0 both at the end of the file and on an error, so the stream is asked which it
    // was, before fclose makes it invalid. A partly read file thus gives no digest.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return digest.finish_hex();
}

}  // namespace engine
