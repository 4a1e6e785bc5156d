/*
 * Turns a parsed HTTP request into a reply: the path is split into decoded segments, matched to an
 * endpoint object, and the reply may be altered by a test fault on its way out. The endpoint
 * objects share one context that holds the configuration, the store, the test control and the
 * random source. Starting opens the database before the listener, because requests need the store,
 * and stopping goes the other way round. The control operations are plain methods that the
 * /_control/ routes call too, so both ways have the same effect.
 */
#include "core/community_server.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/level_rules.h"
#include "core/sign_in_code.h"
#include "engine/core/log.h"
#include "engine/io/base64.h"
#include "engine/io/secure_random.h"
#include "engine/io/sha256.h"

namespace community_server {

namespace {

// Gives -1 for a character that is no hex digit, which the caller tests before it combines two
// digits; 'B' gives 66 - 65 + 10 = 11.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits the raw path at "/" first, then decodes each segment, so "%2F" stays inside its segment.
std::optional<std::vector<std::string>> path_segments(const std::string &path) {
    // This check also means that a returned list has at least one element: "/" yields a single
    // empty segment, so _route may read segments[0] without a test.
    if (path.empty() || path[0] != '/') return std::nullopt;
    std::vector<std::string> segments;
    std::size_t start = 1;
    while (true) {
        // A trailing slash leaves start at the end of the path, where nothing is found and the
        // view is empty. "/levels/" therefore becomes "levels" and "", which does not match the
        // one-segment publishing route.
        std::size_t end = path.find('/', start);
        std::string_view raw(path.data() + start,
                             (end == std::string::npos ? path.size() : end) - start);
        std::string decoded;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '%') {
                decoded.push_back(raw[i]);
                continue;
            }
            // The bounds tests make a cut-off escape such as "%4" count as a bad digit instead of
            // reading past the view. One bad escape refuses the whole path, which handle() answers
            // with 404.
            int high = i + 1 < raw.size() ? hex_value(raw[i + 1]) : -1;
            int low = i + 2 < raw.size() ? hex_value(raw[i + 2]) : -1;
            if (high < 0 || low < 0) return std::nullopt;
            // For "%2F" this is 2 * 16 + 15 = 47, the slash. The two digits are skipped next, and
            // the loop's own increment moves past the escape.
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
        segments.push_back(std::move(decoded));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return segments;
}

HttpResponse not_found() {
    return error_response(404, "Not found.", "not_found");
}

HttpResponse method_not_allowed(const char *allowed) {
    HttpResponse response = error_response(405, "Method not allowed.", "method_not_allowed");
    response.set_header("Allow", allowed);
    return response;
}

// Returns nullopt when the file cannot be opened; an empty file gives an empty string instead.
// Binary mode keeps images and keys free of newline translation.
std::optional<std::string> read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Builds the whole reply from the rule, with no endpoint involved; a redirect wins over a raw
// body, and that over an error text. The last two branches dereference the status, so the caller
// must have checked that the rule has a status, a redirect or a raw body, as handle() does.
HttpResponse fault_reply(const FaultRule &fault) {
    HttpResponse response;
    if (fault.redirect_to) {
        response = json_response(fault.status.value_or(302), engine::Json::object());
        response.set_header("Location", *fault.redirect_to);
    } else if (fault.raw_body) {
        response.status = fault.status.value_or(200);
        response.body = *fault.raw_body;
        response.set_header("Content-Type", "application/json");
    } else if (fault.error) {
        response = error_response(*fault.status, *fault.error, fault.error_code.value_or(""));
    } else {
        // Without an error text the client gets the bare status and at most an error code: a rule
        // with just status 503 is answered with an empty object.
        engine::Json body = engine::Json::object();
        if (fault.error_code) body["error_code"] = *fault.error_code;
        response = json_response(*fault.status, body);
    }
    return response;
}

// Merges the top level of the reply only: null removes a key and another value replaces it whole,
// nested objects included. {"votes": null, "title": "A"} drops the votes and sets the title. A
// body that is not a JSON object stays as it was, and so do the headers.
void apply_patch(HttpResponse &response, const engine::Json &patch) {
    auto parsed = engine::parse_json(response.body, MAX_BODY_DEPTH + 8);
    if (!parsed.ok || !parsed.value.is_object()) return;
    for (const auto &[key, value] : patch.items()) {
        if (value.is_null())
            parsed.value.erase(key);
        else
            parsed.value[key] = value;
    }
    response.body = engine::canonical_json(parsed.value);
}

}  // namespace

// Member order matters here: _context, _auth and _catalog are declared before the endpoint objects
// that receive them, and _http comes last so that it is destroyed before the objects its callbacks
// reach through `this`. Those callbacks read the configuration when a request arrives, which is
// why it can still be filled in by the constructor's body.
CommunityServer::CommunityServer(ServerConfig config)
    : _auth(_context),
      _catalog(_context),
      _levels(_context, _auth, _catalog),
      _publications(_context, _auth, _catalog),
      _account(_context, _auth),
      _http([this](const HttpRequest &request) { return handle(request); },
            [](const std::string &method, const std::string &path) -> std::size_t {
                // Control requests share the larger limit because a seeded level may bring its
                // cover along as Base64. "/levels" is compared exactly, so "/levels/search" gets
                // the smaller one.
                if (method == "POST" && (path == "/levels" || path.starts_with("/_control/")))
                    return MAX_PUBLICATION_BODY;
                return MAX_JSON_BODY;
            },
            [this](const HttpRequest &request) {
                // Replies made here bypass handle(), so an oversized request is neither recorded
                // by the test control nor matched with a fault.
                if (_context.config.log_requests)
                    engine::log_info("%s %s -> 413 (refused unread)", request.method, request.path);
                // Every resend of an oversized publication meets the same refusal.
                if (request.method == "POST" && request.path == "/levels")
                    return json_response(413, {{"error", "The level is too large to publish."},
                                               {"error_code", "too_large"},
                                               {"publication_rejected", true}});
                return error_response(413, "The request is too large.", "too_large");
            }) {
    _context.config = std::move(config);
    _context.random_bytes = [](std::size_t count) { return engine::secure_random_bytes(count); };
}

CommunityServer::~CommunityServer() {
    stop();
}

void CommunityServer::set_random_source(std::function<std::string(std::size_t)> source) {
    _context.random_bytes = std::move(source);
}

// The secret is created once per database: the first start inserts it and later starts read the
// same row. Reading and inserting share one transaction, so two servers on the same database file
// cannot both find it missing and each choose their own.
bool CommunityServer::_load_creator_secret(std::string &error) {
    bool ok = _context.store.transaction([&](Database &db) {
        auto secret = db.single_text("SELECT value FROM settings WHERE key = 'creator_secret'");
        if (!secret) {
            secret = _context.random_hex(32);
            db.exec("INSERT INTO settings (key, value) VALUES ('creator_secret', ?)", *secret);
        }
        _context.creator_secret = *secret;
        return true;
    });
    if (!ok) error = "Unable to read the server's settings from the database.";
    return ok;
}

// Returns false at the first step that fails, with `error` filled in. A later call can run through
// the steps again, since opening a store that is already open just succeeds.
bool CommunityServer::start(std::string &error) {
    if (_http.running()) return true;
    if (auto problem = config_error(_context.config)) {
        error = *problem;
        return false;
    }
    if (!_context.store.open(_context.config.database_path, error)) return false;
    if (!_load_creator_secret(error)) return false;
    HttpServerOptions options;
    options.bind_address = effective_bind_address(_context.config);
    options.port = _context.config.port;
    options.threads = _context.config.threads;
    // One of the two paths is enough to ask for TLS. A certificate path without a key path
    // therefore fails here, rather than letting the server fall back to plain HTTP.
    if (!_context.config.tls_certificate_path.empty() || !_context.config.tls_key_path.empty()) {
        auto certificate = read_file(_context.config.tls_certificate_path);
        auto key = read_file(_context.config.tls_key_path);
        if (!certificate || !key) {
            error = "Unable to read the TLS certificate or key.";
            return false;
        }
        options.tls_certificate = *certificate;
        options.tls_key = *key;
    }
    if (!_http.start(options, error)) return false;
    const bool tls = !options.tls_certificate.empty();
    // Uses the port reported by the running server, so this has to follow a successful start. The
    // host is the loopback address whatever the bind address is.
    _context.base_url =
        std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_http.port());
    engine::log_info("Community server: configuration %s, sign-in %s, listening on %s",
                     server_mode_name(_context.config.mode), sign_in_mode_name(_context.sign_in()),
                     _context.base_url);
    if (_context.sign_in() == SignInMode::DeviceProfile)
        engine::log_warning(
            "Device-profile sign-in is on: any named player gets a session (tests only).");
    // Seeding begins once the server is listening. A record that is unreadable or refused is
    // logged and left out of the count, and start() still succeeds.
    if (!_context.config.seed_folder.empty()) {
        int added = seed_folder(_context.config.seed_folder);
        engine::log_info("Community server: %d seed levels added from %s", added,
                         _context.config.seed_folder);
    }
    return true;
}

