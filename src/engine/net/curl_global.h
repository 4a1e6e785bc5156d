// What every libcurl transfer of the engine shares: the process-wide set-up, the safety options
// and the reading of reply header lines.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace engine {

void ensure_curl_initialised();

// Redirects are never followed (a refused redirect is the caller's answer), plain http only when
// allowed, peers always verified (against `ca_file` when given), bodies kept as sent: a compressed
// reply must be refused by its caller, not quietly inflated past a size cap.
void set_transfer_safety_options(CURL *easy, const std::string &url, bool allow_http,
                                 const std::string &ca_file, char *error_buffer);

// A "Name: value" reply header line as a lower-case name and a trimmed value; false for status
// lines, the blank line that ends the headers and anything without a name.
bool split_header_line(std::string_view line, std::string &name, std::string &value);

}  // namespace engine
