/*
 * Answers who the creator is from two sources: an account snapshot that an installed callback
 * returns, and a name kept in a config file under the user data folder. Nothing is cached, so each
 * question asks the callback or reads the file again. Choosing a name to show falls through
 * account, stored name, caller's fallback and default, while publishing accepts the account alone.
 * Names from outside pass through one cleaning step, and an empty result counts as no name.
 */
#include "game/community/creator_identity.h"

#include <mutex>
#include <utility>

#include "engine/io/config_file.h"
#include "engine/io/paths.h"
#include "engine/io/unicode.h"

namespace velmora {
namespace {

// The provider that the platform bridge installs while it runs; the one process-wide value of
// this class, guarded because worker threads may ask for names while validating.
std::mutex provider_mutex;
CreatorIdentity::SnapshotProvider installed_provider;

const char *UNAVAILABLE_TEXT =
    "Google Play Games is not available in this build yet. Your draft stays saved on this device.";
const char *SIGN_IN_TEXT =
    "Connect Google Play Games to publish with your player name, using the same account as world "
    "rankings. Your draft stays saved on this device.";

bool is_blank(const std::string &text) { return engine::trim_text(text).empty(); }

}  // namespace

// Trimming comes before the cut, so leading blanks don't use up the 32 characters.
std::string CreatorIdentity::_clean_name(const std::string &value) {
    return engine::utf8_cut(engine::trim_text(engine::strip_controls(value, "\n\r\t")),
                            MAX_NAME_LENGTH);
}

void CreatorIdentity::set_play_games_provider(SnapshotProvider snapshot_provider) {
    std::lock_guard lock(provider_mutex);
    installed_provider = std::move(snapshot_provider);
}

// The error text follows the checks: it starts as the unavailable message and becomes the sign-in
// message once "configured" is a true boolean. Each field's type is tested before it is read, so a
// malformed snapshot gives a failed identity.
PlayGamesIdentity CreatorIdentity::verified_account_identity() {
    PlayGamesIdentity identity;
    identity.error = UNAVAILABLE_TEXT;
    // The callback is copied under the lock and called after it is released, so a slow provider
    // doesn't block others and one that installs a provider can't deadlock. A replaced provider
    // may therefore still be running for a moment.
    SnapshotProvider provider;
    {
        std::lock_guard lock(provider_mutex);
        provider = installed_provider;
    }
    if (!provider) return identity;
    const engine::Json snapshot = provider();
    if (!snapshot.is_object()) return identity;
    auto configured = snapshot.find("configured");
    if (configured == snapshot.end() || !configured->is_boolean() || !configured->get<bool>())
        return identity;

    identity.error = SIGN_IN_TEXT;
    auto authenticated = snapshot.find("authenticated");
    auto name = snapshot.find("display_name");
    auto player = snapshot.find("player_id");
    if (authenticated == snapshot.end() || !authenticated->is_boolean() ||
        !authenticated->get<bool>())
        return identity;
    if (name == snapshot.end() || !name->is_string()) return identity;
    if (player == snapshot.end() || !player->is_string() || is_blank(player->get<std::string>()))
        return identity;
    // A name of only blanks and control characters cleans to nothing and is refused. The player id
    // is passed on exactly as received.
    const std::string cleaned = _clean_name(name->get<std::string>());
    if (cleaned.empty()) return identity;

    return PlayGamesIdentity{.ok = true,
                             .provider = "play_games",
                             .display_name = cleaned,
                             .player_id = player->get<std::string>(),
                             .error = ""};
}

// The fallback name is ignored, so a typed name can't stand in for an account.
PlayGamesIdentity CreatorIdentity::publication_identity(const std::string &) {
    return verified_account_identity();
}

bool CreatorIdentity::is_account_name_available() { return verified_account_identity().ok; }

std::string CreatorIdentity::display_name(const std::string &fallback_name) {
    if (PlayGamesIdentity identity = verified_account_identity(); identity.ok)
        return identity.display_name;
    if (std::string local = local_name(); !local.empty()) return local;
    if (std::string fallback = _clean_name(fallback_name); !fallback.empty()) return fallback;
    return DEFAULT_NAME;
}

}  // namespace velmora

namespace velmora {
namespace {
std::string local_name_path() {
    return std::string(engine::USERDATA_SCHEME) + CreatorIdentity::FILE_NAME;
}
}  // namespace

std::string CreatorIdentity::local_name() {
    engine::ConfigFile file;
    if (file.load(local_name_path()) != engine::OK) return "";
    const engine::Variant *value = file.find_value("creator", "local_name");
    if (!value || !value->is<std::string>()) return "";
    return _clean_name(value->as_string());
}

// Saves a newly built file, so the old contents are not merged in. A name that cleans to nothing
// is refused before the disk is touched, leaving the stored one as it was.
engine::Error CreatorIdentity::set_local_name(const std::string &value) {
    const std::string cleaned = _clean_name(value);
    if (cleaned.empty()) return engine::ERR_INVALID_PARAMETER;
    engine::ConfigFile file;
    file.set_value("creator", "local_name", engine::Variant(cleaned));
    return file.save(local_name_path());
}

}  // namespace velmora