// The listener goes first because a request handled after the close would find no database, and
// its transactions would return false. The destructor may repeat this call; closing a closed store
// does nothing.
void CommunityServer::stop() {
    _http.stop();
    _context.store.close();
}

// Takes a request through control, fault lookup, endpoint and fault effects, in that order. A
// fault can replace the endpoint's reply or change it afterwards.
HttpResponse CommunityServer::handle(const HttpRequest &request) {
    auto segments = path_segments(request.path);
    const bool controllable = _context.config.mode != ServerMode::Strict;
    // Control requests leave before the recording and the fault lookup, so a test's own commands
    // neither appear in its list of requests nor use up a fault. Under the strict configuration
    // this branch is skipped and such a path ends as an ordinary 404.
    if (controllable && segments && !segments->empty() && (*segments)[0] == "_control")
        return _control_request(request, *segments);
    std::optional<FaultRule> fault;
    if (controllable) {
        // Recording comes before the path is judged, so a request with a malformed path is listed
        // too and can still meet a fault.
        _context.control.record(request);
        fault = _context.control.take_fault(request.method, request.path);
    }
    HttpResponse response;
    // A rule that fixes the reply keeps the endpoint from running, so nothing is stored. A rule
    // with just a patch or a transport effect lets it run first: a vote can be counted although
    // its reply is then cut short.
    if (fault && (fault->status || fault->redirect_to || fault->raw_body))
        response = fault_reply(*fault);
    else if (!segments)
        response = not_found();
    else
        response = _route(request, *segments, fault ? &*fault : nullptr);
    if (fault) {
        if (fault->patch) apply_patch(response, *fault->patch);
        // Sets the header alone; the body is not compressed here.
        if (fault->gzip_header) response.set_header("Content-Encoding", "gzip");
        if (fault->cut_after) response.cut_after = fault->cut_after;
        // Combined with "or" so that a flag the endpoint has already set on its reply survives a
        // rule that does not mention it.
        response.omit_length = response.omit_length || fault->omit_length;
        response.hang = response.hang || fault->hang;
        // Armed at the end, after this request has taken its own fault, so the follow-up falls to
        // a different request.
        _context.control.arm_follow_up(*fault);
    }
    if (_context.config.log_requests)
        engine::log_info("%s %s -> %d (%zu bytes)", request.method, request.path, response.status,
                         response.body.size());
    return response;
}

