/*
 * Fetches one address into a staged file and reports a single result. begin compares the saved
 * resume record with the request and picks reuse of a complete file, continuation or a fresh
 * start. The StreamingDownload worker then does the transfer, while _process polls it, joins it
 * and turns its outcome into the result record. The resume record ties the bytes on disk to an
 * address and tag, and is marked complete only after a successful end. cancel merely asks the
 * worker to stop; the files are removed when the node leaves the tree.
 */
#include "game/community/download_transport.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/net/url.h"

namespace velmora {

namespace {

constexpr const char *INVALID_ADDRESS = "The community address is invalid.";
constexpr const char *UNREACHABLE = "The community server could not be reached.";
constexpr const char *TIMED_OUT = "The download timed out. It will resume when connected.";
constexpr const char *INTERRUPTED = "The download was interrupted. It will resume when connected.";
constexpr const char *STATUS_FAILED = "The level download failed. Please try again.";
constexpr const char *BAD_ENCODING = "The downloaded level has an unsupported encoding.";
constexpr const char *NOT_VERIFIED = "The resumed download could not be verified. Please retry.";
constexpr const char *TOO_LARGE = "The downloaded level is too large.";
constexpr const char *CANT_SAVE = "The level download could not be saved. Check free storage.";
constexpr const char *EMPTY_LEVEL = "The downloaded level is invalid.";

// `retryable` separates failures that may pass, such as a lost connection, from those reported as
// final.
engine::Json failure(const char *message, bool retryable) {
    return {{"ok", false}, {"error", message}, {"retryable", retryable}};
}

// The address forms a download accepts: http or https to a named or dotted host. Bracketed
// literals are refused: the level service is never addressed that way.
bool address_valid(const std::string &url) {
    auto parsed = engine::Url::parse(url);
    return parsed && parsed->host.find(':') == std::string::npos && !parsed->host.empty();
}

}  // namespace

DownloadTransport::DownloadTransport() {
    set_name("DownloadTransport");
    set_process_mode(ProcessMode::ALWAYS);
}

DownloadTransport::~DownloadTransport() {
    // The worker reads this object's members; it must end before any of them goes.
    _download.stop();
    _download.join();
}

// _reported is not cleared by these methods, so a transport that has delivered its result refuses
// another transfer.
engine::Error DownloadTransport::begin(const std::string &url, const std::string &stage_path) {
    if (_running || _reported || _reuse_pending || stage_path.empty())
        return engine::ERR_ALREADY_IN_USE;
    _url = url;
    _stage_path = stage_path;
    const std::string file = engine::globalize_path(stage_path);

    engine::StreamingDownload::Options options;
    options.url = url;
    options.path = file;
    options.max_bytes = MAX_BYTES;
    options.timeout_ms = TIMEOUT_MSEC;
    // Asking for an unencoded body keeps the file length and the resume offset counting the same
    // bytes as the server's reply.
    options.headers = {"Accept: application/json", "Accept-Encoding: identity"};
    options.low_priority = true;
    // The queue starts transfers only to an address its service allows; plain http is then a
    // debug build's loopback server.
    options.allow_http = true;
    if (is_inside_tree()) {
        // The tree's clock is handed over only inside the tree; otherwise the option stays unset.
        const engine::Clock *clock = &tree()->clock();
        options.clock_ms = [clock] { return static_cast<std::int64_t>(clock->ticks_msec()); };
    }

    if (address_valid(url) && !file.empty()) {
        const std::string folder = stage_path.substr(0, stage_path.rfind('/'));
        engine::make_folder(folder);
        engine::ConfigFile resume;
        resume.load(resume_path(stage_path));  // a missing or damaged record reads empty
        const std::string stored_url = resume.get_value(RESUME_SECTION, "url").as_string();
        const std::string etag = resume.get_value(RESUME_SECTION, "etag").as_string();
        const std::int64_t old_total = resume.get_value(RESUME_SECTION, "total").as_int();
        const bool complete = resume.get_value(RESUME_SECTION, "complete").as_bool();
        // Stays 0 for another address or a missing file, so bytes fetched from one address are not
        // continued with those of another.
        std::int64_t offset = 0;
        if (stored_url == url && engine::file_exists(stage_path))
            offset = engine::file_length(stage_path).value_or(0);
        // A record marked complete with total 48000 and a file of 48000 bytes is reused without a
        // request; with only 30000 bytes on disk the transfer asks to resume at 30000.
        if (offset > 0 && offset <= MAX_BYTES && complete && offset == old_total) {
            // Only noted here and reported by a later _process, so the caller gets the result by
            // signal after begin has returned.
            _reuse_pending = true;
            _reuse_bytes = offset;
            set_process(true);
            return engine::OK;
        }
        options.resume_from = offset;
        options.validator = etag;
        options.resume_total = old_total;
        // The answer is recorded before its first byte is written, so bytes on disk always
        // belong to the tag and address in the record.
        options.on_accepted = [this, url](const engine::StreamingDownload::Response &answer) {
            // Written with complete false, which keeps a half-written file from passing the reuse
            // test above. A record that cannot be saved hands false back to the download.
            return _write_resume(url, answer.etag, answer.expected, false);
        };
    }
    // An address that does not parse still runs through the worker, which refuses it, so the
    // failure arrives as a result like every other.
    if (!address_valid(url)) options.url = "invalid:";
    // On failure _running stays false and _process has nothing to report, so the returned error is
    // the only notice.
    if (!_download.start(std::move(options))) return engine::ERR_CANT_CREATE;
    _running = true;
    set_process(true);
    return engine::OK;
}

// Does not wait: the end of a running worker is still reported through _process. The flag makes
// _exit_tree delete the files.
void DownloadTransport::cancel() {
    _cancelled = true;
    _download.stop();
}

// Also true for a reused file, which has no worker.
bool DownloadTransport::worker_finished() const { return !_running || _download.finished(); }

// Blocks the calling thread until `ready` accepts the counts or the worker ends; an empty `ready`
// waits for the end. The result still comes from _process.
void DownloadTransport::wait_for_worker(
    const std::function<bool(std::int64_t, std::int64_t)> &ready) const {
    if (!_running) return;
    _download.wait_until([&](std::int64_t bytes, std::int64_t total, bool finished) {
        return finished || (ready && ready(bytes, total));
    });
}

// Saved by way of a .tmp name, which _exit_tree removes as well after a cancel.
bool DownloadTransport::_write_resume(const std::string &url, const std::string &etag,
                                      std::int64_t total, bool complete) const {
    engine::ConfigFile resume;
    resume.set_value(RESUME_SECTION, "url", url);
    resume.set_value(RESUME_SECTION, "etag", etag);
    resume.set_value(RESUME_SECTION, "total", static_cast<long long>(total));
    resume.set_value(RESUME_SECTION, "complete", complete);
    const std::string path = resume_path(_stage_path);
    return resume.save(path, path + ".tmp") == engine::OK;
}

engine::Json DownloadTransport::_result_of(const engine::StreamingDownload::Result &result) {
    using Outcome = engine::StreamingDownload::Outcome;
    switch (result.outcome) {
        case Outcome::Ok:
            // The record is marked complete only now, with the received count as the total that
            // begin later compares with the file length. If it cannot be saved, the finished
            // download is reported as failed.
            if (!_write_resume(_url, result.etag, result.received, true))
                return failure(CANT_SAVE, false);
            return {{"ok", true},
                    {"status", result.status},
                    {"stage_path", _stage_path},
                    {"resumed_bytes", result.resumed_bytes}};
        case Outcome::Cancelled:
            // Carries no error text, which lets the receiver tell a cancel from a failure.
            return {{"ok", false}, {"cancelled", true}};
        case Outcome::InvalidAddress:
            return failure(INVALID_ADDRESS, false);
        case Outcome::CantConnect:
            return failure(UNREACHABLE, true);
        case Outcome::TimedOut:
            return failure(TIMED_OUT, true);
        case Outcome::Interrupted:
            // An answer that announced an empty body is what the server has, not a dropped
            // connection: asking again every minute would never get further.
            if (result.declared_length == 0) return failure(EMPTY_LEVEL, false);
            return failure(INTERRUPTED, true);
        case Outcome::HttpStatus: {
            engine::Json failed = failure(STATUS_FAILED, result.retryable());
            failed["status"] = result.status;
            return failed;
        }
        case Outcome::UnsupportedEncoding:
            return failure(BAD_ENCODING, false);
        case Outcome::ResumeNotVerified:
            return failure(NOT_VERIFIED, false);
        case Outcome::TooLarge:
            return failure(TOO_LARGE, false);
        case Outcome::WriteFailed:
            return failure(CANT_SAVE, false);
    }
    // Reached only by an outcome that matches no case, since every case returns.
    return failure(STATUS_FAILED, false);
}

void DownloadTransport::_process(double) {
    if (_reported) {
        set_process(false);
        return;
    }
    if (_reuse_pending) {
        _reuse_pending = false;
        // No request was made; the status is filled in as 200 like that of an ordinary good reply,
        // and `reused` marks the difference.
        _finish({{"ok", true}, {"status", 200}, {"stage_path", _stage_path}, {"reused", true}},
                _reuse_bytes, _reuse_bytes);
        return;
    }
    if (!_running) return;
    auto [bytes, total] = _download.snapshot();
    // A worker that ends between the snapshot and this test is still reported with its last
    // counts, since they are read again after the join.
    if (!_download.finished()) {
        download_progress.emit(std::max<std::int64_t>(0, bytes), std::max<std::int64_t>(0, total));
        return;
    }
    const engine::StreamingDownload::Result result = _download.join();
    _running = false;
    auto [final_bytes, final_total] = _download.snapshot();
    if (result.outcome != engine::StreamingDownload::Outcome::Ok &&
        result.outcome != engine::StreamingDownload::Outcome::Cancelled)
        engine::log_info("Level download of %s ended: %s (%s)", _url,
                         engine::StreamingDownload::outcome_name(result.outcome), result.detail);
    _finish(_result_of(result), final_bytes, final_total);
}

// _reported is set before the signals, so a receiver that calls begin from its handler is refused.
// The last progress precedes the result.
void DownloadTransport::_finish(engine::Json result, std::int64_t bytes, std::int64_t total) {
    _reported = true;
    set_process(false);
    download_progress.emit(std::max<std::int64_t>(0, bytes), std::max<std::int64_t>(0, total));
    completed.emit(std::move(result));
}

// The worker is stopped and joined before any file is removed, as it could otherwise still be
// writing there. Without a cancel the staged file and its record stay, so a later begin for the
// same address can resume. A transfer cut off here emits no result.
void DownloadTransport::_exit_tree() {
    _download.stop();
    _download.join();
    _running = false;
    if (_cancelled && !_stage_path.empty()) {
        for (const std::string &path :
             {_stage_path, resume_path(_stage_path), resume_path(_stage_path) + ".tmp"})
            engine::remove_file(path);
    }
}

}  // namespace velmora
