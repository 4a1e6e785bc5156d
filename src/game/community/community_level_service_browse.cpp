// Browsing and moderation: the search page with the device's own knowledge merged in, direct
// downloads, the one vote after a finished server level, reports, hidden levels and blocked
// creators, and covers fetched once per address.
#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/net/url.h"
#include "engine/render/texture.h"
#include "game/community/community_level_service.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"

namespace velmora {
namespace {

using Level = VelmoraLevelDefinition;

// Reads a count from server JSON that may be an integer, a float or something else. Floats round
// to the nearest whole number with halves away from zero, so 2.5 gives 3. NaN, infinity, strings
// and null give the fallback, as llround has no defined result for a non-finite value.
std::int64_t whole_number(const engine::Json &value, std::int64_t fallback) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float() && std::isfinite(value.get<double>()))
        return std::llround(value.get<double>());
    return fallback;
}

// Accepts 1 to 96 ASCII letters, digits, underscores and hyphens. Both store methods test an id
// with it before it becomes part of a file name and a library key: "lvl_42" passes, "a/b" and
// "a.b" do not. The ranges are spelled out so that the result does not depend on the locale.
bool is_level_identifier(const std::string &id) {
    if (id.empty() || id.size() > 96) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Entries may name the level under either key; "id" wins when both are filled.
std::string entry_id(const engine::Json &entry_data) {
    std::string id = engine::json_text(entry_data, "id");
    return id.empty() ? engine::json_text(entry_data, "level_id") : id;
}

// The id is encoded so that its characters cannot alter the route; the tail is appended as it
// stands. Id "abc" with tail "/vote" gives "/levels/abc/vote".
std::string level_endpoint(const std::string &id, const std::string &tail = "") {
    return "/levels/" + engine::percent_encode(id) + tail;
}

const char *const LEVEL_REASONS[] = {"broken", "inappropriate", "copyright", "spam", "other"};
const char *const CREATOR_REASONS[] = {"inappropriate", "spam", "other"};

}  // namespace

// Both parts must hold before a server's vote count is written to an entry or a vote is offered. A
// local level kept under the same id therefore keeps its own count.
bool CommunityLevelService::_is_server_level_entry(const std::string &level_id,
                                                   const LibraryEntry &entry) {
    return entry.id == level_id && entry.is_server_copy();
}

// ---- search ------------------------------------------------------------------------------------

