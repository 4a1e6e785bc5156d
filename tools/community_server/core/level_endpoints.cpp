/*
 * Answers the requests about published levels, from searching and downloading to votes, reports
 * and world times. A handler that takes a body or caller checks those first, then the rate limit
 * where it has one, and only then opens a store transaction. Inside it the level's row is read
 * afresh, so an unknown or removed level is refused by the same transaction that would write.
 * Votes change the count in the level row and then have the catalog rebuild the stored reply,
 * which download serves byte for byte. World times are tied to the row's revision, so posting and
 * listing both compare against the current one.
 */
#include "core/level_endpoints.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/level_rules.h"
#include "engine/io/unicode.h"

namespace community_server {

namespace {

constexpr std::array<std::string_view, 5> LEVEL_REASONS = {"broken", "inappropriate", "copyright",
                                                           "spam", "other"};
constexpr std::array<std::string_view, 3> CREATOR_REASONS = {"inappropriate", "spam", "other"};
// One day: 24 * 60 * 60 * 1000. post_time accepts this value itself and refuses one millisecond
// more.
constexpr std::int64_t MAX_MILLISECONDS = 86400000;

bool one_of(const auto &list, const std::string &value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The pointer leads into `object`, so it is valid only while the parsed body lives and stays
// unchanged. A missing key, a null and a value of another type all give nullptr, which lets
// callers refuse them with one test.
const std::string *text_member(const engine::Json &object, const char *key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string *>() : nullptr;
}

// N of "bytes=N-", the only range form the download transport sends.
std::optional<std::uint64_t> open_range_start(const std::string &header) {
    static constexpr std::string_view prefix = "bytes=";
    // The shortest accepted header is "bytes=0-": six characters of prefix, one digit and the
    // dash. "bytes=-" is too short, and "bytes=0-99" does not end in a dash; both give nullopt,
    // which download answers with the whole body.
    if (!header.starts_with(prefix) || header.size() < prefix.size() + 2 || header.back() != '-')
        return std::nullopt;
    // Leaves out the prefix and the closing dash: "bytes=400-" has 10 characters, so 10 - 6 - 1 =
    // 3 digits remain.
    std::string_view digits(header.data() + prefix.size(), header.size() - prefix.size() - 1);
    std::uint64_t start = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), start);
    // The end check refuses text that only begins with a number, such as "5-,7" in "bytes=5-,7-".
    // A number too large for 64 bits sets `error`, so it also counts as no range instead of
    // wrapping to a small offset.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return start;
}

HttpResponse rate_limited(const char *what) {
    return error_response(429, what, "rate_limited");
}

}  // namespace

// Callers pass row.has_value() after finding no active row: a row that exists but is inactive
// gives 410, and no row at all gives 404.
HttpResponse level_gone(bool removed) {
    return error_response(removed ? 410 : 404, LEVEL_UNAVAILABLE,
                          removed ? "level_removed" : "level_not_found");
}

