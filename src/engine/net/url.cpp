/*
 * Splits an http or https address into the fields of Url, giving up with nullopt at the first rule
 * that is broken. The work goes from the outside in: scheme, fragment, then authority and tail,
 * then host and port from the authority and path and query from the tail. percent_encode stands
 * apart from this and works byte by byte.
 */
#include "engine/net/url.h"

#include <cctype>

namespace engine {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    size_t sep = text.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    Url url;
    url.scheme = lower(text.substr(0, sep));
    if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(sep + 3);
    // The fragment goes first, so that a "/" or "?" behind the "#" cannot be taken for the start
    // of the path or query.
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    size_t end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, end);
    // With no path or query, end is npos, and substr(npos) would throw out_of_range.
    std::string_view tail = end == std::string_view::npos ? "" : rest.substr(end);
    // Scans the whole text, the dropped fragment included. The cast keeps bytes above 0x7F from
    // turning negative and passing for control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '\\') return std::nullopt;
    if (authority.empty()) return std::nullopt;
    url.authority = lower(authority);

    std::string_view host = authority, port;
    if (authority.front() == '[') {
        size_t close = authority.find(']');
        // An empty literal "[]" has close == 1 and is refused here.
        if (close == std::string_view::npos || close < 2) return std::nullopt;
        host = authority.substr(1, close - 1);
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return std::nullopt;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else {
        size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        }
        // An unbracketed "::1" splits at its first colon, which leaves the host empty.
        if (host.empty()) return std::nullopt;
        for (char c : host)
            if (c == '/' || c == ':' || c == '?' || c == '#' || c == '@') return std::nullopt;
    }
    url.host = lower(host);
    url.port = url.scheme == "https" ? 443 : 80;
    if (!port.empty()) {
        // Five digits hold value to 99999 at most, so the int cannot overflow. "00080" passes as
        // 80, while "65536" fails the range check below.
        if (port.size() > 5) return std::nullopt;
        int value = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return std::nullopt;
        url.port = value;
    }
    size_t q = tail.find('?');
    // Only the first "?" splits: "/a?b=1?c" gives path "/a" and query "b=1?c". Without one, q is
    // npos and the whole tail is path.
    url.path = std::string(tail.substr(0, q));
    if (q != std::string_view::npos) url.query = std::string(tail.substr(q + 1));
    if (url.path.empty()) url.path = "/";
    return url;
}

std::string percent_encode(std::string_view text) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            // The high four bits come first: "/" is 0x2F and becomes "%2F".
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

}  // namespace engine