engine::Task<CommunityResult> CommunityLevelService::browse_levels(std::string search,
                                                                   std::int64_t page,
                                                                   std::int64_t page_size,
                                                                   std::string sort_by) {
    // Gives each failure the same keys as a good page, so a caller can read "levels" and
    // "has_more" without looking at ok first.
    auto empty_page = [](CommunityResult result) {
        result.offline = true;
        result.with("levels", engine::Json::array()).with("has_more", false);
        return result;
    };
    if (!_web.online_access_allowed()) co_return empty_page(_web.online_access_error());
    if (!api_configured())
        co_return empty_page(
            CommunityResult::failure("Connect to the community service to see player maps."));
    // An unknown sort word falls back to "votes" and does not fail the search.
    const std::string sort =
        sort_by == "votes" || sort_by == "newest" || sort_by == "title" ? sort_by : "votes";
    page = std::max<std::int64_t>(1, page);
    engine::Json query = engine::Json::object();
    query["search"] = search;
    query["page"] = page;
    // The size is forced into 1 to MAX_PAGE_SIZE: 0 becomes 1 and 500 becomes 60. The page number
    // above has just a lower bound, so -3 becomes 1.
    query["page_size"] = std::clamp<std::int64_t>(page_size, 1, MAX_PAGE_SIZE);
    query["sort"] = sort;
    // The coroutine may pause here. Its parameters are taken by value, so they outlive the
    // caller's arguments.
    CommunityResult reply = co_await _web.request_json("POST", "/levels/search", query);
    if (!reply.ok) {
        // The signal is raised for a request that failed, not for the two refusals above, where
        // nothing was sent.
        network_error.emit(reply.error.empty() ? "Unable to load community levels." : reply.error);
        CommunityResult failure =
            CommunityResult::failure(reply.error.empty() ? "Community unavailable." : reply.error);
        // A new failure is built for its fallback text, so the restricted flag has to be carried
        // over by hand.
        failure.restricted = reply.restricted;
        co_return empty_page(failure);
    }

    // A missing or malformed list ends as an empty page that still counts as success.
    const engine::Json listed = reply.data.value("levels", engine::Json::array());
    engine::Json levels = engine::Json::array();
    bool library_changed_counts = false;
    if (listed.is_array()) {
        for (const engine::Json &element : listed) {
            if (!element.is_object()) continue;
            engine::Json item = LibraryEntry::server_metadata(element);
            const std::string id = engine::json_text(item, "id");
            if (id.empty()) continue;
            // The block check takes a library entry, so a throwaway one is filled with the id and
            // the creator.
            LibraryEntry probe;
            probe.id = id;
            probe.creator_id = engine::json_text(item, "creator_id");
            // Blocked items are dropped after the server has cut the page, so a page can be
            // shorter than asked for. With 30 sent and 4 blocked, 26 remain, and "has_more" still
            // follows the server's answer.
            if (_entry_is_blocked(probe)) continue;
            item["id"] = id;
            // What the device knows replaces any value of the same name from the server. These two
            // lines also serve levels with no library entry.
            item["voted"] = _lists.has_voted(id);
            item["cached"] = _library.has_cached_level(id);
            if (LibraryEntry *stored = _library.edit(id)) {
                LibraryEntry &entry = *stored;
                if (_is_server_level_entry(id, entry) && item.contains("votes")) {
                    // A negative count, or one that is not a number, is taken as 0.
                    const std::int64_t votes = std::max<std::int64_t>(0, whole_number(item["votes"], 0));
                    // The flag is set for a real change only, so browsing the same page again does
                    // not rewrite the index.
                    if (votes != entry.votes) {
                        entry.votes = votes;
                        library_changed_counts = true;
                    }
                }
                item["best_time"] = entry.best_time;
                // The path is passed on only while the file exists; load_thumbnail looks at this
                // key first and then needs no network.
                if (!entry.thumbnail_path.empty() && engine::file_exists(entry.thumbnail_path))
                    item["thumbnail_path"] = entry.thumbnail_path;
            }
            levels.push_back(std::move(item));
        }
    }
    // One save covers the whole page, however many counts changed.
    if (library_changed_counts) _library.save_index();
    CommunityResult result = CommunityResult::success();
    // The page number the server reports is preferred; the requested one stands in when the reply
    // has none.
    result.with("levels", levels)
        .with("page", reply.data.value("page", engine::Json(page)))
        .with("has_more", reply.data.value("has_more", engine::Json(false)));
    co_return result;
}

// ---- downloads ---------------------------------------------------------------------------------

engine::Task<CommunityResult> CommunityLevelService::download_level(engine::Json entry_data) {
    const std::string id = entry_id(entry_data);
    if (id.empty()) co_return CommunityResult::failure("This level has no identifier.");
    // A stored copy is returned before the online checks, so a downloaded level opens without a
    // connection or permission. An empty value means there is no copy to use.
    engine::Json cached = _library.load_cached_level(id);
    if (!cached.empty()) {
        CommunityResult result = CommunityResult::success();
        result.with("level", cached).with("cached", true);
        co_return result;
    }
    if (!_web.online_access_allowed()) co_return _web.online_access_error();
    if (!api_configured()) co_return CommunityResult::failure("This level is not available offline.");
    // Noted before the request and compared after it. If the address changes while the reply is
    // under way, the level is not filed under the new server.
    const std::string base = api_base_url();
    CommunityResult reply = co_await _web.request_json("GET", level_endpoint(id));
    if (!reply.ok) co_return reply;
    co_return _store_download_payload(entry_data, reply.data, base);
}