// Filters, sorts and pages the active levels. A value of the wrong type is refused with 400, while
// a page number out of range is moved to the nearest limit.
HttpResponse LevelEndpoints::search(const HttpRequest &request) {
    BodyResult body = read_json_object(request);
    if (body.error) return *body.error;
    const engine::Json &query = body.value;
    std::string text;
    if (auto it = query.find("search"); it != query.end() && !it->is_null()) {
        if (!it->is_string())
            return error_response(400, "The search request is invalid.", "invalid_request");
        // Lower case on this side because the query compares with title_lower and creator_lower; a
        // search with capitals would otherwise miss.
        text = engine::to_lower(engine::trim_text(it->get<std::string>()));
    }
    // A missing or null member takes the fallback. An empty result therefore means the member was
    // sent but is not a whole number, and that is what the check below refuses.
    auto number = [&](const char *key, std::int64_t fallback) -> std::optional<std::int64_t> {
        auto it = query.find(key);
        if (it == query.end() || it->is_null()) return fallback;
        return whole_number(*it);
    };
    // Page 0 becomes 1 and a page size of 500 becomes 60 below. The upper limits also keep the
    // offset small: at most 999999 * 60, far inside 64 bits.
    auto page = number("page", 1);
    auto page_size = number("page_size", 30);
    if (!page || !page_size)
        return error_response(400, "The search request is invalid.", "invalid_request");
    *page = std::clamp<std::int64_t>(*page, 1, 1000000);
    *page_size = std::clamp<std::int64_t>(*page_size, 1, 60);
    // Another sort key, or none, is answered as "votes".
    const std::string *sort_key = text_member(query, "sort");
    // Only compared with the known keys. The request's text does not enter the SQL; the ORDER BY
    // clause is taken from the fixed strings below.
    const std::string sort = sort_key ? *sort_key : "votes";
    // Every order ends with the id, so pages neither repeat nor skip while nothing changes.
    const char *order = "votes DESC, created_at DESC, id ASC";
    if (sort == "newest")
        order = "created_at DESC, id ASC";
    else if (sort == "title")
        order = "title_lower ASC, id ASC";
    // The search text is bound three times: for the test that lets an empty search through, for
    // the title and for the creator. instr looks for it literally, so % and _ are ordinary
    // characters here, unlike in LIKE.
    std::string sql =
        std::string(
            "SELECT id, owner, title, creator, creator_id, lives, votes, revision, '', "
            "'', '', created_at, updated_at, status FROM levels WHERE status = 'active' "
            "AND (? = '' OR instr(title_lower, ?) > 0 OR instr(creator_lower, ?) > 0) "
            "ORDER BY ") +
        order + " LIMIT ? OFFSET ?";
    engine::Json levels = engine::Json::array();
    bool has_more = false;
    // The rows are turned into JSON inside the transaction, so the statement is finished with
    // before the reply is built.
    bool ok = _context.store.transaction([&](Database &db) {
        // One row more than the page is asked for, to learn whether another page follows without a
        // separate count. Page 3 with size 30 asks for 31 rows from offset 60.
        Statement rows =
            db.query(sql.c_str(), text, text, text, *page_size + 1, (*page - 1) * *page_size);
        while (rows.step()) {
            // Reached only with the extra row: the page is already full, so the row sets has_more
            // and is not sent.
            if (static_cast<std::int64_t>(levels.size()) == *page_size) {
                has_more = true;
                break;
            }
            // Only the fields filled here are available to metadata(). The numbers are positions
            // in the SELECT list, so a column added or moved there must be followed here;
            // created_at is 11, not 8.
            LevelRow row;
            row.id = rows.text(0);
            row.title = rows.text(2);
            row.creator = rows.text(3);
            row.creator_id = rows.text(4);
            row.lives = rows.integer(5);
            row.votes = rows.integer(6);
            row.revision = rows.text(7);
            row.created_at = rows.text(11);
            row.updated_at = rows.text(12);
            levels.push_back(_catalog.metadata(row));
        }
        return true;
    });
    if (!ok) return error_response(500, SERVER_FAILURE, "server_error");
    return json_response(200, {{"levels", levels}, {"page", *page}, {"has_more", has_more}});
}

