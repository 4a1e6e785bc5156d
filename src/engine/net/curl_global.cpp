/*
 * Gives curl users one global set-up, one set of options for an easy handle and one header line
 * parser. The global set-up must run before a handle is created.
 */
#include "engine/net/curl_global.h"

#include <cctype>
#include <mutex>

#include "engine/io/unicode.h"

namespace engine {

void ensure_curl_initialised() {
    static std::once_flag once;
    // Callers arriving at the same time wait until the first has finished the set-up.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void set_transfer_safety_options(CURL *e, const std::string &url, bool allow_http,
                                 const std::string &ca_file, char *error_buffer) {
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, allow_http ? "http,https" : "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca_file.c_str());
    // Keeps curl from using signals, which suit a threaded process badly.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Curl keeps this pointer, unlike the strings above, which it copies, so the buffer must
    // outlive its use by the handle.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
}

bool split_header_line(std::string_view line, std::string &name, std::string &value) {
    if (line.rfind("HTTP/", 0) == 0) return false;
    // The first colon splits, so "Host: a:80" keeps "a:80" as its value.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    name = trim_text(line.substr(0, colon));
    if (name.empty()) return false;
    // The cast matters because tolower() is undefined for negative char values.
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    value = trim_text(line.substr(colon + 1));
    return true;
}

}  // namespace engine