CommunityResult CommunityLevelService::_store_download_payload(const engine::Json &entry_data,
                                                               const engine::Json &payload,
                                                               const std::string &expected_api) {
    // Checked again because the address and the online permission can both change while the
    // request is waiting. Nothing has been written at this point.
    if (api_base_url() != expected_api || !_web.online_access_allowed())
        return _web.online_access_error();
    const std::string id = entry_id(entry_data);
    // Stricter than the empty check in download_level, because here the id goes into a path.
    if (!is_level_identifier(id)) return CommunityResult::failure("This level has no identifier.");
    // The level may sit under "level" or be the payload itself. The metadata is read further down
    // from the whole payload, where it lies beside the level.
    const engine::Json level_value =
        payload.is_object() && payload.contains("level") ? payload["level"] : payload;
    if (!level_value.is_object()) return CommunityResult::failure("The downloaded level is invalid.");
    // The level is validated as received, before sanitising, and a level that fails leaves the
    // library unchanged.
    const ValidationResult validation = Level::validate(level_value, false);
    if (!validation.valid)
        return CommunityResult::failure(validation.errors.empty() ? engine::tr("The level is invalid.")
                                                                  : _join_errors(validation.errors));
    engine::Json level = Level::sanitize_for_storage(level_value);
    // The id that was asked for wins over the one in the document, so file name, entry and level
    // agree.
    level["level_id"] = id;

    const std::string path =
        _storage.path(std::string(DOWNLOADED_DIR) + "/" +
                      CommunityStorage::safe_file_component(id) + Level::FILE_EXTENSION);
    // The order matters: fields from the level first, server metadata over them, and the identity
    // fields last. The metadata therefore cannot change the id, origin or address set below.
    LibraryEntry entry =
        _library.entry_from_level(level, path, "", LibraryEntry::SOURCE_DOWNLOADED);
    entry = entry.with_server_metadata(payload);
    entry.id = id;
    entry.level_id = id;
    entry.origin = "server";
    entry.cached = true;
    // Computed after sanitising and after the id is set, so it describes the content that is
    // committed.
    entry.course_fingerprint = VelmoraLevelPackage::content_id(level);
    entry.api_url = api_base_url();
    // load_thumbnail may have saved the cover while browsing, before the level was downloaded. The
    // path stays empty when no file is there.
    const std::string cover = _library.thumbnail_path(id);
    entry.thumbnail_path = engine::file_exists(cover) ? cover : "";
    CommunityResult committed = _library.commit_level(level, entry, nullptr);
    if (!committed.ok) return committed;
    CommunityResult result = CommunityResult::success();
    // False tells the caller that the level has just been fetched and did not come from the store,
    // as in download_level.
    result.with("level", level).with("cached", false);
    return result;
}

CommunityResult CommunityLevelService::_store_prepared_download_payload(
    const engine::Json &entry_data, const engine::Json &artifact, const std::string &expected_api) {
    // Preparation takes time after the fetch, so address and permission are tested here as well.
    if (api_base_url() != expected_api || !_web.online_access_allowed())
        return _web.online_access_error();
    const std::string id = entry_id(entry_data);
    const engine::Json level_value = artifact.value("level", engine::Json::object());
    const std::string staged = engine::json_text(artifact, "staged_level_path");
    // The closing slash makes the prefix test match the folder itself and not a sibling such as
    // "DownloadStagingOld".
    const std::string staging_root = _storage.path("DownloadStaging") + "/";
    // Every condition must hold before anything is committed. rfind with position 0 is a "starts
    // with" test, and "/../" is refused because such a path could begin with the staging folder
    // and still lead out of it. An id that differs from the entry's is refused here, whereas
    // _store_download_payload overwrites it.
    if (artifact.value("ok", engine::Json(false)) != true || !level_value.is_object() ||
        engine::json_text(level_value, "level_id") != id || !is_level_identifier(id) ||
        staged.rfind(staging_root, 0) != 0 || staged.find("/../") != std::string::npos ||
        !engine::file_exists(staged))
        return CommunityResult::failure("The downloaded level is invalid.");

    const std::string path =
        _storage.path(std::string(DOWNLOADED_DIR) + "/" +
                      CommunityStorage::safe_file_component(id) + Level::FILE_EXTENSION);
    LibraryEntry entry =
        _library.entry_from_level(level_value, path, "", LibraryEntry::SOURCE_DOWNLOADED);
    entry = entry.with_server_metadata(artifact.value("metadata", engine::Json::object()));
    entry.id = id;
    entry.level_id = id;
    entry.origin = "server";
    entry.cached = true;
    // Taken from the artifact instead of being computed again from the level.
    entry.course_fingerprint = engine::json_text(artifact, "fingerprint");
    // Equal to the current address, as the first check established; nothing in between can
    // suspend.
    entry.api_url = expected_api;
    const std::string cover = _library.thumbnail_path(id);
    entry.thumbnail_path = engine::file_exists(cover) ? cover : "";
    // The staged path goes along with the commit, as the level already lies in that file.
    CommunityResult committed = _library.commit_level(level_value, entry, nullptr, staged);
    if (!committed.ok) return committed;
    CommunityResult result = CommunityResult::success();
    result.with("level", level_value).with("cached", false);
    return result;
}

