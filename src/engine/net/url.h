// An http(s) address taken apart: scheme, authority, host, port, path and query. Parsing is
// strict (no user info, no spaces, a decimal port) because addresses come from outside.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Url {
    std::string scheme;     // "http" or "https", lower case
    std::string authority;  // host with its ":port" as written, lower case
    std::string host;       // without brackets for IPv6 ("::1")
    int port = 0;           // the stated port, else 80 / 443
    std::string path;       // from the first "/", "/" when absent; no query, no fragment
    std::string query;      // after "?", without it; "" when absent

    // Null for anything but scheme "://" host [":" port] [path] ["?" query] ["#" fragment],
    // with a host free of "/", ":", "?", "#", "@" (or a bracketed IPv6 literal).
    static std::optional<Url> parse(std::string_view text);

    // Path and query as sent in a request line.
    std::string request_target() const { return query.empty() ? path : path + "?" + query; }
    bool is_loopback() const { return host == "localhost" || host == "127.0.0.1" || host == "::1"; }
};

// Percent-encodes everything except the unreserved characters (letters, digits, "-._~"), so the
// result is safe as one path segment or query value.
std::string percent_encode(std::string_view text);

}  // namespace engine
