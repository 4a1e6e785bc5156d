/*
 * Turns a diagnostics record into short translated texts, one for each part of the report. The
 * small readers at the top never assume a member exists or has the right type: a wrong or missing
 * one becomes an empty object, a default flag, zero or an empty string. render() builds on them
 * and so yields a complete Report even for an empty or malformed record. Nothing is kept between
 * calls, and the record is only read.
 */
#include "game/services/ad_diagnostics_report.h"

#include <map>

#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"

namespace velmora::ad_diagnostics {

namespace {

// The keys are compared exactly with the record's blocked_reason. The texts stay in their source
// form here because render() translates the chosen one later, after it has had the chance to
// replace it.
const std::map<std::string, const char *> BLOCKED_MESSAGES = {
    {"not_started", "Advertising services have not started."},
    {"unsupported_tv", "Advertising is unavailable on Android TV."},
    {"not_configured", "AdMob is not configured in this installation."},
    {"privacy_restart", "Restart the game to apply the saved privacy settings."},
    {"privacy_mode", "Advertising is disabled by this profile."},
    {"not_enabled", "Advertising preparation has not started."},
    {"consent_updating", "Google is checking the advertising choices."},
    {"consent_error", "Google could not check the advertising choices. See the error below."},
    {"consent_required", "Google has not authorized advertising requests yet."},
    {"sdk_initializing", "AdMob is starting."},
    {"sdk_not_initialized", "AdMob has not started yet."},
    {"background", "Advertising is waiting for the game to return to the foreground."},
    {"fullscreen", "An advertisement is currently open."},
    {"none", "Advertising requests are allowed. Availability is shown below."},
};

// Gives a reference into `record`, so the record must outlive it. The fallback is a static object
// for the same reason: a local one would be gone by the time the caller reads it.
const engine::Json &section(const engine::Json &record, const char *key) {
    static const engine::Json empty = engine::Json::object();
    if (!record.is_object() || !record.contains(key) || !record[key].is_object()) return empty;
    return record[key];
}

// Missing members count as `fallback`; only a real boolean says otherwise.
bool flag(const engine::Json &section, const char *key, bool fallback = false) {
    if (!section.contains(key) || !section[key].is_boolean()) return fallback;
    return section[key].get<bool>();
}

// A member that is present but null counts as absent, which lets the version choice in render()
// move on to its next source.
bool has(const engine::Json &section, const char *key) {
    return section.contains(key) && !section[key].is_null();
}

// Strings are returned as they are because canonical JSON would put them in quotes; a number such
// as 42 becomes "42", and null becomes an empty text.
std::string plain(const engine::Json &value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return engine::canonical_json(value);
}

// Whole and real numbers are both accepted, and a real loses its fraction: 3.0 and 3.7 both give
// 3. Anything that is not a number counts as 0.
long long count(const engine::Json &section, const char *key) {
    if (!section.contains(key) || !section[key].is_number()) return 0;
    return section[key].is_number_float() ? (long long)section[key].get<double>()
                                          : section[key].get<long long>();
}

// Empty unless last_error has a message that is more than blanks; a code alone shows nothing. The
// text starts with its own line break, so callers can append it without checking whether there was
// an error.
std::string error_text(const engine::Json &section) {
    if (!section.contains("last_error") || !section["last_error"].is_object()) return "";
    const engine::Json &error = section["last_error"];
    const std::string message = engine::trim_text(plain(error.value("message", engine::Json())));
    if (message.empty()) return "";
    const std::string code = has(error, "code") ? plain(error["code"]) : "—";
    std::string text = "\n" + engine::safe_format(engine::tr("Last error: %s"), {message}) + "\n" +
                       engine::safe_format(engine::tr("Code: %s"), {code});
    const std::string domain = engine::trim_text(plain(error.value("domain", engine::Json())));
    if (!domain.empty()) text += " · " + domain;
    return text;
}

std::string advert_block(const char *title, bool configured, const engine::Json &s) {
    // The first matching state wins, so the order matters: "ready" outranks "loading", and an
    // advert that is loading again is not called expired. With cached true and fresh missing,
    // flag() reads fresh as false and the result is EXPIRED; with both true it is LOADED.
    const char *state = !configured                              ? "NOT CONFIGURED"
                        : flag(s, "ready")                       ? "READY"
                        : flag(s, "loading")                     ? "LOADING"
                        : flag(s, "cached") && !flag(s, "fresh") ? "EXPIRED"
                        : flag(s, "cached")                      ? "LOADED"
                                                                 : "NOT READY";
    return engine::tr(title) + " · " + engine::tr(state) + "\n" +
           engine::safe_format(engine::tr("Load attempts: %d"), {count(s, "load_attempts")}) +
           error_text(s);
}

}  // namespace

bool is_record(const engine::Json &value) {
    return value.is_object() && value.contains("configured");
}

// The result is untranslated, for unknown reasons as well as known ones.
std::string blocked_message(const std::string &reason) {
    auto it = BLOCKED_MESSAGES.find(reason);
    return it != BLOCKED_MESSAGES.end() ? it->second : "Waiting for an advertising update.";
}

Report render(const engine::Json &snapshot, const std::string &build_version) {
    Report report;
    const engine::Json &configured = section(snapshot, "configured");
    const engine::Json &game = section(snapshot, "game");
    const engine::Json &app = section(snapshot, "app");

    // The installed app's own version name comes first, then the game's, then the caller's
    // setting, and a dash if all are missing. With version_name "1.4" and version_code 27 the
    // untranslated text reads "1.4 · Build 27".
    std::string version = has(app, "version_name") ? plain(app["version_name"])
                          : has(game, "version")   ? plain(game["version"])
                          : !build_version.empty() ? build_version
                                                   : "—";
    if (has(app, "version_code"))
        version +=
            " · " + engine::safe_format(engine::tr("Build %s"), {plain(app["version_code"])});
    report.version = engine::safe_format(engine::tr("Game version: %s"), {version});

    // The snapshot may be something other than an object here, so that is checked before value()
    // is used; the empty reason then gives the waiting text.
    std::string summary = blocked_message(
        snapshot.is_object() ? plain(snapshot.value("blocked_reason", engine::Json())) : "");
    // A pending sign-in explains the wait better than the blocked reason, so it replaces it. A
    // missing advertising_startup_ready counts as true, so a record without that member keeps its
    // own reason.
    if (flag(game, "advertising_startup_requested") &&
        !flag(game, "advertising_startup_ready", true) && flag(game, "sign_in_pending"))
        summary = "Waiting for the Google Play Games connection check to finish.";
    report.summary = engine::tr(summary);

    const engine::Json &consent = section(snapshot, "consent");
    const char *choices = flag(consent, "can_request_ads") ? "AUTHORIZED"
                          : flag(consent, "updating")      ? "CHECKING"
                                                           : "NOT AUTHORIZED YET";
    report.consent =
        engine::safe_format(engine::tr("Google advertising choices: %s"), {engine::tr(choices)}) +
        error_text(consent);

    const engine::Json &sdk = section(snapshot, "sdk");
    const char *sdk_state = flag(sdk, "initialized")    ? "STARTED"
                            : flag(sdk, "initializing") ? "STARTING"
                                                        : "NOT STARTED";
    report.sdk = engine::safe_format(engine::tr("AdMob: %s"), {engine::tr(sdk_state)});

    report.rewarded =
        advert_block("REWARDED AD", flag(configured, "rewarded"), section(snapshot, "rewarded"));
    report.interstitial = advert_block("AUTOMATIC FULL-SCREEN AD", flag(configured, "interstitial"),
                                       section(snapshot, "interstitial"));

    const engine::Json &banner = section(snapshot, "banner");
    // The defaults decide how incomplete records read. Missing "enabled", "requested" and
    // "created" count as true in the first checks, so a configured banner with only
    // placement_valid false gives NOT ENOUGH SPACE. The last check defaults "requested" to false,
    // so a configured banner with no other members ends as NOT REQUESTED.
    const char *banner_state = !flag(configured, "banner") || !flag(banner, "enabled", true)
                                   ? "NOT CONFIGURED"
                               : flag(banner, "visible") ? "VISIBLE"
                               : flag(banner, "loading") ? "LOADING"
                               : flag(banner, "requested", true) && flag(banner, "created", true) &&
                                       !flag(banner, "placement_valid", true)
                                   ? "NOT ENOUGH SPACE"
                               : flag(banner, "loaded")    ? "READY"
                               : flag(banner, "requested") ? "NOT READY"
                                                           : "NOT REQUESTED";
    report.banner =
        engine::tr("EDITOR BANNER") + " · " + engine::tr(banner_state) + "\n" +
        engine::safe_format(engine::tr("Load attempts: %d"), {count(banner, "load_attempts")}) +
        error_text(banner);
    return report;
}

// Copies the whole record, not just the members that render() shows, under a heading that is left
// untranslated.
std::string copy_text(const engine::Json &snapshot) {
    return "Velmora — advertising diagnostics\n" +
           engine::canonical_json(snapshot, engine::JsonForm::TwoSpaces);
}

}  // namespace velmora::ad_diagnostics
