// Publishing: the title check and the crash-safe publication. The full request is stored as a
// pending record before it is first sent, the server's receipt is stored before the published
// copy, and a pending record locks its draft until the publication is confirmed or refused.
#include "engine/core/scene_tree.h"
#include "engine/io/base64.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/io/translation_server.h"
#include "engine/io/utc_date.h"
#include "game/community/community_level_service.h"
#include "game/community/creator_identity.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"

namespace velmora {
namespace {

using Level = VelmoraLevelDefinition;

// Publishing moves a draft through a record stored under its draft id. publish_level makes the
// checks, builds and stores that record, then hands over to retry_pending_publication, which also
// serves later checks. That method sends the request, or resumes from a stored receipt, then
// commits the published copy to the library and last replaces the record with a short published
// one. A failure along the way leaves the record pending, unless the server rejected the request.
// The title check stands apart and stores nothing.
constexpr const char *NOT_AVAILABLE_YET =
    "Online publishing is not available yet. Your draft remains saved on this device.";

// Empty text counts as blank too, because the search then finds no character at all.
bool is_blank(const std::string &text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The display name is required as well as the player id, because publish_level writes it into the
// level as its creator.
bool usable_publication_identity(const PlayGamesIdentity &identity) {
    return identity.ok && identity.provider == "play_games" && !is_blank(identity.player_id) &&
           !is_blank(identity.display_name);
}

// The pending flag tells the caller that the publication is unfinished and can be checked again,
// unlike a plain failure.
CommunityResult pending_failure(const std::string &message) {
    CommunityResult result = CommunityResult::failure(message);
    result.pending = true;
    return result;
}

}  // namespace

// Without a scene tree there is no clock, so the result is the date for Unix second 0, 1970-01-01.
std::string CommunityLevelService::_now_utc() const {
    return engine::utc_datetime_from_unix(tree() ? tree()->clock().unix_seconds() : 0);
}

// The player id comes from the stored record, not from the current sign-in, so the sender stays
// the player who began the publication. The error comes from the same identity check that guards a
// retry.
CommunityWebClient::PublicationSender CommunityLevelService::_publication_sender(
    const std::string &publication_id) const {
    const engine::Json stored = _publication_records.record(publication_id);
    return {.error = PublicationRecords::retry_identity_error(stored),
            .player_id = engine::json_text(stored.value("creator_identity", engine::Json::object()),
                                           "player_id")};
}

engine::Task<CommunityResult> CommunityLevelService::check_publication_title(std::string title) {
    // Failures carry available = false as well, so a caller reading only that value never takes a
    // failed check for a free title.
    auto unavailable = [](CommunityResult result) {
        result.with("available", false);
        return result;
    };
    const std::string rule_error = Level::publication_title_error(title);
    if (!rule_error.empty()) co_return unavailable(CommunityResult::failure(rule_error));
    if (!_web.online_access_allowed()) co_return unavailable(_web.online_access_error());
    if (!api_configured()) co_return unavailable(CommunityResult::failure(NOT_AVAILABLE_YET));
    const PlayGamesIdentity identity = CreatorIdentity::publication_identity();
    if (!usable_publication_identity(identity))
        co_return unavailable(CommunityResult::failure(
            identity.error.empty()
                ? "Connect Google Play Games before publishing, voting or reporting online."
                : identity.error));

    // The address and the sign-in epoch are noted before the wait, because either may change while
    // the request is under way.
    const std::string base = api_base_url();
    const std::uint64_t epoch = _web.auth_epoch();
    engine::Json query = engine::Json::object();
    query["title"] = title;
    CommunityResult result =
        co_await _web.request_json("POST", "/levels/title-availability", query, identity.player_id);
    const PlayGamesIdentity after = CreatorIdentity::publication_identity();
    // The answer counts only for the account and service that asked. If player A asks and player B
    // is signed in when the reply arrives, the ids differ and the reply is dropped. This test
    // comes before sent errors are looked at, so a changed account is reported as such even if the
    // request also failed.
    if (!_web.online_access_allowed() || api_base_url() != base || _web.auth_epoch() != epoch ||
        !usable_publication_identity(after) || after.player_id != identity.player_id)
        co_return unavailable(
            CommunityResult::failure("Your account or privacy settings changed. Please try again."));
    if (!result.ok) co_return result.with("available", false);

    const engine::Json &reply = result.data;
    const auto available = reply.find("available");
    const std::string display_title = engine::json_text(reply, "display_title");
    // The reply must repeat the exact title asked about, hold a real boolean, and give a display
    // title that passes the same title rules as the player's own.
    if (engine::json_text(reply, "title") != title || available == reply.end() ||
        !available->is_boolean() || !reply.contains("display_title") ||
        !reply["display_title"].is_string() ||
        !Level::publication_title_error(display_title).empty())
        co_return unavailable(CommunityResult::failure("The community server returned invalid data."));
    // From here a taken title is a successful check with available = false, which differs from the
    // failures above.
    CommunityResult answer = CommunityResult::success();
    answer.with("available", available->get<bool>())
        .with("title", title)
        .with("display_title", display_title);
    co_return answer;
}

// The checks run before anything is stored or sent, so a refusal up to the record being stored
// leaves the draft as it was. Published and pending drafts are turned away first, since each needs
// its own message.
engine::Task<CommunityResult> CommunityLevelService::publish_level(engine::Json level_data,
                                                                   std::string thumbnail_path,
                                                                   bool terms_accepted) {
    if (!_web.online_access_allowed()) co_return _web.online_access_error();
    const std::string draft_id = engine::json_text(level_data, "level_id");
    if (is_level_published(draft_id))
        co_return CommunityResult::failure(
            "This level is already published and cannot be changed or published again.");
    if (is_publication_pending(draft_id))
        co_return pending_failure(
            "Publication is awaiting confirmation. Use Check Publication in My Creations.");
    const LibraryEntry *entry = _library.find(draft_id);
    if (draft_id.empty() || !entry || entry->source != LibraryEntry::SOURCE_DRAFT)
        co_return CommunityResult::failure("Save your draft before publishing.");
    const ValidationResult validation = Level::validate(level_data, true);
    if (!validation.valid) co_return CommunityResult::failure(_join_errors(validation.errors));
    if (!terms_accepted)
        co_return CommunityResult::failure("Accept the publication license before publishing.");
    // This check also yields the cover's bytes, and those same bytes go into the request, so the
    // file is not read again here.
    const CoverCheckResult cover =
        Level::validate_publication_cover(level_data, engine::globalize_path(thumbnail_path));
    if (!cover.valid) co_return CommunityResult::failure(_join_errors(cover.errors));
    if (!api_configured()) co_return CommunityResult::failure(NOT_AVAILABLE_YET);

    engine::Json clean = Level::sanitize_for_storage(level_data);
    const PlayGamesIdentity identity = CreatorIdentity::publication_identity();
    if (!usable_publication_identity(identity))
        co_return CommunityResult::failure(
            identity.error.empty() ? "Connect your player account before publishing." : identity.error);
    // The creator name is taken from the signed-in identity and replaces whatever the level data
    // held.
    clean["creator"] = identity.display_name;
    clean["rights"] = {{"terms_version", TERMS_VERSION}, {"accepted", true}, {"accepted_at", _now_utc()}};

    // The address and identity are kept beside the request so that a retry can confirm it goes to
    // the same service from the same player. The draft id doubles as the publication id, so each
    // attempt names the same publication.
    engine::Json record = {
        {"state", "pending"},
        {"api_url", api_base_url()},
        {"creator_identity",
         {{"provider", identity.provider},
          {"player_id", identity.player_id},
          {"display_name", identity.display_name}}},
        {"request",
         {{"installation_id", installation_token()},
          {"publication_id", draft_id},
          {"terms_version", TERMS_VERSION},
          {"creator_provider", identity.provider},
          {"level", clean},
          {"thumbnail_base64", engine::base64_encode(cover.bytes)}}}};
    // What is sent, now and on every later attempt, is exactly what a later start reads back.
    record = engine::parse_json(engine::canonical_json(record, engine::JsonForm::Compact)).value;
    // If the record cannot be stored, the method stops before sending, since nothing would be left
    // to resume from.
    if (!_publication_records.store(draft_id, record)) {
        co_return CommunityResult::failure(
            "Publication could not be saved safely. Nothing was uploaded.");
    }
    library_changed.emit();
    co_return co_await retry_pending_publication(draft_id);
}

engine::Task<CommunityResult> CommunityLevelService::retry_pending_publication(std::string draft_id) {
    // The id is in this set only while a request is awaited, so a second call in that time cannot
    // send the same publication twice.
    if (_publication_requests.contains(draft_id))
        co_return pending_failure("Publication is already being checked.");
    const engine::Json &records = _publication_records.all();
    auto found = records.find(draft_id);
    if (_publication_records.store_unreadable() || found == records.end() || !found->is_object() ||
        engine::json_text(*found, "state") != "pending")
        co_return CommunityResult::failure("There is no pending publication to check.");
    // A copy is taken because the stored records may change during the wait below, which could
    // leave the iterator invalid.
    engine::Json record = *found;

    engine::Json reply;
    // A stored receipt means the server has already accepted the upload, so the rest can finish
    // without network access or a sign-in.
    if (record.contains("response") && record["response"].is_object()) {
        reply = record["response"];
    } else {
        if (!_web.online_access_allowed()) {
            CommunityResult privacy = _web.online_access_error();
            privacy.pending = true;
            co_return privacy;
        }
        if (!api_configured() || engine::json_text(record, "api_url") != api_base_url())
            co_return pending_failure(
                "Reconnect to the original community service to confirm publication.");
        const std::string identity_error = PublicationRecords::retry_identity_error(record);
        if (!identity_error.empty()) co_return pending_failure(identity_error);

        // No return lies between the insert and the erase, so each completed request releases the
        // id.
        _publication_requests.insert(draft_id);
        CommunityResult sent = co_await _web.request_json("POST", "/levels", record["request"]);
        _publication_requests.erase(draft_id);
        if (!sent.ok) {
            // Only an outright rejection drops the record and with it the lock on the draft. After
            // another failure, such as a lost connection, the server may have accepted the upload,
            // so the record stays. The pending flag is read after this step to reflect the result.
            if (sent.rejected) _publication_records.remove(draft_id);
            sent.pending = is_publication_pending(draft_id);
            library_changed.emit();
            co_return sent;
        }
        reply = sent.data;
    }

    const std::string published_id = engine::json_text(reply, "id");
    // The id becomes a file name, so it must pass through the cleaning unchanged. A bad reply is
    // refused before it is stored as a receipt, so the next check sends the request again.
    if (published_id.empty() || CommunityStorage::safe_file_component(published_id) != published_id)
        co_return pending_failure(
            "The server response could not be confirmed. Check Publication to retry safely.");
    // The server's version of the level is preferred; the one that was sent stands in if the reply
    // has none. A missing test_passed counts as false.
    engine::Json definition = reply.contains("level") ? reply["level"] : record["request"]["level"];
    if (!definition.is_object() || !Level::validate(definition, false).valid ||
        definition.value("test_passed", engine::Json(false)) != true)
        co_return pending_failure(
            "The published course could not be verified. Check Publication to retry safely.");

    // Saved on every confirmation, also for a receipt read back from memory: one that an
    // earlier save failed to store must be on disk before the copy is committed.
    record["response"] = reply;
    if (!_publication_records.record_receipt(draft_id, record))
        // The receipt stays in memory: a confirmation in this run finishes without uploading.
        co_return pending_failure(
            "The upload was accepted, but its receipt could not be saved. Check Publication "
            "to finish safely.");

    engine::Json copy = definition;
    // The copy takes the server's id, so it is stored as an entry of its own beside the draft.
    copy["level_id"] = published_id;
    const std::string copy_path =
        _storage.path(std::string(PUBLISHED_DIR) + "/" + published_id + Level::FILE_EXTENSION);
    LibraryEntry entry =
        _library.entry_from_level(copy, copy_path, "", LibraryEntry::SOURCE_PUBLISHED);
    // The server's metadata is applied first, so the fields set below have the last word over
    // anything in the reply.
    entry = entry.with_server_metadata(reply);
    entry.id = published_id;
    entry.level_id = published_id;
    entry.thumbnail_path = _library.thumbnail_path(published_id);
    entry.origin = "server";
    entry.published = true;
    entry.immutable = true;
    entry.source_draft_id = draft_id;
    // The fingerprint is computed from the copy after its id was changed, so it describes the
    // level exactly as it is committed.
    entry.course_fingerprint = VelmoraLevelPackage::content_id(copy);
    // This is the address the publication was sent to, and _cached_download_info later compares it
    // before offering the copy.
    entry.api_url = engine::json_text(record, "api_url");
    const std::optional<std::string> cover_bytes =
        engine::base64_decode(engine::json_text(record["request"], "thumbnail_base64"));
    // A cover that cannot be decoded or is empty is passed as null, so it does not stop the copy
    // from being committed.
    CommunityResult committed = _library.commit_level(
        copy, entry, cover_bytes && !cover_bytes->empty() ? &*cover_bytes : nullptr);
    if (!committed.ok)
        co_return pending_failure(
            "Published online. Free some storage, then Check Publication to finish saving the "
            "receipt.");

    // The short record drops the full request and the receipt, so it may replace them only once
    // the copy is committed. If this save fails, the next check finishes again from the receipt,
    // under the same published id.
    if (!_publication_records.store(
            draft_id,
            {{"state", "published"}, {"server_id", published_id}, {"api_url", record["api_url"]}})) {
        co_return pending_failure("Published online. Check Publication to finish saving the receipt.");
    }
    library_changed.emit();
    CommunityResult result = CommunityResult::success();
    result.with("entry", entry.to_json()).with("level", copy);
    co_return result;
}

}  // namespace velmora
