/*
 * Tells creators whether a title is free and takes in new levels. A publication carries an id
 * chosen by the client, and a resend of a stored id gets its saved receipt back instead of a
 * second level. Publishing runs from the cheap checks of the request to the level, its download
 * size and its cover, and then repeats the id and title checks in the transaction that stores the
 * level. Refusals that a resend cannot change carry a flag that says so, while passing troubles
 * such as the hourly limit go out without it.
 */
#include "core/publication_endpoints.h"

#include "core/level_rules.h"
#include "engine/core/log.h"
#include "engine/io/base64.h"

namespace community_server {

namespace {

// A refusal that every resend of the same request would meet again: the client unlocks the draft.
HttpResponse rejection(int status, const std::string &error, const std::string &code) {
    return json_response(status,
                         {{"error", error}, {"error_code", code}, {"publication_rejected", true}});
}

const std::string *text_member(const engine::Json &object, const char *key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string *>() : nullptr;
}

}  // namespace

// Reserves nothing: the title may be taken before the level is published, so publish checks it
// again inside its own transaction.
HttpResponse PublicationEndpoints::title_availability(const HttpRequest &request) {
    auto who = _auth.authenticate(request, false);
    if (auto *refusal = std::get_if<HttpResponse>(&who)) return *refusal;
    BodyResult body = read_json_object(request);
    if (body.error) return *body.error;
    // A missing title becomes a JSON null, which the title rule refuses with its message for a
    // level without a name.
    engine::Json title = body.value.contains("title") ? body.value["title"] : engine::Json();
    if (std::string error = publication_title_error(title); !error.empty())
        return error_response(422, error, "invalid_title");
    const std::string text = title.get<std::string>();
    bool taken = false;
    bool ok = _context.store.transaction([&](Database &db) {
        // Looked up by key, so titles that differ only in case or spacing count as the same name.
        taken = _catalog.title_taken(db, title_key(text));
        return true;
    });
    if (!ok) return error_response(500, SERVER_FAILURE, "server_error");
    return json_response(
        200, {{"title", text}, {"available", !taken}, {"display_title", display_title(text)}});
}

HttpResponse PublicationEndpoints::publish(const HttpRequest &request) {
    auto who = _auth.authenticate(request, false);
    if (auto *refusal = std::get_if<HttpResponse>(&who)) return *refusal;
    const Caller &caller = std::get<Caller>(who);
    // A body that cannot be parsed or is not an object gets a rejection, since the same bytes
    // would fail again.
    auto parsed = engine::parse_json(request.body, MAX_BODY_DEPTH);
    if (!parsed.ok || !parsed.value.is_object())
        return rejection(400, "The publication request is invalid.", "invalid_request");
    const engine::Json &body = parsed.value;
    const std::string *publication_id = text_member(body, "publication_id");
    // The id is needed before everything else, because it decides whether this is a resend.
    if (!publication_id || !is_safe_id(*publication_id))
        return rejection(400, "The publication request is invalid.", "invalid_request");

    // The same publication again: its first receipt, whatever else has changed since.
    std::optional<HttpResponse> earlier;
    bool ok = _context.store.transaction([&](Database &db) {
        Statement row =
            db.query("SELECT owner, receipt FROM levels WHERE publication_id = ?", *publication_id);
        if (!row.step()) return true;
        // The receipt is handed only to the player who owns the level; another player using the
        // same id gets a conflict and not the stored reply.
        if (row.text(0) != caller.player_key) {
            earlier = rejection(409, "This publication belongs to another player.",
                                "publication_conflict");
            return true;
        }
        HttpResponse receipt;
        receipt.status = 200;
        // The stored text is sent as it is, not built again, so later votes or a new revision do
        // not change it. The status is 200 here, while the first publication was answered with
        // 201.
        receipt.body = row.text(1);
        receipt.set_header("Content-Type", "application/json");
        earlier = std::move(receipt);
        return true;
    });
    if (!ok) return error_response(500, SERVER_FAILURE, "server_error");
    if (earlier) return *earlier;

    // Checked after the resend lookup, so a level already stored under earlier terms can still be
    // confirmed by its creator.
    const std::string *terms = text_member(body, "terms_version");
    if (!terms || *terms != TERMS_VERSION)
        return rejection(422, "Accept the current publication license before publishing.",
                         "terms_outdated");
    const std::string *provider = text_member(body, "creator_provider");
    const std::string *installation = text_member(body, "installation_id");
    if (!provider || *provider != "play_games" || !installation || !is_lower_hex(*installation, 64))
        return rejection(422, "The publication request is invalid.", "invalid_request");
    auto level = body.find("level");
    if (level == body.end())
        return rejection(422, "The level cannot be published.", "invalid_level");
    if (std::string reason = publishable_level_error(*level); !reason.empty()) {
        // The exact reason goes to the log and the client gets a general message. Only a bad title
        // is explained, because the player can mend it.
        engine::log_info("Publication refused: %s", reason);
        // Tests the title again on its own, since the reason may come from an earlier rule: a
        // level with an unknown schema and a two-letter title still gets the title message.
        if (level->is_object() && level->contains("title") &&
            !publication_title_error((*level)["title"]).empty())
            return rejection(422, publication_title_error((*level)["title"]), "invalid_level");
        return rejection(422, "The level cannot be published.", "invalid_level");
    }
    NewLevel input;
    input.level = *level;
    // Owner and creator id come from the session, so nothing in the body can publish under another
    // player.
    input.owner_key = caller.player_key;
    // A verified session names the creator; the shared fixture player keeps the level's own name.
    input.creator = caller.fixture ? clean_display_name((*level)["creator"].get<std::string>())
                                   : caller.display_name;
    input.creator_id = caller.creator_id;
    input.publication_id = *publication_id;
    // The size of the level's download belongs to the level's own check, ahead of the cover, the
    // title and the limit: a level that can never be served is refused for good at once, not
    // after a new name or a wait.
    if (!_catalog.reply_fits(input))
        return rejection(422, "The level cannot be published.", "invalid_level");

    const std::string *cover_text = text_member(body, "thumbnail_base64");
    std::optional<std::string> cover;
    // Limits the text before decoding, so an oversized cover is not decoded at all. The limit is
    // (2500000 + 2) / 3 * 4 = 3333336 characters.
    if (cover_text && cover_text->size() <= (MAX_COVER_BYTES + 2) / 3 * 4)
        cover = engine::base64_decode(*cover_text);
    std::optional<std::string> kind = cover ? cover_kind(*cover) : std::nullopt;
    // The decoded size needs its own test: 3333336 characters can hold 2500002 bytes, two more
    // than allowed. An absent, oversized or undecodable cover leaves `cover` empty and ends here
    // too, so a cover is required.
    if (!cover || cover->size() > MAX_COVER_BYTES || !kind)
        return rejection(
            422, "The level cover is not a valid image. Capture a new cover before publishing.",
            "invalid_cover");

    // `kind` was worked out before this move; afterwards `cover` no longer holds the bytes.
    input.cover = std::move(*cover);
    input.cover_type = *kind;

    return answer_in_transaction(_context.store, [&](Database &db,
                                                     std::optional<HttpResponse> &reply) {
        // A concurrent copy of this request may have won the race since the first look.
        Statement again =
            db.query("SELECT owner, receipt FROM levels WHERE publication_id = ?", *publication_id);
        if (again.step()) {
            if (again.text(0) != caller.player_key) {
                reply = rejection(409, "This publication belongs to another player.",
                                  "publication_conflict");
            } else {
                HttpResponse receipt;
                receipt.body = again.text(1);
                receipt.set_header("Content-Type", "application/json");
                reply = std::move(receipt);
            }
            return true;
        }
        // Comes after the resend check: a level that is already stored holds its own title, so the
        // other order would refuse its resend as taken.
        if (_catalog.title_taken(db, title_key((*level)["title"].get<std::string>()))) {
            reply = rejection(409, "This level name is already taken. Choose another name.",
                              "title_unavailable");
            return true;
        }
        // Counts the player's levels from the last 3600 seconds in whatever state, so removing one
        // does not free a place. With a limit of 5, the sixth within the hour is refused.
        std::int64_t recent =
            db.single_integer("SELECT COUNT(*) FROM levels WHERE owner = ? AND published_unix > ?",
                              caller.player_key, _context.now() - 3600)
                .value_or(0);
        if (recent >= _context.config.limits.publications_per_player_hour) {
            // Passing: the draft stays pending and the client confirms later.
            reply = error_response(429, "Too many publications. Try again later.", "rate_limited");
            return true;
        }
        // Makes sure the publisher has a player row, which report_creator also searches for known
        // creators. An existing row is left as it is.
        db.exec(
            "INSERT INTO players (player_key, display_name, creator_id) VALUES (?, ?, ?) "
            "ON CONFLICT (player_key) DO NOTHING",
            caller.player_key, caller.display_name, caller.creator_id);
        engine::Json receipt;
        // insert gives its own verdict on title and size, so both refusals are handled again here
        // with the same replies as above. `receipt` is filled only on Stored.
        switch (_catalog.insert(db, input, receipt)) {
            case InsertOutcome::Stored:
                reply = json_response(201, receipt);
                break;
            case InsertOutcome::TitleTaken:
                reply = rejection(409, "This level name is already taken. Choose another name.",
                                  "title_unavailable");
                break;
            case InsertOutcome::TooLarge:
                reply = rejection(422, "The level cannot be published.", "invalid_level");
                break;
        }
        return true;
    });
}

}  // namespace community_server