// ---- votes -------------------------------------------------------------------------------------

engine::Json CommunityLevelService::completed_level_vote_state(const std::string &level_id) const {
    const LibraryEntry *stored = _library.find(level_id);
    // Three things make a vote possible: the active run offers it for this level at this address,
    // the library has an entry, and that entry is a server copy. The pointer is tested before it
    // is dereferenced.
    const bool eligible = _run.offers_vote(level_id, api_base_url()) && stored &&
                          _is_server_level_entry(level_id, *stored);
    // "pending" is true while vote_for_level is waiting for the server, so the page can show a
    // vote on its way.
    return {{"eligible", eligible},
            {"voted", _lists.has_voted(level_id)},
            {"votes", stored ? std::max<std::int64_t>(0, stored->votes) : 0},
            {"pending", _vote_requests.contains(level_id)}};
}

engine::Task<CommunityResult> CommunityLevelService::vote_for_level(std::string level_id) {
    // Uses the same test the page reads, so a call made without the button gets the same answer.
    if (completed_level_vote_state(level_id)["eligible"] != true)
        co_return CommunityResult::failure("This level cannot be voted on.");
    if (!_web.online_access_allowed()) co_return _web.online_access_error();
    if (!api_configured()) co_return CommunityResult::failure("Connect to the community service to vote.");
    // Looks the entry up on each call and keeps no pointer, because the library can change while
    // the coroutine waits. An entry that is gone counts as 0.
    auto votes_of = [this](const std::string &id) -> std::int64_t {
        const LibraryEntry *stored = _library.find(id);
        return stored ? std::max<std::int64_t>(0, stored->votes) : 0;
    };
    // A vote already recorded on the device is a success and sends nothing.
    if (_lists.has_voted(level_id)) {
        CommunityResult result = CommunityResult::success();
        result.already_voted = true;
        result.with("voted", true).with("already_voted", true).with("votes", votes_of(level_id));
        co_return result;
    }
    // A second tap while the first vote is on its way gets a failure marked pending, and no second
    // request goes out.
    if (_vote_requests.contains(level_id)) {
        CommunityResult busy = CommunityResult::failure("SAVING...");
        busy.pending = true;
        co_return busy;
    }
    // Inserted before the first co_await, so a call arriving during the wait finds it. Each return
    // below must erase the id first, or the level would stay pending for the rest of the run.
    _vote_requests.insert(level_id);
    // A vote never signs in; it only lends the token of a session that still fits.
    const std::string bearer = _web.lendable_token();
    engine::Json vote = engine::Json::object();
    vote["installation_id"] = installation_token();
    CommunityResult sent =
        co_await _web.send_json("POST", level_endpoint(level_id, "/vote"), vote, bearer);
    // The server's word that the vote exists can come as a flag on the result or in the body.
    // Either one is treated as a vote made, even if the request itself failed.
    const bool already = sent.already_voted ||
                         sent.data.value("already_voted", engine::Json(false)) == true;
    if (!sent.ok && !already) {
        // Nothing is recorded on a real failure, so the player can vote again.
        _vote_requests.erase(level_id);
        co_return sent;
    }
    engine::Json reply = sent.data;
    // A repeated vote may come back without a count, so the level is fetched to get one. If that
    // fails too, the reply stays as it is and the stored count is used below.
    if (already && !reply.contains("votes")) {
        CommunityResult refreshed = co_await _web.request_json("GET", level_endpoint(level_id));
        if (refreshed.ok) reply = refreshed.data;
    }
    // Recorded before the pending mark is lifted, with no wait between the two, so no call can
    // find the level neither voted nor pending.
    _lists.record_vote(level_id);
    _vote_requests.erase(level_id);
    // Looked up only now, because the entry may have been deleted during the requests. The vote
    // itself stays recorded either way.
    if (LibraryEntry *stored = _library.edit(level_id)) {
        // Used when the reply has no count. With 7 stored, a new vote gives 8 and a repeated one
        // stays at 7, since it was counted before; a reply that says 12 gives 12.
        const std::int64_t fallback = stored->votes + (already ? 0 : 1);
        stored->votes =
            std::max<std::int64_t>(0, whole_number(reply.value("votes", engine::Json()), fallback));
        stored->voted = true;
        _library.save_index();
    }
    library_changed.emit();
    CommunityResult result = CommunityResult::success();
    result.already_voted = already;
    result.with("voted", true).with("already_voted", already).with("votes", votes_of(level_id));
    co_return result;
}

