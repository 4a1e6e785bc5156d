// One-time sign-in codes that stand in for Google's server authorisation codes:
//   "vtc1." + base64url(JSON {"cid", "exp", "name", "nonce", "pid"}) + "." +
//   base64url(HMAC-SHA256(secret, "vtc1." + the encoded JSON))
// The fake native plugin issues them; the server checks them with the same secret.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace community_server {

struct SignInClaims {
    std::string player_id;
    std::string name;
    std::string client_id;
    std::string nonce;
    std::int64_t expires = 0;  // Unix seconds
};

std::string make_sign_in_code(std::string_view secret, const SignInClaims &claims);

// The claims of a well-formed code whose HMAC matches (compared in constant time); nullopt for
// any other text. Expiry, client id and nonce reuse are the caller's checks.
std::optional<SignInClaims> read_sign_in_code(std::string_view secret, std::string_view code);

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);
std::string hmac_sha256(std::string_view key, std::string_view message);
// Constant-time equality of two byte strings of any length.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace community_server
