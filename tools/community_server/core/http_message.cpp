#include "core/http_message.h"

#include <strings.h>
#include <algorithm>

namespace community_server {

std::string HttpRequest::header(const std::string &lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

void HttpResponse::set_header(const std::string &name, const std::string &value) {
    remove_header(name);
    headers.emplace_back(name, value);
}

void HttpResponse::remove_header(const std::string &name) {
    std::erase_if(headers, [&](const auto &entry) {
        return strcasecmp(entry.first.c_str(), name.c_str()) == 0;
    });
}

std::optional<std::string> HttpResponse::header(const std::string &name) const {
    for (const auto &[key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return std::nullopt;
}

HttpResponse json_response(int status, const engine::Json &object) {
    HttpResponse response;
    response.status = status;
    response.body = engine::canonical_json(object);
    response.set_header("Content-Type", "application/json");
    return response;
}

HttpResponse error_response(int status, const std::string &error, const std::string &error_code) {
    engine::Json body = {{"error", error}};
    if (!error_code.empty()) body["error_code"] = error_code;
    return json_response(status, body);
}

}  // namespace community_server