// ---- reports -----------------------------------------------------------------------------------

engine::Task<CommunityResult> CommunityLevelService::report_level(std::string level_id,
                                                                  std::string reason) {
    // " Spam " becomes "spam" before it is compared with the list and sent.
    reason = engine::to_lower(engine::trim_text(reason));
    if (level_id.empty() ||
        std::none_of(std::begin(LEVEL_REASONS), std::end(LEVEL_REASONS),
                     [&](const char *known) { return reason == known; }))
        co_return CommunityResult::failure("Choose a valid report reason.");
    // Only a report the server has taken stops a repeat. One stored with "submitted" false can be
    // sent again by reporting the level once more.
    const engine::Json stored = _lists.report(level_id);
    if (stored.is_object() && stored.value("submitted", engine::Json(false)) == true) {
        CommunityResult result = CommunityResult::success();
        result.with("already_reported", true).with("reported", true);
        co_return result;
    }
    bool submitted = false;
    std::string warning;
    if (!_web.online_access_allowed()) {
        warning = _web.online_access_error().error;
    } else if (api_configured()) {
        engine::Json report = engine::Json::object();
        report["installation_id"] = installation_token();
        report["reason"] = reason;
        CommunityResult sent =
            co_await _web.request_json("POST", level_endpoint(level_id, "/report"), report);
        // HTTP 409 means a conflict with what the server already holds, so it counts as a report
        // that has arrived.
        submitted = sent.ok || sent.status.value_or(0) == 409;
        if (!submitted)
            warning = sent.error.empty() ? "The report could not be sent. Please try again later."
                                         : sent.error;
    } else {
        warning = "Connect the community server to submit reports online.";
    }
    // Stored on each path that gets this far, sent or not. The result is a success as well;
    // "reported" says whether the server has the report, and the warning says why not.
    _lists.record_report(level_id,
                         {{"reason", reason}, {"reported_at", _now_utc()}, {"submitted", submitted}});
    CommunityResult result = CommunityResult::success();
    result.warning = warning;
    result.with("reported", submitted);
    co_return result;
}

engine::Task<CommunityResult> CommunityLevelService::report_creator(std::string creator_id,
                                                                    std::string level_id,
                                                                    std::string reason) {
    // The reason must match exactly, as it is neither trimmed nor lowercased here. The level id is
    // required because the report names the level it is about.
    if (creator_id.empty() || level_id.empty() ||
        std::none_of(std::begin(CREATOR_REASONS), std::end(CREATOR_REASONS),
                     [&](const char *known) { return reason == known; }))
        co_return CommunityResult::failure("Choose a valid report reason.");
    engine::Json report = engine::Json::object();
    report["level_id"] = level_id;
    report["reason"] = reason;
    // The server's answer is returned unchanged, and the device keeps no record, unlike with
    // report_level.
    co_return co_await _web.request_json(
        "POST", "/creators/" + engine::percent_encode(creator_id) + "/report", report);
}

engine::Task<CommunityResult> CommunityLevelService::report_and_hide_level(std::string level_id,
                                                                           std::string reason) {
    CommunityResult result = co_await report_level(level_id, reason);
    // Hiding follows an unsent report too, as report_level also returns ok then; only a refused
    // reason leaves the level visible. "hidden" carries the result of hide_level.
    if (result.ok) result.with("hidden", hide_level(level_id));
    co_return result;
}

engine::Task<CommunityResult> CommunityLevelService::request_data_deletion() {
    // The request goes to the server; nothing stored on the device is erased here.
    engine::Json confirm = engine::Json::object();
    confirm["confirm"] = true;
    co_return co_await _web.request_json("POST", "/account/deletion-request", confirm);
}

