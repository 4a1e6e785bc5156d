// How every test starts the local community server: its test mode, the sign-in secret and web
// client the tests' sign-in codes are made with, and no request log; and the faults the tests
// put on a level's file.
#pragma once

#include <string>

#include "core/community_server.h"
#include "core/test_control.h"

namespace test_community_server {

inline const std::string CODE_SECRET = "test-code-secret";
inline const std::string WEB_CLIENT = "velmora-test.apps.googleusercontent.com";

inline community_server::ServerConfig test_config(
    community_server::SignInMode sign_in = community_server::SignInMode::Fixture) {
    community_server::ServerConfig config;
    config.mode = community_server::ServerMode::Test;
    config.sign_in = sign_in;
    config.code_secret = CODE_SECRET;
    config.web_client_id = WEB_CLIENT;
    config.log_requests = false;
    return config;
}

// A fault on the file of the level `level_id`, shaped by `change`.
template <class Change>
community_server::FaultRule level_fault(const std::string &level_id, Change change) {
    community_server::FaultRule rule;
    rule.path = "/levels/" + level_id;
    change(rule);
    return rule;
}

}  // namespace test_community_server
