// How one community server runs: its configuration (test, local, strict), its sign-in way, its
// limits and its secrets. Secrets are settings, never built in and never logged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace community_server {

enum class ServerMode { Test, Local, Strict };
enum class SignInMode { Fixture, DeviceProfile, Verified };

const char *server_mode_name(ServerMode mode);
const char *sign_in_mode_name(SignInMode mode);

struct ServerLimits {
    int votes_per_installation_hour = 30;
    int votes_per_address_hour = 200;
    int reports_per_reporter_hour = 30;
    int publications_per_player_hour = 10;
    int sign_ins_per_address_hour = 120;
};

struct ServerConfig {
    ServerMode mode = ServerMode::Test;
    SignInMode sign_in = SignInMode::Fixture;
    std::uint16_t port = 0;
    // Empty means "0.0.0.0" in strict and "127.0.0.1" otherwise; test and local refuse any other.
    std::string bind_address;
    // ":memory:" keeps everything in memory.
    std::string database_path = ":memory:";
    unsigned threads = 4;
    // The OAuth web client id that sign-in codes must name.
    std::string web_client_id = "velmora-test.apps.googleusercontent.com";
    // Shared with whoever issues sign-in codes; empty means no verified sign-in.
    std::string code_secret;
    // Guards POST /_control/... in test and local; empty means no control over HTTP.
    std::string control_token;
    int session_seconds = 3600;
    ServerLimits limits;
    // Cover addresses as absolute loopback URLs instead of paths below the base address.
    bool absolute_cover_urls = false;
    std::string tls_certificate_path;
    std::string tls_key_path;
    // One log line per request (method, path, status, size); never headers or bodies.
    bool log_requests = true;
    // Folder of .velmora records (with covers of the same stem) published at start when absent.
    std::string seed_folder;
};

// The reason a configuration cannot start, or nullopt when it can.
std::optional<std::string> config_error(const ServerConfig &config);
std::string effective_bind_address(const ServerConfig &config);

struct ParsedArguments {
    bool ok = false;
    bool help = false;
    std::string error;
    ServerConfig config;
};

// --mode, --port, --db, --bind, --threads, --sign-in, --web-client-id, --code-secret-file,
// --control-token-file, --session-seconds, --tls-cert, --tls-key, --seed, --absolute-cover-urls.
// Secrets come from files or the environment (VELMORA_CODE_SECRET, VELMORA_CONTROL_TOKEN), so they
// do not show in process listings.
ParsedArguments parse_arguments(const std::vector<std::string> &arguments);
const char *usage_text();

}  // namespace community_server
