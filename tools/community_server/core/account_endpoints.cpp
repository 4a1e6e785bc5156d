/*
 * Records a player's request for deletion and carries it out as a separate step. deletion_request
 * only stores a random reference beside the caller's player key; carry_out looks the reference up
 * and removes that player's rows in one transaction. The two are linked by the deletion_requests
 * table alone, so the reference is all the second step needs.
 */
#include "core/account_endpoints.h"

#include "core/level_catalog.h"

namespace community_server {

HttpResponse AccountEndpoints::deletion_request(const HttpRequest &request) {
    auto who = _auth.authenticate(request, true);
    if (auto *refusal = std::get_if<HttpResponse>(&who)) return *refusal;
    const Caller &caller = std::get<Caller>(who);
    BodyResult body = read_json_object(request);
    if (body.error) return *body.error;
    auto confirm = body.value.find("confirm");
    // Only the JSON value true passes: a missing key, the text "true" or the number 1 gets the
    // 400.
    if (confirm == body.value.end() || !confirm->is_boolean() || !confirm->get<bool>())
        return error_response(400, "Confirm that you want to request deletion.",
                              "confirmation_required");
    const std::string reference = _context.random_hex(16);
    bool ok = _context.store.transaction([&](Database &db) {
        db.exec(
            "INSERT INTO deletion_requests (reference, player_key, requested_at) VALUES (?, ?, ?)",
            reference, caller.player_key, _context.now());
        return true;
    });
    if (!ok) return error_response(500, SERVER_FAILURE, "server_error");
    return json_response(200, {{"reference", reference}});
}

bool AccountEndpoints::carry_out(const std::string &reference) {
    bool found = false;
    LevelCatalog catalog(_context);
    bool ok = _context.store.transaction([&](Database &db) {
        auto player = db.single_text("SELECT player_key FROM deletion_requests WHERE reference = ?",
                                     reference);
        if (!player) return true;
        found = true;
        const std::string reporter = "player:" + *player;
        // Votes given to other levels with the player's session lower their counts again.
        std::vector<std::string> voted;
        {
            // Listed before the votes are deleted, as afterwards nothing would tell which levels'
            // counts to lower.
            Statement rows = db.query("SELECT level_id FROM votes WHERE player_key = ?", *player);
            while (rows.step()) voted.push_back(rows.text(0));
        }
        db.exec("DELETE FROM votes WHERE player_key = ?", *player);
        for (const std::string &level : voted) {
            // Each removed vote takes one off, so 3 becomes 2, while a count at 0 stays there.
            // refresh_reply follows the new count within the same transaction.
            db.exec("UPDATE levels SET votes = MAX(0, votes - 1) WHERE id = ?", level);
            catalog.refresh_reply(db, level);
        }
        std::vector<std::string> owned;
        {
            Statement rows = db.query("SELECT id FROM levels WHERE owner = ?", *player);
            while (rows.step()) owned.push_back(rows.text(0));
        }
        for (const std::string &level : owned) {
            // What other players left on the owned levels goes too, found by level id, so the ids
            // have to be read while the levels rows still exist.
            db.exec("DELETE FROM votes WHERE level_id = ?", level);
            db.exec("DELETE FROM level_reports WHERE level_id = ?", level);
            db.exec("DELETE FROM creator_reports WHERE level_id = ?", level);
            db.exec("DELETE FROM world_times WHERE level_id = ?", level);
        }
        db.exec("DELETE FROM levels WHERE owner = ?", *player);
        db.exec("DELETE FROM level_reports WHERE player_key = ? OR reporter = ?", *player,
                reporter);
        db.exec("DELETE FROM creator_reports WHERE reporter = ?", reporter);
        db.exec("DELETE FROM world_times WHERE player_key = ?", *player);
        db.exec("DELETE FROM sessions WHERE player_key = ?", *player);
        db.exec("DELETE FROM players WHERE player_key = ?", *player);
        // The request row itself stays, marked done, so a second call with the same reference
        // still finds it.
        db.exec("UPDATE deletion_requests SET done = 1 WHERE reference = ?", reference);
        return true;
    });
    return ok && found;
}

}  // namespace community_server