// ---- hidden levels and blocked creators --------------------------------------------------------

bool CommunityLevelService::is_level_hidden(const std::string &level_id) const {
    return _lists.is_hidden(level_id);
}

bool CommunityLevelService::hide_level(const std::string &level_id, const engine::Json &entry) {
    if (level_id.empty()) return false;
    // An empty or non-object entry is replaced by the library's own record of the level. With
    // neither, the title becomes the id and the creator stays empty.
    engine::Json metadata = entry.is_object() && !entry.empty() ? entry : engine::Json::object();
    if (metadata.empty()) {
        if (const LibraryEntry *stored = _library.find(level_id)) metadata = stored->to_json();
    }
    // Metadata may name the creator under either key; "creator" is tried first.
    std::string creator = engine::json_text(metadata, "creator");
    if (creator.empty()) creator = engine::json_text(metadata, "creator_name");
    std::string title = engine::json_text(metadata, "title");
    // The title is stored with the mark so that the list of hidden levels can show it after the
    // library entry is gone. If the mark cannot be set, no signal is sent.
    if (!_lists.hide(level_id, {{"hidden_at", _now_utc()},
                                {"title", title.empty() ? level_id : title},
                                {"creator", creator}}))
        return false;
    library_changed.emit();
    return true;
}

bool CommunityLevelService::unhide_level(const std::string &level_id) {
    if (!_lists.unhide(level_id)) return false;
    library_changed.emit();
    return true;
}

std::string CommunityLevelService::_creator_name_of(const std::string &creator_id,
                                                    const engine::Json &entry) const {
    // Tries the given entry's two keys, then the first library entry of this creator with a name
    // that is not blank. An empty result means unknown, and both callers then show the id instead.
    std::string name = engine::trim_text(engine::json_text(entry, "creator"));
    if (name.empty()) name = engine::trim_text(engine::json_text(entry, "creator_name"));
    if (!name.empty()) return name;
    for (const auto &[id, stored] : _library.entries()) {
        // An entry without a creator id compares as an empty string, so it cannot match a real
        // creator.
        if (stored.creator_id.value_or("") != creator_id) continue;
        const std::string named = engine::trim_text(stored.creator);
        if (!named.empty()) return named;
    }
    return "";
}

bool CommunityLevelService::block_creator(const std::string &creator_id, const engine::Json &entry) {
    if (creator_id.empty()) return false;
    // The name is settled now and stored with the block, so it stays readable after the creator's
    // levels have left the library.
    const std::string name = _creator_name_of(creator_id, entry);
    if (!_lists.block(creator_id,
                      {{"blocked_at", _now_utc()}, {"creator", name.empty() ? creator_id : name}}))
        return false;
    library_changed.emit();
    return true;
}

bool CommunityLevelService::unblock_creator(const std::string &creator_id) {
    if (!_lists.unblock(creator_id)) return false;
    library_changed.emit();
    return true;
}

std::vector<engine::Json> CommunityLevelService::list_hidden_levels() const {
    std::vector<engine::Json> out;
    for (const auto &[id, value] : _lists.hidden().items()) {
        // A damaged record is still listed, as an empty object with its id, so the player can see
        // the level and unhide it.
        engine::Json record = value.is_object() ? value : engine::Json::object();
        record["id"] = id;
        std::string title = engine::json_text(record, "title");
        if (title.empty()) {
            if (const LibraryEntry *stored = _library.find(id)) title = stored->title;
        }
        // A title of nothing but blanks counts as missing, but a usable one keeps its spaces. Each
        // record must get a string here, because the sort below reads it as one.
        record["title"] = engine::trim_text(title).empty() ? id : title;
        out.push_back(std::move(record));
    }
    // Natural order ignores case and puts "Map 2" before "Map 10". The stable sort leaves records
    // with equal titles in list order.
    std::stable_sort(out.begin(), out.end(), [](const engine::Json &a, const engine::Json &b) {
        return engine::natural_compare_nocase(a["title"].get<std::string>(),
                                              b["title"].get<std::string>()) < 0;
    });
    return out;
}