// Serves the stored reply bytes whole (200), from an offset to the end (206), or refuses the
// offset (416). With no fault rule both fault kinds are None and the answer follows the row alone.
HttpResponse LevelEndpoints::download(const HttpRequest &request, const std::string &id,
                                      const FaultRule *fault) {
    std::optional<LevelRow> row;
    bool ok = _context.store.transaction([&](Database &db) {
        row = _catalog.find(db, id);
        return true;
    });
    if (!ok) return error_response(500, SERVER_FAILURE, "server_error");
    // An unknown id leaves `row` empty and a removed level leaves it inactive, so has_value()
    // chooses between 404 and 410.
    if (!row || !row->active) return level_gone(row.has_value());

    const EtagFault etag_fault = fault ? fault->etag : EtagFault::None;
    const RangeFault range_fault = fault ? fault->range : RangeFault::None;
    std::string etag = row->etag;
    // The tag is replaced before If-Range is compared, so a tag from an earlier reply no longer
    // matches and a resumed download starts over with the whole body.
    if (etag_fault == EtagFault::NewPerRequest) etag = "\"" + _context.random_hex(16) + "\"";
    const std::string &body = row->reply;
    const std::uint64_t total = body.size();

    HttpResponse response;
    response.set_header("Content-Type", "application/json");
    response.set_header("Accept-Ranges", "bytes");
    // Only the header becomes weak; `etag` keeps its plain form. A client that sends the W/ form
    // back in If-Range therefore does not match and gets the whole body, as HTTP asks for weak
    // tags.
    if (etag_fault == EtagFault::Weak)
        response.set_header("ETag", "W/" + etag);
    else if (etag_fault != EtagFault::Missing)
        response.set_header("ETag", etag);

    std::optional<std::uint64_t> start = open_range_start(request.header("range"));
    // Compared as exact text with the quoted tag. An If-Range that holds a date does not match
    // either, so it leads to the full reply.
    const std::string if_range = request.header("if-range");
    // A tag that no longer matches means the level changed: the whole new body, never a slice.
    const bool partial =
        start && (if_range.empty() || if_range == etag) && range_fault != RangeFault::Ignore;
    if (!partial) {
        response.status = 200;
        response.body = body;
        return response;
    }
    if (*start >= total || range_fault == RangeFault::Always416) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(total));
        return response;
    }
    std::uint64_t first = *start;
    std::uint64_t stated_total = total;
    // The body is cut at the moved start as well, so the reply agrees with itself but not with the
    // request. The cap keeps the start inside the body: for the last byte of 1000, 999 stays 999.
    if (range_fault == RangeFault::OtherStart)
        first = std::min<std::uint64_t>(first + 1, total - 1);
    if (range_fault == RangeFault::OtherTotal) stated_total = total + 1;
    // The If-Range test has already passed here, so the client receives a slice under a tag other
    // than the one it asked for.
    if (range_fault == RangeFault::OtherTag)
        response.set_header("ETag", "\"" + std::string(32, '0') + "\"");
    response.status = 206;
    // Content-Range names the last byte, not the end: from 400 of 1000 the body is 600 bytes and
    // the header reads "bytes 400-999/1000".
    response.body = body.substr(first);
    response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                             std::to_string(total - 1) + "/" +
                                             std::to_string(stated_total));
    return response;
}

// Copies the image out of the database and answers after the transaction. A missing or removed
// level is reported ahead of a missing cover.
HttpResponse LevelEndpoints::cover(const std::string &id) {
    std::optional<std::string> bytes, kind;
    bool removed = false, found = false;
    bool ok = _context.store.transaction([&](Database &db) {
        Statement row = db.query("SELECT cover, cover_type, status FROM levels WHERE id = ?", id);
        if (row.step()) {
            found = true;
            removed = row.text(2) != "active";
            // Both columns are needed, since the type becomes the Content-Type header. If either
            // is null both optionals stay empty, so `kind` holds a value whenever `bytes` does.
            if (!row.is_null(0) && !row.is_null(1)) {
                bytes = row.text(0);
                kind = row.text(1);
            }
        }
        return true;
    });
    if (!ok) return error_response(500, SERVER_FAILURE, "server_error");
    if (!found || removed) return level_gone(removed);
    if (!bytes || bytes->empty())
        return error_response(404, "This level has no cover.", "cover_not_found");
    HttpResponse response;
    response.body = std::move(*bytes);
    response.set_header("Content-Type", *kind);
    // Tells browsers to keep to the stated type instead of guessing one from the bytes.
    response.set_header("X-Content-Type-Options", "nosniff");
    return response;
}