// Matches on the first segment and the number of segments. A known path with the wrong method gets
// 405 with the accepted methods, and an unknown shape gets 404. HEAD takes the same route as GET.
HttpResponse CommunityServer::_route(const HttpRequest &request,
                                     const std::vector<std::string> &segments,
                                     const FaultRule *fault) {
    const std::string &method = request.method;
    const bool get = method == "GET" || method == "HEAD";
    const bool post = method == "POST";
    const std::size_t count = segments.size();
    const std::string &first = segments[0];
    if (first == "auth" && count == 2) {
        if (segments[1] == "config") return get ? _auth.config() : method_not_allowed("GET");
        if (segments[1] == "play-games-profile")
            return post ? _auth.device_profile(request) : method_not_allowed("POST");
        if (segments[1] == "play-games")
            return post ? _auth.verified(request) : method_not_allowed("POST");
        return not_found();
    }
    if (first == "levels") {
        if (count == 1) return post ? _publications.publish(request) : method_not_allowed("POST");
        const std::string &id = segments[1];
        // The two fixed names must be tested before the id routes, or a search would be taken for
        // a level called "search". They match with POST alone; with another method the word goes
        // on to be treated as an id.
        if (count == 2 && id == "search" && post) return _levels.search(request);
        if (count == 2 && id == "title-availability" && post)
            return _publications.title_availability(request);
        // One check serves the download, vote, report and times routes below, so a new route that
        // takes a level id belongs after this line.
        if (!is_safe_id(id)) return level_gone(false);
        if (count == 2)
            return get ? _levels.download(request, id, fault) : method_not_allowed("GET");
        if (count == 3 && segments[2] == "vote")
            return post ? _levels.vote(request, id) : method_not_allowed("POST");
        if (count == 3 && segments[2] == "report")
            return post ? _levels.report(request, id) : method_not_allowed("POST");
        if (count == 3 && segments[2] == "times") {
            if (get) return _levels.top_times(id);
            return post ? _levels.post_time(request, id) : method_not_allowed("GET, POST");
        }
        return not_found();
    }
    if (first == "creators" && count == 3 && segments[2] == "report")
        return post ? _levels.report_creator(request, segments[1]) : method_not_allowed("POST");
    if (first == "account" && count == 2 && segments[1] == "deletion-request")
        return post ? _account.deletion_request(request) : method_not_allowed("POST");
    if (first == "covers" && count == 2 && segments[1].ends_with(".jpg")) {
        // "abc.jpg" has 7 characters, and 7 - 4 leaves "abc". The suffix test above means the size
        // is at least 4, so the subtraction cannot wrap around.
        std::string id = segments[1].substr(0, segments[1].size() - 4);
        if (!is_safe_id(id)) return not_found();
        return get ? _levels.cover(id) : method_not_allowed("GET");
    }
    return not_found();
}

