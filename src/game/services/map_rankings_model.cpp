/*
 * Turns loosely typed JSON records into the text, rows and button choices of the rankings overlay,
 * keeping no state between calls. A load goes through read_result, and its outcome together with
 * solo_blocked_reason decides the button in bottom_button_after. An upload record goes through
 * upload_status, which builds its long text with upload_details and translated_error. The small
 * readers at the top treat a missing or wrongly typed field as absent, so a malformed record leads
 * to defaults.
 */
#include "game/services/map_rankings_model.h"

#include <regex>

#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"

namespace velmora::map_rankings {

namespace {

// Fractions are cut off, so 61234.9 reads as 61234.
std::optional<std::int64_t> whole(const engine::Json &record, const char *key) {
    if (!record.is_object() || !record.contains(key)) return std::nullopt;
    const engine::Json &value = record[key];
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) return std::int64_t(value.get<std::uint64_t>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The self-comparison rejects NaN, and the bounds sit just inside the 64-bit range,
        // because converting a double beyond it is undefined.
        if (d == d && d > -9.2e18 && d < 9.2e18) return std::int64_t(d);
    }
    return std::nullopt;
}

// Absent reads as 0, so an upload record without "retry_after_seconds" has no wait.
double number(const engine::Json &record, const char *key) {
    if (!record.is_object() || !record.contains(key) || !record[key].is_number()) return 0.0;
    return record[key].get<double>();
}

// Only a real JSON boolean counts; 1 or "true" gives the fallback.
bool flag(const engine::Json &record, const char *key, bool fallback) {
    if (!record.is_object() || !record.contains(key) || !record[key].is_boolean()) return fallback;
    return record[key].get<bool>();
}

std::string one_line(std::string text) {
    for (char &c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The order matters: a space behind a leading control character is trimmed only if that character
// goes first, and the limit then applies to the text that is left.
std::string cleaned(const std::string &text, std::size_t limit) {
    return engine::utf8_cut(engine::trim_text(engine::strip_controls(text)), limit);
}

}  // namespace

// 61234 gives "01:01.234" and 3723004 gives "1:02:03.004"; a negative value is shown as zero.
std::string format_milliseconds(std::int64_t value) {
    if (value < 0) value = 0;
    const std::int64_t seconds = value / 1000;
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = (seconds / 60) % 60;
    if (hours > 0)
        return engine::safe_format("%d:%02d:%02d.%03d",
                                   {(long long)hours, (long long)minutes, (long long)(seconds % 60),
                                    (long long)(value % 1000)});
    return engine::safe_format(
        "%02d:%02d.%03d",
        {(long long)(seconds / 60), (long long)(seconds % 60), (long long)(value % 1000)});
}

LoadOutcome read_result(const engine::Json &result) {
    LoadOutcome outcome;
    // flag is false for anything but an object, so the lookups after it run only on one.
    outcome.ok = flag(result, "ok", false) && result.contains("rows") && result["rows"].is_array();
    // A failure that does not say otherwise may be tried again.
    outcome.retryable = flag(result, "retryable", true);
    if (!outcome.ok) {
        const std::string error = engine::json_text(result, "error");
        outcome.status = error.empty() ? DEFAULT_ERROR : error;
        return outcome;
    }
    const engine::Json &rows = result["rows"];
    if (rows.empty()) outcome.status = NO_TIMES_YET;
    std::size_t taken = 0;
    for (const engine::Json &entry : rows) {
        // Counts the entries looked at, not the rows kept: with 12 entries of which the third has
        // no time, nine rows are shown.
        if (taken == 10) break;
        ++taken;
        if (!entry.is_object()) continue;
        const std::optional<std::int64_t> ms = whole(entry, "milliseconds");
        if (!ms || *ms <= 0) continue;
        const std::optional<std::int64_t> rank = whole(entry, "rank");
        Row row;
        // A missing rank costs only the number, while a missing time above drops the row.
        row.rank = rank && *rank > 0 ? std::to_string(*rank) : "—";
        row.player_name = one_line(engine::json_text(entry, "player_name"));
        row.time = format_milliseconds(*ms);
        outcome.rows.push_back(std::move(row));
    }
    return outcome;
}

// The first reason that holds is returned, so lasting obstacles come before the restart hint and
// the single board.
std::string solo_blocked_reason(const SoloFacts &facts) {
    if (!facts.bridge || !facts.play_games_configured)
        return "World rankings are not available yet. Your best times are saved on this device.";
    if (facts.privacy_present && facts.restricted)
        return "This profile uses offline play. Online services and advertising are disabled.";
    if (facts.restart_pending) return "Your choice is saved. Reopen Velmora to apply it.";
    // A missing board counts only once the player is signed in; before that, an empty reason lets
    // bottom_button_after offer the connection.
    if (!facts.leaderboards_present || (facts.signed_in && !facts.board_available))
        return "This leaderboard is not available yet. Your personal best is saved on this "
               "device.";
    return "";
}

BottomButton bottom_button_after(bool community, const LoadOutcome &outcome,
                                 const std::string &blocked_reason, bool signed_in) {
    if (outcome.ok) return community ? BottomButton::Refresh : BottomButton::Hidden;
    // Tested before the community case, so neither kind of board offers another try after a final
    // failure.
    if (!outcome.retryable) return BottomButton::Hidden;
    if (community) return BottomButton::TryAgain;
    // A retryable solo failure: a reason that now blocks the board hides the button, and a
    // player who is not signed in is offered the connection instead of another try.
    if (!blocked_reason.empty()) return BottomButton::Hidden;
    return signed_in ? BottomButton::TryAgain : BottomButton::Connect;
}

std::string translated_error(const std::string &error) {
    const std::string text = cleaned(error, 400);
    if (text.empty()) return "";
    // Splits "Failed. (Google Play Games: -5)" into "Failed." for translation and the suffix,
    // which is added back unchanged, so the translations need no entry for each number. The
    // expression is static because building it is costly.
    static const std::regex suffix(R"(^([\s\S]*)( \(Google Play Games: -?[0-9]+\))$)");
    std::smatch match;
    if (std::regex_match(text, match, suffix)) return engine::tr(match[1].str()) + match[2].str();
    return engine::tr(text);
}

std::string upload_details(const engine::Json &state) {
    std::vector<std::string> blocks;
    const std::string message = engine::tr(engine::json_text(state, "message"));
    if (!message.empty()) blocks.push_back(message);
    const std::string error = translated_error(engine::json_text(state, "error"));
    if (!error.empty()) blocks.push_back(error);
    const std::string stage = cleaned(engine::json_text(state, "stage"), 80);
    // The template is translated first and the raw stage inserted afterwards, so the stage reads
    // the same in each language.
    if (!stage.empty())
        blocks.push_back(engine::safe_format(engine::tr("Upload step: %s"), {stage}));
    const std::string code = cleaned(engine::json_text(state, "error_code"), 160);
    if (!code.empty()) blocks.push_back(engine::safe_format(engine::tr("Error code: %s"), {code}));
    // A status of 0 or below gets no line.
    if (const auto status = whole(state, "status"); status && *status > 0)
        blocks.push_back(engine::safe_format(engine::tr("HTTP status: %d"), {(long long)*status}));
    std::string text;
    // The blank line goes only between blocks, so a lone block has none around it.
    for (const std::string &block : blocks) text += (text.empty() ? "" : "\n\n") + block;
    return text;
}

UploadStatus upload_status(const engine::Json &state, bool signed_in) {
    UploadStatus status;
    // An empty record means there is no upload to report, and the default status keeps the box
    // hidden.
    if (!state.is_object() || state.empty()) return status;
    status.shown = true;
    std::string text = engine::tr(engine::json_text(state, "message"));
    if (const auto ms = whole(state, "milliseconds"); ms && *ms > 0)
        text = engine::safe_format(engine::tr("YOUR TIME: %s"), {format_milliseconds(*ms)}) + "\n" +
               text;
    // Without a message, the time line would end in a line break, which the trim removes.
    status.text = engine::trim_text(text);
    // Retry needs a signed-in player and connect needs the opposite, so the two are never offered
    // together.
    status.retry =
        flag(state, "retryable", false) && signed_in && number(state, "retry_after_seconds") <= 0;
    status.connect = !signed_in && flag(state, "needs_connection", false);
    status.details = upload_details(state);
    return status;
}

engine::Json copied_details(const engine::Json &state, const std::string &level_id,
                            const std::string &version) {
    engine::Json record = engine::Json::object();
    record["map_id"] = level_id;
    record["version"] = version;
    // Only the keys listed here are copied, so a new member of the state has to be added to appear
    // in the record.
    for (const char *key : {"state", "milliseconds", "message", "error", "error_code", "retryable",
                            "stage", "status", "needs_connection", "retry_after_seconds"}) {
        if (!state.is_object() || !state.contains(key)) continue;
        const engine::Json &value = state[key];
        // Null, arrays and objects are left out, which keeps the record flat.
        if (value.is_string() || value.is_number() || value.is_boolean()) record[key] = value;
    }
    return record;
}

}  // namespace velmora::map_rankings