// Counts one vote per installation and level. A signed-in caller's key is stored beside the vote,
// but the installation is required either way.
HttpResponse LevelEndpoints::vote(const HttpRequest &request, const std::string &id) {
    BodyResult body = read_json_object(request);
    if (body.error) return *body.error;
    const std::string *installation = text_member(body.value, "installation_id");
    if (!installation || !is_lower_hex(*installation, 64))
        return error_response(400, "The vote request is invalid.", "invalid_request");
    // The client sends its token only when it holds one; an unusable token is no vote refusal.
    std::optional<Caller> caller = _auth.optional_session(request);
    // Taken once, so the sign-in rule and the form of the repeat reply come from the same set of
    // switches even if the control changes during the request.
    ControlSwitches switches = _context.control.switches();
    if (switches.vote_needs_sign_in && !caller)
        return error_response(401, "Connect Google Play Games to vote for this level.",
                              "session_required");
    const std::int64_t now = _context.now();
    // The installation is asked first, and when it is refused the address limit is not consulted.
    // Requests refused above for a bad body or a missing session reach neither limit.
    if (!_context.limits.allow("vote-installation:" + *installation,
                               _context.config.limits.votes_per_installation_hour, now) ||
        !_context.limits.allow("vote-address:" + request.client_address,
                               _context.config.limits.votes_per_address_hour, now))
        return rate_limited("Too many votes. Try again later.");

    return answer_in_transaction(_context.store, [&](Database &db,
                                                     std::optional<HttpResponse> &reply) {
        auto row = _catalog.find(db, id);
        if (!row || !row->active) {
            reply = level_gone(row.has_value());
            return true;
        }
        // The insert itself decides whether the vote is new: a row the table already holds is
        // ignored and the change count is not 1. No separate lookup is needed. Without a session
        // the player key is stored as null.
        bool first = db.exec(
                         "INSERT OR IGNORE INTO votes (level_id, installation, player_key, "
                         "voted_at) VALUES (?, ?, ?, ?)",
                         id, *installation,
                         caller ? std::optional(caller->player_key) : std::optional<std::string>(),
                         now) == 1;
        std::int64_t votes = row->votes;
        if (first) {
            // Adds to the row's own count instead of counting the vote rows, so a count given at
            // seeding or by set_votes is kept: 41 becomes 42 even if the table holds one vote.
            ++votes;
            db.exec("UPDATE levels SET votes = ? WHERE id = ?", votes, id);
            // Must follow the UPDATE. The stored reply contains the vote count, so without the
            // rebuild downloads would go on sending the old number under the old ETag.
            _catalog.refresh_reply(db, id);
            reply = json_response(200, {{"votes", votes}, {"already_voted", false}});
        } else if (switches.vote_conflict_reply) {
            reply = json_response(409, {{"error", "This level already has your vote."},
                                        {"error_code", "already_voted"},
                                        {"already_voted", true}});
        } else {
            // A repeated vote is a success by default, with the unchanged count, so a client that
            // lost the first answer can send the same vote again.
            reply = json_response(200, {{"votes", votes}, {"already_voted", true}});
        }
        return true;
    });
}

// Stores one report per reporter and level. The session is checked before the body is read, so a
// caller without one learns nothing about its body.
HttpResponse LevelEndpoints::report(const HttpRequest &request, const std::string &id) {
    auto who = _auth.authenticate(request, false);
    if (auto *refusal = std::get_if<HttpResponse>(&who)) return *refusal;
    const Caller &caller = std::get<Caller>(who);
    BodyResult body = read_json_object(request);
    if (body.error) return *body.error;
    const std::string *installation = text_member(body.value, "installation_id");
    const std::string *reason = text_member(body.value, "reason");
    if (!installation || !is_lower_hex(*installation, 64) || !reason ||
        !one_of(LEVEL_REASONS, *reason))
        return error_response(400, "Choose a valid report reason.", "invalid_request");
    // Everyone shares the fixture player, so there the installation tells reporters apart.
    const std::string reporter =
        caller.fixture ? "installation:" + *installation : "player:" + caller.player_key;
    // report_creator builds the same kind of key, so a signed-in player's level and creator
    // reports draw on one hourly allowance.
    if (!_context.limits.allow("report:" + reporter,
                               _context.config.limits.reports_per_reporter_hour, _context.now()))
        return rate_limited("Too many reports. Try again later.");
    return answer_in_transaction(_context.store, [&](Database &db,
                                                     std::optional<HttpResponse> &reply) {
        auto row = _catalog.find(db, id);
        if (!row || !row->active) {
            reply = level_gone(row.has_value());
            return true;
        }
        // True only when a row was added; an ignored duplicate becomes the 409 below. The fixture
        // player is stored as a null player key, since that key would not tell who reported.
        bool stored =
            db.exec(
                "INSERT OR IGNORE INTO level_reports (level_id, reporter, "
                "installation, player_key, reason, reported_at) VALUES (?, ?, ?, ?, "
                "?, ?)",
                id, reporter, *installation,
                caller.fixture ? std::optional<std::string>() : std::optional(caller.player_key),
                *reason, _context.now()) == 1;
        reply = stored
                    ? json_response(200, {{"reported", true}})
                    : error_response(409, "This level was already reported.", "already_reported");
        return true;
    });
}