// Validates the level and its cover before touching the store, then inserts the owner and the
// level in one transaction. An unpublishable level, an unrecognised or oversized cover and a
// refused insert all give nullopt; an empty cover is accepted.
std::optional<std::string> CommunityServer::seed_level(const SeedLevel &seed) {
    if (!publishable_level_error(seed.level).empty()) return std::nullopt;
    std::optional<std::string> kind;
    if (!seed.cover.empty()) {
        // The kind is determined from the image bytes; a file extension plays no part in it.
        kind = cover_kind(seed.cover);
        if (!kind || seed.cover.size() > MAX_COVER_BYTES) return std::nullopt;
    }
    const std::string creator = clean_display_name(seed.level["creator"].get<std::string>());
    // The owner is derived from the cleaned creator name, so two seeds by "Ada" both belong to
    // "seed:Ada" and share one player row.
    const std::string player_id = "seed:" + creator;
    NewLevel input;
    input.level = seed.level;
    input.owner_key = player_key_for(player_id);
    input.creator = creator;
    input.creator_id = creator_id_for(_context, player_id);
    input.cover = seed.cover;
    input.cover_type = kind.value_or("");
    // A negative count is raised to zero: -3 is stored as 0.
    input.votes = std::max<std::int64_t>(0, seed.votes);
    std::optional<std::string> id;
    _context.store.transaction([&](Database &db) {
        // One creator can have several seeds, so the row may exist already; the conflict clause
        // then keeps it and lets the level insert go ahead.
        db.exec(
            "INSERT INTO players (player_key, display_name, creator_id) VALUES (?, ?, ?) "
            "ON CONFLICT (player_key) DO NOTHING",
            input.owner_key, creator, input.creator_id);
        engine::Json receipt;
        if (_catalog.insert(db, input, receipt) == InsertOutcome::Stored)
            id = receipt["id"].get<std::string>();
        // Commits even when the catalog refused the level, so the player row stays. The caller
        // learns of the refusal from the id, which is then still empty.
        return true;
    });
    return id;
}

