// One HTTP request as the server's handlers see it, and the reply they build, including the
// deliberate faults (cut bodies, unknown lengths, hangs) that the test configuration can inject.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/json.h"

namespace community_server {

struct HttpRequest {
    std::string method;
    // The raw path as sent, without the query; segments are percent-decoded by the router.
    std::string path;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
    std::string client_address;

    std::string header(const std::string &lower_name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Faults: stop sending after this many body bytes and drop the connection; send no length
    // (chunked on HTTP/1.1); hold the reply until the test releases it.
    std::optional<std::size_t> cut_after;
    bool omit_length = false;
    bool hang = false;

    void set_header(const std::string &name, const std::string &value);
    void remove_header(const std::string &name);
    std::optional<std::string> header(const std::string &name) const;
};

// A JSON object reply with its type and a stated length (the length comes from the HTTP layer).
HttpResponse json_response(int status, const engine::Json &object);
// {"error": text} plus "error_code" when not empty.
HttpResponse error_response(int status, const std::string &error,
                            const std::string &error_code = {});

}  // namespace community_server