// Reports a creator through one of their levels. The body must name an active level whose creator
// is the one in the path.
HttpResponse LevelEndpoints::report_creator(const HttpRequest &request,
                                            const std::string &creator_id) {
    auto who = _auth.authenticate(request, false);
    if (auto *refusal = std::get_if<HttpResponse>(&who)) return *refusal;
    const Caller &caller = std::get<Caller>(who);
    constexpr const char *invalid = "Choose a valid creator report and level.";
    constexpr const char *not_found = "Creator or level not found.";
    BodyResult body = read_json_object(request);
    if (body.error) return *body.error;
    const std::string *level_id = text_member(body.value, "level_id");
    const std::string *reason = text_member(body.value, "reason");
    if (!level_id || !is_safe_id(*level_id) || !reason || !one_of(CREATOR_REASONS, *reason))
        return error_response(400, invalid, "invalid_request");
    // A malformed creator id gets the same 404 as an unknown one, while faults in the body get
    // 400.
    if (!is_lower_hex(creator_id, 32)) return error_response(404, not_found, "not_found");
    const std::string reporter = "player:" + caller.player_key;
    if (!_context.limits.allow("report:" + reporter,
                               _context.config.limits.reports_per_reporter_hour, _context.now()))
        return rate_limited("Too many reports. Try again later.");
    return answer_in_transaction(_context.store, [&](Database &db,
                                                     std::optional<HttpResponse> &reply) {
        // The tests ask whether a row came back, not what number it holds. A creator counts as
        // known through a level in whatever state, or through a player row without levels.
        bool creator_known =
            db.single_integer("SELECT 1 FROM levels WHERE creator_id = ? LIMIT 1", creator_id) ||
            db.single_integer("SELECT 1 FROM players WHERE creator_id = ?", creator_id);
        auto row = _catalog.find(db, *level_id);
        if (!creator_known || !row || !row->active) {
            reply = error_response(404, not_found, "not_found");
            return true;
        }
        if (row->creator_id != creator_id) {
            reply = error_response(400, invalid, "invalid_request");
            return true;
        }
        // The change count is not looked at, so a repeated creator report is answered like the
        // first, unlike a repeated level report.
        db.exec(
            "INSERT OR IGNORE INTO creator_reports (creator_id, level_id, reporter, reason, "
            "reported_at) VALUES (?, ?, ?, ?, ?)",
            creator_id, *level_id, reporter, *reason, _context.now());
        reply = json_response(200, {{"reported", true}});
        return true;
    });
}

// Lists the ten best times for the level's current revision; times driven on an earlier revision
// are left out.
HttpResponse LevelEndpoints::top_times(const std::string &id) {
    return answer_in_transaction(_context.store, [&](Database &db,
                                                     std::optional<HttpResponse> &reply) {
        auto row = _catalog.find(db, id);
        if (!row || !row->active) {
            reply = level_gone(row.has_value());
            return true;
        }
        engine::Json rows = engine::Json::array();
        // Equal times go to the earlier submission, and submitted_seq settles those from the same
        // moment. post_time counts with this same order, so the two must change together.
        Statement best = db.query(
            "SELECT player_name, milliseconds FROM world_times WHERE level_id = ? AND revision = ? "
            "ORDER BY milliseconds ASC, submitted_at ASC, submitted_seq ASC LIMIT 10",
            id, row->revision);
        // The rank is worked out before the row is appended, so the first row gets 0 + 1 = 1.
        // Equal times still receive different ranks.
        while (best.step())
            rows.push_back({{"rank", static_cast<std::int64_t>(rows.size()) + 1},
                            {"player_name", best.text(0)},
                            {"milliseconds", best.integer(1)}});
        reply = json_response(
            200, {{"level_id", id}, {"course_revision", row->revision}, {"rows", rows}});
        return true;
    });
}