bool CommunityServer::remove_level(const std::string &id) {
    return _catalog.remove(id);
}

std::optional<std::string> CommunityServer::bump_revision(const std::string &id) {
    return _catalog.bump_revision(id);
}

bool CommunityServer::set_votes(const std::string &id, std::int64_t votes) {
    return _catalog.set_votes(id, votes);
}

bool CommunityServer::carry_out_deletion(const std::string &reference) {
    return _account.carry_out(reference);
}

// Can run at every start on the same folder, because records whose title is already taken are
// passed over without an error.
int CommunityServer::seed_folder(const std::string &folder) {
    std::error_code error;
    std::vector<std::filesystem::path> records;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".velmora")
            records.push_back(entry.path());
    // The error comes from opening the folder; the iterator then equals the end, and the loop
    // above has collected nothing.
    if (error) {
        engine::log_error("Unable to read the seed folder: %s", folder);
        return 0;
    }
    // Directory order is unspecified. Sorting makes the outcome repeatable when two new files have
    // the same title: "a.velmora" is added and "b.velmora" is passed over.
    std::sort(records.begin(), records.end());
    int added = 0;
    for (const auto &path : records) {
        auto text = read_file(path);
        auto parsed = text ? engine::parse_json(*text, MAX_BODY_DEPTH) : engine::JsonParseResult{};
        if (!parsed.ok || !parsed.value.is_object()) {
            engine::log_error("Unreadable seed level: %s", path.string());
            continue;
        }
        // Already published on an earlier start: the title is taken, and nothing is added twice.
        bool present = false;
        _context.store.transaction([&](Database &db) {
            present =
                _catalog.title_taken(db, title_key(parsed.value.value("title", std::string())));
            return true;
        });
        if (present) continue;
        SeedLevel seed;
        seed.level = parsed.value;
        // The first readable file wins: "cave.velmora" looks for cave.jpg, then cave.png, then
        // cave.webp. With none of them the level is seeded without a cover.
        for (const char *extension : {".jpg", ".png", ".webp"}) {
            auto cover_path = path;
            cover_path.replace_extension(extension);
            if (auto cover = read_file(cover_path)) {
                seed.cover = std::move(*cover);
                break;
            }
        }
        if (seed_level(seed))
            ++added;
        else
            engine::log_error("Seed level refused: %s", path.string());
    }
    return added;
}

