/*
 * Builds and checks signed text codes, along with the base64url, HMAC and comparison helpers they
 * rest on. make_sign_in_code signs the prefix together with the encoded payload, and
 * read_sign_in_code recomputes the HMAC over those same characters before it decodes any claim.
 * Both sides therefore need the same secret and the same encoding.
 */
#include "core/sign_in_code.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "engine/io/base64.h"
#include "engine/io/json.h"

namespace community_server {

namespace {
constexpr std::string_view PREFIX = "vtc1.";
}

std::string base64url_encode(std::string_view bytes) {
    std::string text = engine::base64_encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char &c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return text;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    std::string standard(text);
    for (char &c : standard) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (c == '+' || c == '/' || c == '=')
            return std::nullopt;
    }
    // One character left over carries only 6 bits, too few for a byte, so 5 characters can never
    // be valid. Remainders of 2 and 3 are padded back to 4.
    if (standard.size() % 4 == 1) return std::nullopt;
    while (standard.size() % 4 != 0) standard.push_back('=');
    return engine::base64_decode(standard);
}

// Gives the raw 32 bytes, not hex; callers encode them as they need.
std::string hmac_sha256(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char *>(message.data()), message.size(), digest, &length);
    return std::string(reinterpret_cast<const char *>(digest), length);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp takes a single length, so the sizes have to agree first.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string make_sign_in_code(std::string_view secret, const SignInClaims &claims) {
    engine::Json payload = {{"pid", claims.player_id},
                            {"name", claims.name},
                            {"cid", claims.client_id},
                            {"nonce", claims.nonce},
                            {"exp", claims.expires}};
    std::string signed_part =
        std::string(PREFIX) + base64url_encode(engine::canonical_json(payload));
    return signed_part + "." + base64url_encode(hmac_sha256(secret, signed_part));
}

std::optional<SignInClaims> read_sign_in_code(std::string_view secret, std::string_view code) {
    // With an empty secret anyone could compute a matching HMAC, so such a setup accepts no code
    // at all. The size limit comes before any decoding or hashing.
    if (secret.empty() || code.size() > 4096 || !code.starts_with(PREFIX)) return std::nullopt;
    // The search starts after the prefix, which has a dot of its own. In "vtc1.AAA.BBB" it finds
    // position 8, so "vtc1.AAA" is the signed part and "BBB" the HMAC. Neither part can contain a
    // dot, so a further one is refused.
    std::size_t dot = code.find('.', PREFIX.size());
    if (dot == std::string_view::npos || code.find('.', dot + 1) != std::string_view::npos)
        return std::nullopt;
    std::string_view signed_part = code.substr(0, dot);
    auto mac = base64url_decode(code.substr(dot + 1));
    // Checked before the payload is decoded, so only text signed with the secret reaches the JSON
    // parser.
    if (!mac || !constant_time_equal(*mac, hmac_sha256(secret, signed_part))) return std::nullopt;
    auto payload_text = base64url_decode(signed_part.substr(PREFIX.size()));
    if (!payload_text) return std::nullopt;
    auto parsed = engine::parse_json(*payload_text, 4);
    if (!parsed.ok || !parsed.value.is_object()) return std::nullopt;
    const engine::Json &payload = parsed.value;
    // Null for an absent key or a value that is not a string. The pointers refer into parsed,
    // which lives until the function returns.
    auto text = [&](const char *key) -> const engine::Json * {
        auto it = payload.find(key);
        return it != payload.end() && it->is_string() ? &*it : nullptr;
    };
    auto exp = payload.find("exp");
    if (!text("pid") || !text("name") || !text("cid") || !text("nonce") || exp == payload.end() ||
        !exp->is_number_integer())
        return std::nullopt;
    SignInClaims claims;
    claims.player_id = text("pid")->get<std::string>();
    claims.name = text("name")->get<std::string>();
    claims.client_id = text("cid")->get<std::string>();
    claims.nonce = text("nonce")->get<std::string>();
    claims.expires = exp->get<std::int64_t>();
    return claims;
}

}  // namespace community_server