// Keeps a player's best time for the current revision and tells whether this submission earned a
// place among the first ten.
HttpResponse LevelEndpoints::post_time(const HttpRequest &request, const std::string &id) {
    auto who = _auth.authenticate(request, false);
    if (auto *refusal = std::get_if<HttpResponse>(&who)) return *refusal;
    const Caller &caller = std::get<Caller>(who);
    BodyResult body = read_json_object(request);
    if (body.error) return *body.error;
    std::optional<std::int64_t> milliseconds;
    if (auto it = body.value.find("milliseconds"); it != body.value.end())
        milliseconds = whole_number(*it);
    if (!milliseconds || *milliseconds < 1 || *milliseconds > MAX_MILLISECONDS)
        return error_response(400, "The world time is invalid.", "invalid_time");
    const std::string *revision = text_member(body.value, "course_revision");
    return answer_in_transaction(_context.store, [&](Database &db,
                                                     std::optional<HttpResponse> &reply) {
        auto row = _catalog.find(db, id);
        if (!row || !row->active) {
            reply = level_gone(row.has_value());
            return true;
        }
        // A missing revision is treated like an outdated one, so a time is stored only when the
        // client names the course it was driven on.
        if (!revision || *revision != row->revision) {
            reply = error_response(409, "The published course revision has changed.",
                                   "revision_mismatch");
            return true;
        }
        const std::string name = caller.display_name.empty() ? "Player" : caller.display_name;
        // Looks only at the current revision. A time held for an earlier revision does not count,
        // so the first time on a new revision is a best even when it is slower.
        std::optional<std::int64_t> held = db.single_integer(
            "SELECT milliseconds FROM world_times WHERE level_id = ? AND player_key = ? AND "
            "revision = ?",
            id, caller.player_key, row->revision);
        // An equal time is no improvement: the old row stays and keeps its earlier place among
        // ties.
        bool best = !held || *milliseconds < *held;
        if (best) {
            // One more than the highest number in the whole table, or 1 when the table is empty.
            // It gives an order to times submitted at the same moment.
            std::int64_t seq =
                db.single_integer("SELECT COALESCE(MAX(submitted_seq), 0) + 1 FROM world_times")
                    .value_or(1);
            // A player has one row per level, whatever the revision, so a new best replaces the
            // old row, including one from an earlier revision. The name is stored with it and
            // changes only with the next best.
            db.exec(
                "INSERT INTO world_times (level_id, player_key, player_name, milliseconds, "
                "revision, submitted_at, submitted_seq) VALUES (?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (level_id, player_key) DO UPDATE SET player_name = "
                "excluded.player_name, milliseconds = excluded.milliseconds, revision = "
                "excluded.revision, submitted_at = excluded.submitted_at, submitted_seq = "
                "excluded.submitted_seq",
                id, caller.player_key, name, *milliseconds, row->revision, _context.now(), seq);
        }
        // Stays false for a time that did not beat the held one, even when the held one is on the
        // board.
        bool qualified = false;
        if (best) {
            // Runs after the write, so `me` is the row just stored. It counts the rows that sort
            // before it in top_times: 9 ahead means rank 10 and qualifies, 10 ahead does not. The
            // fallback of 10 also means not qualified.
            std::int64_t ahead =
                db.single_integer(
                      "SELECT COUNT(*) FROM world_times w, world_times me WHERE me.level_id = ? "
                      "AND "
                      "me.player_key = ? AND w.level_id = me.level_id AND w.revision = me.revision "
                      "AND (w.milliseconds < me.milliseconds OR (w.milliseconds = me.milliseconds "
                      "AND (w.submitted_at < me.submitted_at OR (w.submitted_at = me.submitted_at "
                      "AND w.submitted_seq < me.submitted_seq))))",
                      id, caller.player_key)
                    .value_or(10);
            qualified = ahead < 10;
        }
        reply = json_response(200, {{"qualified", qualified}});
        return true;
    });
}

}  // namespace community_server
