/*
 * Sends real HTTP requests to a community server running inside the test process and turns the
 * answers into Reply values. Tests go through get or post, which add default headers and hand over
 * to http_request; there the curl callbacks fill the reply while the transfer runs. Signing in
 * travels that same path with a freshly made code, whereas seeding puts a level straight into the
 * server object. The fixture owns one server at a time, and everything that needs its address,
 * clock or storage dereferences it, so start must have run first.
 */
#include "server_fixture.h"

#include <curl/curl.h>

#include <chrono>

#include "core/sign_in_code.h"
#include "engine/io/base64.h"
#include "engine/io/secure_random.h"

namespace community_server_test {

namespace {

// libcurl's global set-up is not thread-safe; do it once before any test thread runs.
const bool curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;

// libcurl may deliver one body in several pieces, so each is appended. Returning a number other
// than the bytes received would make libcurl abort the transfer.
size_t on_body(char *data, size_t size, size_t count, void *out) {
    static_cast<std::string *>(out)->append(data, size * count);
    return size * count;
}

// Called for each header line, the status line included; that one has no colon and is skipped.
// "Content-Type: text/html\r\n" is stored as "content-type" with the value "text/html". A repeated
// name keeps its last value.
size_t on_header(char *data, size_t size, size_t count, void *out) {
    std::string line(data, size * count);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // The detour through unsigned char matters because std::tolower is undefined for negative
        // values.
        for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        (*static_cast<std::map<std::string, std::string> *>(out))[name] = value;
    }
    return size * count;
}

}  // namespace

Json Reply::json() const {
    auto parsed = engine::parse_json(body);
    return parsed.ok ? parsed.value : Json();
}

// Looks the name up exactly as given, so it must be in lower case. An absent header and an empty
// one both give "".
std::string Reply::header(const std::string &lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

Reply http_request(const std::string &url, const std::string &method, const std::string &body,
                   const std::vector<std::string> &headers) {
    Reply reply;
    if (!curl_ready) return reply;
    CURL *curl = curl_easy_init();
    curl_slist *list = nullptr;
    // No header of curl's own beyond Host: an empty "Accept:" removes its default.
    list = curl_slist_append(list, "Accept:");
    // libcurl may add "Expect: 100-continue" to larger POST bodies. An empty "Expect:" suppresses
    // that, unless the caller brings an Expect header of its own.
    bool expect_given = false;
    for (const auto &header : headers) expect_given = expect_given || header.starts_with("Expect:");
    if (!expect_given) list = curl_slist_append(list, "Expect:");
    for (const auto &header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST") {
        // libcurl keeps this pointer without copying, so body must outlive the transfer. The
        // explicit size lets bodies with NUL bytes through whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else if (method == "HEAD") {
        // The custom verb alone would leave curl waiting for a body that a HEAD answer does not
        // carry.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // Keeps curl's timeouts from using signals, which do not mix with a process running several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A status line can arrive before a transfer breaks off, so the code is dropped unless the
    // whole transfer succeeded.
    reply.status = result == CURLE_OK ? static_cast<int>(status) : 0;
    if (result != CURLE_OK) reply.error = curl_easy_strerror(result);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return reply;
}

Json publishable_level(const std::string &title, const std::string &creator) {
    return {
        {"schema", "velmora-community-level"},
        {"schema_version", 1},
        {"level_id", "draft-1"},
        {"title", title},
        {"creator", creator},
        {"lives", 5},
        {"environment", "default_sky"},
        {"music", "none"},
        {"test_passed", true},
        {"objects", Json::array({{{"object_id", "starter-0"}, {"asset_id", "piece:straight"}}})}};
}

std::string jpeg_cover(std::size_t size) {
    std::string bytes("\xFF\xD8\xFF\xE0", 4);
    // Sizes below 4 still give the four leading bytes; the default of 64 gives those and 60 times
    // 'x'.
    bytes.resize(std::max<std::size_t>(size, 4), 'x');
    return bytes;
}

Json publication_request(const Json &level, const std::string &publication_id,
                         const std::string &installation) {
    return {{"installation_id", installation},
            {"publication_id", publication_id},
            {"terms_version", "2026-08-31-v1"},
            {"creator_provider", "play_games"},
            {"level", level},
            {"thumbnail_base64", engine::base64_encode(jpeg_cover())}};
}

// May be called again within a test to swap configurations: the old server is stopped and
// replaced, so levels and tokens must be made anew. A failing assertion returns from this function
// only, not from the test that called it.
void ServerTest::start(community_server::ServerConfig config) {
    if (_server) _server->stop();
    _server = std::make_unique<community_server::CommunityServer>(std::move(config));
    std::string error;
    ASSERT_TRUE(_server->start(error)) << error;
}

void ServerTest::TearDown() {
    // A test may already have stopped the server itself, so stop has to bear a second call.
    if (_server) _server->stop();
}

Reply ServerTest::get(const std::string &path, const std::vector<std::string> &headers) {
    std::vector<std::string> all = {"Accept: application/json"};
    all.insert(all.end(), headers.begin(), headers.end());
    return http_request(url(path), "GET", {}, all);
}

Reply ServerTest::post(const std::string &path, const Json &body, const std::string &token) {
    std::vector<std::string> headers = {"Accept: application/json",
                                        "Content-Type: application/json"};
    if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
    return http_request(url(path), "POST", engine::canonical_json(body), headers);
}

// Expiry is counted from the server's own clock, so codes stay usable after a test advances it; a
// negative expires_in gives one that has already expired. Passing a nonce lets a test use the same
// one twice.
std::string ServerTest::code_for(const std::string &player_id, const std::string &name,
                                 std::int64_t expires_in, const std::string &nonce) {
    community_server::SignInClaims claims;
    claims.player_id = player_id;
    claims.name = name;
    claims.client_id = WEB_CLIENT;
    claims.nonce = nonce.empty()
                       ? "nonce-" + std::to_string(++_nonce) + "-" + engine::secure_random_hex(8)
                       : nonce;
    claims.expires = _server->control().now() + expires_in;
    return community_server::make_sign_in_code(CODE_SECRET, claims);
}

std::string ServerTest::sign_in(const std::string &player_id, const std::string &name) {
    Reply reply = post("/auth/play-games", {{"code", code_for(player_id, name)}});
    if (reply.status != 200) return {};
    return reply.json().value("token", std::string());
}

std::string ServerTest::seed(const std::string &title, std::int64_t votes,
                             const std::string &creator) {
    community_server::SeedLevel level;
    level.level = publishable_level(title, creator);
    level.cover = jpeg_cover();
    level.votes = votes;
    return _server->seed_level(level).value_or("");
}

}  // namespace community_server_test
