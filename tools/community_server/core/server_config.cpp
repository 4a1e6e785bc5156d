/*
 * Turns command-line arguments and two environment variables into a ServerConfig, and separately
 * judges whether that configuration may start. parse_arguments checks only that each option is
 * known and its value readable, so a result marked ok can still be refused by config_error, which
 * looks at combinations such as mode against sign-in way. The bind address stays as given,
 * possibly empty, and effective_bind_address resolves it on demand, so code that needs the real
 * address has to go through that function. The two name functions give the same words that the
 * --mode and --sign-in options accept.
 */
#include "core/server_config.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/io/unicode.h"

namespace community_server {

// The switch has no default, so a compiler with enum warnings on can point out a mode added
// without a name. The return after it serves only a value outside the enumerators.
const char *server_mode_name(ServerMode mode) {
    switch (mode) {
        case ServerMode::Test:
            return "test";
        case ServerMode::Local:
            return "local";
        case ServerMode::Strict:
            return "strict";
    }
    return "test";
}

// These words have to stay in step with the ones compared under --sign-in in parse_arguments.
const char *sign_in_mode_name(SignInMode mode) {
    switch (mode) {
        case SignInMode::Fixture:
            return "fixture";
        case SignInMode::DeviceProfile:
            return "device_profile";
        case SignInMode::Verified:
            return "verified";
    }
    return "fixture";
}

// An explicit address wins in every mode. Without one, strict listens on all IPv4 interfaces and
// the other modes on loopback only.
std::string effective_bind_address(const ServerConfig &config) {
    if (!config.bind_address.empty()) return config.bind_address;
    return config.mode == ServerMode::Strict ? "0.0.0.0" : "127.0.0.1";
}

// Checks run in order and only the first problem is reported, so a strict configuration lacking
// both verified sign-in and certificates hears about sign-in first.
std::optional<std::string> config_error(const ServerConfig &config) {
    // An exact text comparison: "localhost" or "::1" does not count as loopback here and is
    // refused in test and local.
    const bool loopback = effective_bind_address(config) == "127.0.0.1";
    switch (config.mode) {
        case ServerMode::Test:
            if (!loopback) return "The test configuration binds 127.0.0.1 only.";
            break;
        case ServerMode::Local:
            if (!loopback) return "The local configuration binds 127.0.0.1 only.";
            // Fixture sign-in stays allowed in local, which is what a local run without a code
            // secret ends up with.
            if (config.sign_in == SignInMode::DeviceProfile)
                return "Device-profile sign-in exists only in the test configuration.";
            break;
        case ServerMode::Strict:
            if (config.sign_in != SignInMode::Verified)
                return "The strict configuration accepts verified sign-in only.";
            if (config.tls_certificate_path.empty() || config.tls_key_path.empty())
                return "The strict configuration needs --tls-cert and --tls-key.";
            break;
    }
    // Reached from every mode, since test and local may also ask for verified sign-in.
    if (config.sign_in == SignInMode::Verified && config.code_secret.empty())
        return "Verified sign-in needs a code secret.";
    if (config.session_seconds <= 30) return "Sessions must last more than 30 seconds.";
    if (!config.web_client_id.ends_with(".apps.googleusercontent.com"))
        return "The web client id must end with .apps.googleusercontent.com.";
    if (config.threads == 0) return "At least one worker thread is needed.";
    return std::nullopt;
}

namespace {

// A file with nothing left after trimming is treated like one that cannot be opened, so a blank
// file stops the start instead of quietly setting an empty secret.
std::optional<std::string> read_secret_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    std::string secret = engine::trim_text(text.str());
    if (secret.empty()) return std::nullopt;
    return secret;
}

template <class T>
bool parse_number(const std::string &text, T &out) {
    // The whole text has to be consumed: "80x" stops early and fails, an empty value fails, and
    // 65536 is out of range for the 16-bit port. A minus sign is accepted only for signed types,
    // so "-5" parses as a session length and is left for config_error to refuse.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

ParsedArguments parse_arguments(const std::vector<std::string> &arguments) {
    ParsedArguments parsed;
    ServerConfig &config = parsed.config;
    bool sign_in_given = false;
    // The environment is read before the arguments, so a secret file named on the command line
    // replaces the variable's value.
    if (const char *secret = std::getenv("VELMORA_CODE_SECRET")) config.code_secret = secret;
    if (const char *token = std::getenv("VELMORA_CONTROL_TOKEN")) config.control_token = token;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &name = arguments[i];
        // Returns at once, before the sign-in default is settled and with later arguments unread,
        // so the caller has to look at help before using the configuration.
        if (name == "--help" || name == "-h") {
            parsed.help = true;
            parsed.ok = true;
            return parsed;
        }
        if (name == "--absolute-cover-urls") {
            config.absolute_cover_urls = true;
            continue;
        }
        // Options without a value are handled above; everything past this point takes one. An
        // unknown option in last place is therefore reported as missing its value, not as unknown.
        if (i + 1 >= arguments.size()) {
            parsed.error = "Missing value after " + name;
            return parsed;
        }
        // The next argument is taken whatever it looks like: in "--db --help" the database path
        // becomes "--help". When an option is repeated, the last one wins.
        const std::string &value = arguments[++i];
        if (name == "--mode") {
            if (value == "test")
                config.mode = ServerMode::Test;
            else if (value == "local")
                config.mode = ServerMode::Local;
            else if (value == "strict")
                config.mode = ServerMode::Strict;
            else {
                parsed.error = "Unknown mode: " + value;
                return parsed;
            }
        } else if (name == "--sign-in") {
            // Remembers that the choice was explicit, because the value alone cannot tell a
            // requested fixture from the default one.
            sign_in_given = true;
            if (value == "fixture")
                config.sign_in = SignInMode::Fixture;
            else if (value == "device_profile")
                config.sign_in = SignInMode::DeviceProfile;
            else if (value == "verified")
                config.sign_in = SignInMode::Verified;
            else {
                parsed.error = "Unknown sign-in way: " + value;
                return parsed;
            }
        } else if (name == "--port") {
            if (!parse_number(value, config.port)) {
                parsed.error = "Unusable port: " + value;
                return parsed;
            }
        } else if (name == "--threads") {
            if (!parse_number(value, config.threads)) {
                parsed.error = "Unusable thread count: " + value;
                return parsed;
            }
        } else if (name == "--session-seconds") {
            if (!parse_number(value, config.session_seconds)) {
                parsed.error = "Unusable session length: " + value;
                return parsed;
            }
        } else if (name == "--db") {
            config.database_path = value;
        } else if (name == "--bind") {
            config.bind_address = value;
        } else if (name == "--web-client-id") {
            config.web_client_id = value;
        } else if (name == "--code-secret-file" || name == "--control-token-file") {
            auto secret = read_secret_file(value);
            if (!secret) {
                parsed.error = "Unreadable or empty secret file: " + value;
                return parsed;
            }
            (name == "--code-secret-file" ? config.code_secret : config.control_token) = *secret;
        } else if (name == "--tls-cert") {
            config.tls_certificate_path = value;
        } else if (name == "--tls-key") {
            config.tls_key_path = value;
        } else if (name == "--seed") {
            config.seed_folder = value;
        } else {
            parsed.error = "Unknown option: " + name;
            return parsed;
        }
    }
    // Local runs sign in for real once a code secret is given; strict knows no other way.
    if (!sign_in_given) {
        // Settled after the loop so that the order of --mode, --sign-in and --code-secret-file
        // does not matter. An explicit fixture in strict is left alone here and refused by
        // config_error.
        if (config.mode == ServerMode::Strict)
            config.sign_in = SignInMode::Verified;
        else if (config.mode == ServerMode::Local && !config.code_secret.empty())
            config.sign_in = SignInMode::Verified;
    }
    parsed.ok = true;
    return parsed;
}

const char *usage_text() {
    return "community_server [--mode test|local|strict] [--port N] [--db PATH] [--bind ADDRESS]\n"
           "                 [--sign-in fixture|device_profile|verified] [--web-client-id ID]\n"
           "                 [--code-secret-file PATH] [--control-token-file PATH]\n"
           "                 [--session-seconds N] [--threads N] [--tls-cert PEM --tls-key PEM]\n"
           "                 [--seed FOLDER] [--absolute-cover-urls]\n"
           "Secrets may also come from VELMORA_CODE_SECRET and VELMORA_CONTROL_TOKEN.\n"
           "--port 0 picks a free port; the first line printed names it.\n";
}

}  // namespace community_server
