// A community server started in-process on a free loopback port, a libcurl client that speaks
// plain HTTP to it, and builders for the levels, covers and sign-in codes the tests send.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/community_server.h"
#include "engine/io/json.h"
#include "support/test_community_server.h"

namespace community_server_test {

using engine::Json;

struct Reply {
    int status = 0;                              // 0 when the transfer failed
    std::string error;                           // libcurl's message when it failed
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;

    Json json() const;
    std::string header(const std::string &lower_name) const;
};

// One request with exactly the headers given (plus Host and, with a body, Content-Length).
Reply http_request(const std::string &url, const std::string &method, const std::string &body = {},
                   const std::vector<std::string> &headers = {});

using test_community_server::CODE_SECRET;
using test_community_server::test_config;
using test_community_server::WEB_CLIENT;

// A level record that passes the server's publication checks.
Json publishable_level(const std::string &title, const std::string &creator = "Maker");
// Bytes that start like a JPEG file.
std::string jpeg_cover(std::size_t size = 64);
// A request body for POST /levels.
Json publication_request(const Json &level, const std::string &publication_id,
                         const std::string &installation = std::string(64, 'a'));

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { start(test_config()); }
    void TearDown() override;
    void start(community_server::ServerConfig config);

    community_server::CommunityServer &server() { return *_server; }
    std::string url(const std::string &path) const { return _server->base_url() + path; }

    Reply get(const std::string &path, const std::vector<std::string> &headers = {});
    // POST with a compact JSON body, as the game sends it; `token` adds the bearer header.
    Reply post(const std::string &path, const Json &body, const std::string &token = {});

    // A verified session for the player: the token, or "" on failure.
    std::string sign_in(const std::string &player_id, const std::string &name = "Player One");
    std::string code_for(const std::string &player_id, const std::string &name,
                         std::int64_t expires_in = 300, const std::string &nonce = {});

    std::string seed(const std::string &title, std::int64_t votes = 0,
                     const std::string &creator = "Seeder");

private:
    std::unique_ptr<community_server::CommunityServer> _server;
    int _nonce = 0;
};

}  // namespace community_server_test