std::vector<engine::Json> CommunityLevelService::list_blocked_creators() const {
    std::vector<engine::Json> out;
    for (const auto &[id, value] : _lists.blocked().items()) {
        engine::Json record = value.is_object() ? value : engine::Json::object();
        record["id"] = id;
        // The record's own name, else a named library entry of the creator, as when blocking.
        const std::string name =
            _creator_name_of(id, {{"creator", engine::json_text(record, "creator")}});
        // Always set to a string, which the comparison below depends on.
        record["creator"] = name.empty() ? id : name;
        out.push_back(std::move(record));
    }
    std::stable_sort(out.begin(), out.end(), [](const engine::Json &a, const engine::Json &b) {
        return engine::natural_compare_nocase(a["creator"].get<std::string>(),
                                              b["creator"].get<std::string>()) < 0;
    });
    return out;
}

// ---- covers ------------------------------------------------------------------------------------

engine::Task<std::shared_ptr<engine::Texture>> CommunityLevelService::load_thumbnail(
    engine::Json entry_data) {
    // Sources are tried from cheapest to dearest: the entry's own file, the saved cover, then the
    // network. The first two also work offline.
    const std::string own = engine::json_text(entry_data, "thumbnail_path");
    if (!own.empty() && engine::file_exists(own)) co_return _library.texture_from_file(own);
    const std::string id = entry_id(entry_data);
    const std::string cover_path = id.empty() ? "" : _library.thumbnail_path(id);
    if (!cover_path.empty() && engine::file_exists(cover_path))
        co_return _library.texture_from_file(cover_path);
    const std::string url = engine::json_text(entry_data, "thumbnail_url");
    // Without an address, an id or permission to go online there is simply no cover: the caller
    // gets a null texture and no error.
    if (url.empty() || cover_path.empty() || !api_configured() || !_web.online_access_allowed())
        co_return nullptr;

    // Joins the resolved address and the target file, so two loads are shared only if both agree.
    const std::string key = _web.asset_request_url(url) + "\n" + cover_path;
    // A second request for the same cover waits frame by frame for the first and shares its
    // texture. It holds its own shared pointer, because finish removes the map entry before the
    // waiter wakes.
    if (auto running = _thumbnail_loads.find(key); running != _thumbnail_loads.end()) {
        std::shared_ptr<ThumbnailLoad> load = running->second;
        while (!load->done) co_await tree()->next_frame();
        // Null when the first load failed; the waiter does not try again itself.
        co_return load->texture;
    }
    auto load = std::make_shared<ThumbnailLoad>();
    // Registered before the request is awaited, or a second caller in the meantime would fetch the
    // same cover again.
    _thumbnail_loads[key] = load;
    // Each return from here on must go through finish. One that did not would leave the waiters
    // looping and the key in the map. The texture is set before done, and erasing the key lets a
    // later call retry a failed load.
    auto finish = [&](std::shared_ptr<engine::Texture> texture) {
        load->texture = std::move(texture);
        load->done = true;
        _thumbnail_loads.erase(key);
        return load->texture;
    };
    CommunityResult fetched = co_await _web.request_bytes(url);
    if (!fetched.ok) co_return finish(nullptr);
    // A cover is a JPEG, PNG or WebP picture; the decoder's other formats are for packaged art.
    const engine::Image::Format format = engine::Image::detect_format(fetched.body);
    if (format != engine::Image::Format::Jpeg && format != engine::Image::Format::Png &&
        format != engine::Image::Format::WebP)
        co_return finish(nullptr);
    // The size limits go to the decoder itself; an image it rejects or returns empty ends as no
    // cover.
    std::optional<engine::Image> image =
        engine::Image::decode(fetched.body, engine::ImageLimits{4096, 4096});
    if (!image || image->empty()) co_return finish(nullptr);
    // Saved as JPEG whatever format arrived, so the next call finds the file at cover_path and
    // needs no request. If encoding gives nothing, no file is written.
    const std::string jpeg = image->encode_jpeg(0.88);
    if (!jpeg.empty())
        _storage.write_bytes_atomic(cover_path, jpeg);  // a failed save is not reported
    // Made from the decoded image and not from the saved file, so the cover appears even when the
    // save failed.
    co_return finish(engine::Texture::from_image(*image));
}

}  // namespace velmora