HttpResponse CommunityServer::_control_request(const HttpRequest &request,
                                               const std::vector<std::string> &segments) {
    const std::string &token = _context.config.control_token;
    const std::string given = request.header("x-control-token");
    // An empty configured token turns the control routes off altogether. Hashing gives both sides
    // the same length before the comparison, and a refusal is the same 404 that an unknown path
    // gets.
    if (token.empty() || given.empty() ||
        !constant_time_equal(engine::sha256_hex(given), engine::sha256_hex(token)))
        return not_found();
    engine::Json body = engine::Json::object();
    // Without a body the object stays empty, so the optional fields below take their defaults and
    // a required one leads to a 400 reply.
    if (request.method == "POST" && !request.body.empty()) {
        BodyResult parsed = read_json_object(request);
        if (parsed.error) return *parsed.error;
        body = std::move(parsed.value);
    }
    auto ok = [](engine::Json reply = engine::Json::object()) { return json_response(200, reply); };
    const std::size_t count = segments.size();
    const std::string action = count > 1 ? segments[1] : "";
    // Reading a field of the wrong type, or a required one that is absent, throws. The handler at
    // the end turns this into a single 400 reply, so the branches do not check types themselves.
    try {
        if (action == "levels" && count == 2 && request.method == "POST") {
            SeedLevel seed;
            seed.level = body.value("level", engine::Json());
            seed.votes = body.value("votes", 0);
            if (body.contains("cover_base64")) {
                auto cover = engine::base64_decode(body["cover_base64"].get<std::string>());
                if (!cover)
                    return error_response(400, "The cover is not Base64.", "invalid_request");
                seed.cover = *cover;
            }
            auto id = seed_level(seed);
            if (!id) return error_response(422, "The level cannot be seeded.", "invalid_level");
            return ok({{"id", *id}});
        }
        if (action == "levels" && count == 4 && request.method == "POST") {
            const std::string &id = segments[2];
            if (segments[3] == "remove") return remove_level(id) ? ok() : level_gone(false);
            if (segments[3] == "revision") {
                auto revision = bump_revision(id);
                return revision ? ok({{"course_revision", *revision}}) : level_gone(false);
            }
            if (segments[3] == "votes")
                return set_votes(id, body.value("votes", 0)) ? ok() : level_gone(false);
        }
        if (action == "clock" && request.method == "POST") {
            // One change per request, in this order of precedence: with both "system" and
            // "advance" given, the clock returns to system time and the advance is ignored. With
            // neither, "unix_seconds" is required.
            if (body.value("system", false))
                _context.control.use_system_clock();
            else if (body.contains("advance"))
                _context.control.advance_clock(body["advance"].get<std::int64_t>());
            else
                _context.control.set_clock(body.at("unix_seconds").get<std::int64_t>());
            return ok({{"now", _context.now()}});
        }
        if (action == "faults" && request.method == "POST") {
            if (count == 3 && segments[2] == "clear") {
                _context.control.clear_faults();
                return ok();
            }
            auto rule = fault_rule_from_json(body);
            if (!rule) return error_response(400, "The fault rule is invalid.", "invalid_request");
            _context.control.add_fault(*rule);
            return ok();
        }
        if (action == "release" && request.method == "POST") {
            // Counted before the release, because the reply reports how many requests were
            // waiting.
            std::size_t held = _http.held_count();
            _http.release_held();
            return ok({{"released", held}});
        }
        if (action == "requests") {
            if (count == 3 && segments[2] == "clear" && request.method == "POST") {
                _context.control.clear_recorded();
                return ok();
            }
            engine::Json list = engine::Json::array();
            for (const auto &entry : _context.control.recorded())
                list.push_back({{"method", entry.method},
                                {"path", entry.path},
                                {"headers", entry.headers},
                                {"body", entry.body}});
            return ok({{"requests", list}});
        }
        if (action == "switches" && request.method == "POST") {
            // Starts from the current switches, so a field left out keeps its value:
            // {"vote_needs_sign_in": true} leaves the other three as they are.
            ControlSwitches switches = _context.control.switches();
            switches.vote_needs_sign_in =
                body.value("vote_needs_sign_in", switches.vote_needs_sign_in);
            switches.vote_conflict_reply =
                body.value("vote_conflict_reply", switches.vote_conflict_reply);
            switches.sign_in_misconfigured =
                body.value("sign_in_misconfigured", switches.sign_in_misconfigured);
            switches.sign_in_upstream_down =
                body.value("sign_in_upstream_down", switches.sign_in_upstream_down);
            _context.control.set_switches(switches);
            return ok();
        }
        // Outside the test configuration this condition fails and the request ends in the 404
        // below. The "verified" way also needs a configured code secret; without one it is refused
        // like an unknown mode.
        if (action == "sign-in" && request.method == "POST" &&
            _context.config.mode == ServerMode::Test) {
            const std::string mode = body.value("mode", std::string());
            if (mode == "fixture")
                _context.control.set_sign_in_override(SignInMode::Fixture);
            else if (mode == "device_profile")
                _context.control.set_sign_in_override(SignInMode::DeviceProfile);
            else if (mode == "verified" && !_context.config.code_secret.empty())
                _context.control.set_sign_in_override(SignInMode::Verified);
            else
                return error_response(400, "Unknown sign-in way.", "invalid_request");
            return ok();
        }
        if (action == "deletions" && count == 4 && segments[3] == "carry-out" &&
            request.method == "POST")
            return carry_out_deletion(segments[2]) ? ok() : not_found();
    } catch (const engine::Json::exception &) {
        return error_response(400, "The control request is invalid.", "invalid_request");
    }
    return not_found();
}

}  // namespace community_server
