/*
 * Fetches one file over HTTP on a worker thread and writes it to disk, continuing earlier bytes
 * when the answer's range and entity tag match them. `start()` launches `_run()`, which makes one
 * `_attempt()` and, if a resume is refused, a second from byte zero. Each attempt drives curl in
 * short steps, and curl's callbacks into `Attempt` judge the header block, then feed the body to
 * `BodyFile`. A verdict set by a callback goes before curl's own code. Counters, flags and the
 * result pass between threads under `_mutex`; `_options` is read without it and must stay
 * unchanged while the worker runs.
 */
#include "engine/net/streaming_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "engine/io/unicode.h"
#include "engine/net/curl_global.h"
#include "engine/net/url.h"

namespace engine {

namespace {

// Takes digits only: no sign, no space, no empty text. The limit of eighteen digits keeps `v`
// below 10^18, inside int64_t, so the multiplication cannot overflow. `*out` is written only on
// success.
bool parse_decimal(const std::string &text, int64_t *out) {
    if (text.empty() || text.size() > 18) return false;
    int64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// "bytes S-E/T", each a decimal number.
bool parse_content_range(const std::string &value, int64_t *s, int64_t *e, int64_t *t) {
    if (value.rfind("bytes ", 0) != 0) return false;
    std::string rest = value.substr(6);
    size_t dash = rest.find('-'), slash = rest.find('/');
    if (dash == std::string::npos || slash == std::string::npos || slash < dash) return false;
    return parse_decimal(rest.substr(0, dash), s) &&
           parse_decimal(rest.substr(dash + 1, slash - dash - 1), e) &&
           parse_decimal(rest.substr(slash + 1), t);
}

// The file a body goes into, gathered into large writes: curl hands the body over in pieces of
// 16 KiB, and the kernel's cost of a file write lies far more in each call than in each byte.
// What is gathered reaches the file when a piece is full and whenever the transfer ends; a
// resume counts only what the file holds, so bytes lost with the process are fetched again.
class BodyFile {
public:
    BodyFile() = default;
    ~BodyFile() { close(); }
    BodyFile(const BodyFile &) = delete;
    BodyFile &operator=(const BodyFile &) = delete;

    bool open(const std::string &path, bool append) {
        // O_APPEND puts each write at the file's real end, so for a resume the file must hold
        // exactly the bytes before the offset.
        const int mode = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        do _fd = ::open(path.c_str(), mode, 0666);
        while (_fd < 0 && errno == EINTR);
        if (_fd < 0) return false;
        _pending.reserve(StreamingDownload::WRITE_CHUNK);
        return true;
    }

    // False when the file could not take what was gathered; nothing more is written then.
    bool append(const char *data, size_t n) {
        if (_failed) return false;
        _pending.insert(_pending.end(), data, data + n);
        // With pieces of 16 KiB, the 64th reaches 1 MiB and causes the write. Until then true
        // means only that the bytes were gathered; a full disk can show up on a later call or in
        // `close()`.
        return _pending.size() < size_t(StreamingDownload::WRITE_CHUNK) || flush();
    }

    bool flush() {
        if (_failed || _fd < 0) return !_failed;
        size_t done = 0;
        // write() may take only part of the buffer, so the loop goes on from `done`. A result of
        // zero counts as a failure, or the loop might never end.
        while (done < _pending.size()) {
            ssize_t w = ::write(_fd, _pending.data() + done, _pending.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                _failed = true;
                break;
            }
            done += size_t(w);
        }
        // Dropped after a failure too. `_failed` stays set and `append()` then refuses, so later
        // bytes can never land behind a gap.
        _pending.clear();
        return !_failed;
    }

    // Writes what is gathered and closes; false when any write or the close failed.
    bool close() {
        // A second close only repeats the verdict, which lets `_attempt()` close for the result
        // before `cleanup` closes again.
        if (_fd < 0) return !_failed;
        flush();
        // An interrupted close is not retried: on Linux the descriptor is already released, and
        // its number may by then belong to another thread's file.
        if (::close(_fd) != 0 && errno != EINTR) _failed = true;
        _fd = -1;
        return !_failed;
    }

private:
    int _fd = -1;
    bool _failed = false;
    std::vector<char> _pending;
};

// What one attempt's callbacks share with its loop.
struct Attempt {
    // Curl runs the callbacks inside `curl_multi_perform()`, on the worker itself, so these fields
    // need no lock.
    StreamingDownload::Options *options = nullptr;
    // Starts as the position asked for; `decide()` sets it to 0 when a whole answer comes instead.
    int64_t offset = 0;
    std::string validator;
    bool first = true;
    bool resuming = false;

    int status = 0;
    std::map<std::string, std::string> headers;
    bool accepted = false;
    // Asks `_run()` for a second attempt from zero. Kept apart from `failed` because it is not an
    // outcome to report.
    bool restart = false;
    bool failed = false;
    StreamingDownload::Outcome failure = StreamingDownload::Outcome::Ok;
    std::string detail;
    StreamingDownload::Response response;
    BodyFile file;
    int64_t received = 0;  // taken for the file, offset included
    // When something last arrived, stamped before it is reported, so a clock moved by whoever
    // watches the progress can never land before the stamp and stretch the time-out.
    int64_t last_progress = 0;

    std::function<int64_t()> now;
    std::function<bool()> stop_requested;
    std::function<void(int64_t, int64_t)> report;

    void fail(StreamingDownload::Outcome outcome, std::string why) {
        failed = true;
        failure = outcome;
        detail = std::move(why);
    }

    // Decides on an answer once its header block is complete; false aborts the transfer.
    bool decide() {
        using O = StreamingDownload::Outcome;
        // The server has nothing from that position on, as when 200 bytes are held and the file is
        // 200 long. The held bytes cannot be confirmed this way, so the file is fetched whole.
        if (status == 416 && resuming && first) {
            restart = true;
            return false;
        }
        if (status != 200 && status != 206) {
            fail(O::HttpStatus, "status " + std::to_string(status));
            return false;
        }
        auto encoding = headers.find("content-encoding");
        if (encoding != headers.end() && !encoding->second.empty() &&
            encoding->second != "identity" && encoding->second != "none") {
            fail(O::UnsupportedEncoding, "content-encoding " + encoding->second);
            return false;
        }
        int64_t length = -1;
        if (auto it = headers.find("content-length"); it != headers.end()) {
            if (!parse_decimal(it->second, &length)) length = -1;
        }
        // An absent or unreadable length becomes 0, meaning unknown. A stated length of 0 looks
        // the same here, and only `declared_length` keeps the two apart.
        int64_t expected = length >= 0 ? length : 0;
        std::string etag;
        if (auto it = headers.find("etag"); it != headers.end()) etag = it->second;
        if (status == 206) {
            int64_t s = 0, e = 0, t = 0;
            auto range = headers.find("content-range");
            bool parsed = range != headers.end() && parse_content_range(range->second, &s, &e, &t);
            // The range must start where the file ends and the tag must equal the one the held
            // bytes came with; otherwise two versions could be joined in one file. A 206 to a
            // request that asked for no range fails at once, as there is no resume to give up.
            if (!(resuming && parsed && s == offset && etag == validator)) {
                if (first && resuming) {
                    restart = true;
                } else {
                    fail(O::ResumeNotVerified, "partial answer does not continue the file");
                }
                return false;
            }
            expected = t;
            // The part must run to the end of the file. With offset 100 and "bytes 100-199/200",
            // the last byte is 200 - 1 and a stated length must be 200 - 100.
            if (e != t - 1 || (length >= 0 && length != t - offset)) {
                fail(O::ResumeNotVerified, "partial answer has the wrong extent");
                return false;
            }
        } else {
            offset = 0;  // a whole answer replaces what the file held
        }
        // The second test catches a size smaller than what is held: "bytes 100-49/50" without a
        // length passes the extent check above, but 50 is below the offset of 100.
        if (expected > options->max_bytes || (expected > 0 && expected < offset)) {
            fail(O::TooLarge, "stated size " + std::to_string(expected));
            return false;
        }
        std::error_code ec;
        auto parent = std::filesystem::path(options->path).parent_path();
        // The error code is not looked at: if the directory could not be made, opening the file
        // fails next and reports it.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        // Opened only after the checks on the answer, because opening for a whole answer empties
        // the file; an answer refused above leaves the held bytes alone.
        if (!file.open(options->path, offset > 0)) {
            fail(O::WriteFailed, "cannot open " + options->path);
            return false;
        }
        response.status = status;
        response.headers = headers;
        response.offset = offset;
        response.expected = expected;
        response.declared_length = length;
        response.etag = etag;
        if (options->on_accepted && !options->on_accepted(response)) {
            fail(O::WriteFailed, "the accepted answer could not be recorded");
            return false;
        }
        accepted = true;
        received = offset;
        // Stamped after `on_accepted`, so the time that callback takes is not counted as silence
        // from the server.
        last_progress = now();
        report(received, expected);
        return true;
    }

    static size_t on_header(char *data, size_t size, size_t count, void *self) {
        auto *a = static_cast<Attempt *>(self);
        size_t n = size * count;
        std::string line(data, n);
        // A status line begins a new header block, so what an interim answer left is cleared and
        // cannot mix with the final headers. "HTTP/1.1 206 Partial Content" gives 206; a line
        // without a number gives 0.
        if (line.rfind("HTTP/", 0) == 0) {
            a->headers.clear();
            a->status = 0;
            size_t sp = line.find(' ');
            if (sp != std::string::npos) a->status = std::atoi(line.c_str() + sp + 1);
            a->last_progress = a->now();
            return n;
        }
        if (trim_text(line).empty()) {
            if (a->status >= 100 && a->status < 200) return n;  // an interim answer
            // Returning fewer bytes than were given makes curl end the transfer with
            // CURLE_WRITE_ERROR; the real reason waits in `restart` or `failed`.
            return a->decide() ? n : 0;
        }
        std::string name, value;
        if (split_header_line(line, name, value)) a->headers[name] = std::move(value);
        return n;
    }

    // Connected: the request gets a fresh limit of its own.
    static int on_prereq(void *self, char *, char *, int, int) {
        auto *a = static_cast<Attempt *>(self);
        a->last_progress = a->now();
        return CURL_PREREQFUNC_OK;
    }

    static size_t on_body(char *data, size_t size, size_t count, void *self) {
        auto *a = static_cast<Attempt *>(self);
        size_t n = size * count;
        using O = StreamingDownload::Outcome;
        if (!a->accepted) return 0;
        // Sets no failure: `_attempt()` recognises the cancel by the stop flag together with
        // curl's write error.
        if (a->stop_requested()) return 0;
        int64_t after = a->received + int64_t(n);
        // Checked before the piece is gathered, so the file never grows past the cap or the stated
        // size, even when the server gave no length.
        if (after > a->options->max_bytes ||
            (a->response.expected > 0 && after > a->response.expected)) {
            a->fail(O::TooLarge, "body beyond " + std::to_string(a->received));
            return 0;
        }
        if (!a->file.append(data, n)) {
            a->fail(O::WriteFailed, "write failed");
            return 0;
        }
        a->received = after;
        a->last_progress = a->now();
        a->report(a->received, a->response.expected);
        return n;
    }
};

}  // namespace

bool StreamingDownload::Result::retryable() const {
    switch (outcome) {
        case Outcome::CantConnect:
        case Outcome::TimedOut:
        case Outcome::Interrupted:
            return true;
        case Outcome::HttpStatus:
            // 0 stands for a status line without a readable number. 408, 429 and the 5xx range can
            // pass with time; others, such as 404 or a redirect, would come back the same.
            return status == 0 || status == 408 || status == 429 || status >= 500;
        default:
            return false;
    }
}

const char *StreamingDownload::outcome_name(Outcome outcome) {
    switch (outcome) {
        case Outcome::Ok:
            return "ok";
        case Outcome::Cancelled:
            return "cancelled";
        case Outcome::InvalidAddress:
            return "invalid address";
        case Outcome::CantConnect:
            return "can't connect";
        case Outcome::TimedOut:
            return "timed out";
        case Outcome::Interrupted:
            return "interrupted";
        case Outcome::HttpStatus:
            return "http status";
        case Outcome::UnsupportedEncoding:
            return "unsupported encoding";
        case Outcome::ResumeNotVerified:
            return "resume not verified";
        case Outcome::TooLarge:
            return "too large";
        case Outcome::WriteFailed:
            return "write failed";
    }
    return "?";
}

StreamingDownload::~StreamingDownload() {
    // The worker uses this object's members, so it has to end before they are destroyed; the stop
    // flag keeps the join from lasting a whole download.
    stop();
    _thread.join();
}

bool StreamingDownload::start(Options options) {
    if (_thread.is_started()) return false;
    _options = std::move(options);
    {
        // A `stop()` made before `start()` is forgotten here.
        std::lock_guard lock(_mutex);
        _stop = false;
        _finished = false;
        _bytes = 0;
        _total = 0;
    }
    ensure_curl_initialised();
    const auto priority =
        _options.low_priority ? WorkerThread::Priority::Low : WorkerThread::Priority::Normal;
    return _thread.start(
        [this] {
            // Run without the lock, since `_run()` takes the same non-recursive mutex for each
            // update. The result and `_finished` are then set together, so whoever sees true finds
            // the result in place.
            Result result = _run();
            std::lock_guard lock(_mutex);
            _result = std::move(result);
            _finished = true;
            _changed.notify_all();
        },
        priority);
}

void StreamingDownload::stop() {
    std::lock_guard lock(_mutex);
    // Only raises the flag; the worker sees it at its next loop pass or body piece.
    _stop = true;
    _changed.notify_all();
}

bool StreamingDownload::stopped() const {
    std::lock_guard lock(_mutex);
    return _stop;
}

std::pair<int64_t, int64_t> StreamingDownload::snapshot() const {
    std::lock_guard lock(_mutex);
    return {_bytes, _total};
}

bool StreamingDownload::finished() const {
    std::lock_guard lock(_mutex);
    return _finished;
}

StreamingDownload::Result StreamingDownload::join() {
    _thread.join();
    std::lock_guard lock(_mutex);
    return _result;
}

void StreamingDownload::wait_until(const std::function<bool(int64_t, int64_t, bool)> &ready) const {
    std::unique_lock lock(_mutex);
    uint64_t seen = _ticks;
    // `ready` runs with the mutex held, so it must not call `snapshot()`, `finished()` or other
    // locking methods of this object. It gets one look at the finished state before the wait gives
    // up.
    while (!ready(_bytes, _total, _finished)) {
        if (_finished) return;  // nothing more will change
        _changed.wait(lock, [&] { return _ticks != seen || _finished; });
        seen = _ticks;
    }
}

void StreamingDownload::_update(int64_t bytes, int64_t total) {
    std::lock_guard lock(_mutex);
    _bytes = bytes;
    _total = total;
    ++_ticks;
    _changed.notify_all();
}

void StreamingDownload::_poll_tick() {
    std::lock_guard lock(_mutex);
    ++_ticks;
    _changed.notify_all();
}

int64_t StreamingDownload::_now() const {
    if (_options.clock_ms) return _options.clock_ms();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

StreamingDownload::Result StreamingDownload::_run() {
    Result result;
    auto url = Url::parse(_options.url);
    if (!url || (url->scheme == "http" && !_options.allow_http)) {
        result.outcome = Outcome::InvalidAddress;
        result.detail = "address refused";
        return result;
    }
    int64_t offset = _options.resume_from;
    std::string validator = _options.validator;
    // A resume needs a strong tag, because a weak one (W/ prefix) does not promise identical bytes
    // and If-Range does not allow it. Failing any of these tests means a plain fetch from zero,
    // not an error.
    if (offset <= 0 || offset > _options.max_bytes || validator.empty() ||
        validator.rfind("W/", 0) == 0) {
        offset = 0;
        validator.clear();
    }
    _update(offset, offset > 0 ? std::max<int64_t>(0, _options.resume_total) : 0);
    bool restart = false;
    result = _attempt(offset, validator, true, &restart);
    if (restart) {
        _update(0, 0);
        // Offset 0 means this attempt is not a resume, so `decide()` cannot ask for another
        // restart and there are never more than two attempts.
        result = _attempt(0, "", false, &restart);
        result.restarted = true;
    }
    return result;
}

StreamingDownload::Result StreamingDownload::_attempt(int64_t offset, const std::string &validator,
                                                      bool first, bool *restart) {
    *restart = false;
    Result result;
    Attempt a;
    a.options = &_options;
    a.offset = offset;
    a.validator = validator;
    a.first = first;
    a.resuming = offset > 0;
    a.now = [this] { return _now(); };
    a.stop_requested = [this] { return stopped(); };
    a.report = [this](int64_t bytes, int64_t total) { _update(bytes, total); };

    CURLM *multi = curl_multi_init();
    CURL *e = curl_easy_init();
    curl_slist *headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    // Every way out must pass through here once: curl holds raw pointers to `a` and `error` on
    // this stack. The header list goes last because the easy handle uses it until it is cleaned
    // up.
    auto cleanup = [&] {
        a.file.close();
        if (multi && e) curl_multi_remove_handle(multi, e);
        if (e) curl_easy_cleanup(e);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    };
    if (!multi || !e) {
        cleanup();
        result.outcome = Outcome::CantConnect;
        result.detail = "curl handle";
        return result;
    }
    set_transfer_safety_options(e, _options.url, _options.allow_http, _options.ca_file, error);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, long(RECEIVE_BUFFER));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Attempt::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &a);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Attempt::on_prereq);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &a);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Attempt::on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &a);
    // A header containing a line break is left out, as it would turn into extra header lines in
    // the request.
    for (const auto &h : _options.headers)
        if (h.find_first_of("\r\n") == std::string::npos)
            headers = curl_slist_append(headers, h.c_str());
    // Holding 100 bytes sends "Range: bytes=100-". If-Range asks for that part only while the tag
    // still matches; otherwise the server answers 200 with the whole file, which `decide()` takes
    // as a fresh start.
    if (offset > 0) {
        headers =
            curl_slist_append(headers, ("Range: bytes=" + std::to_string(offset) + "-").c_str());
        headers = curl_slist_append(headers, ("If-Range: " + validator).c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_multi_add_handle(multi, e);

    a.last_progress = _now();
    bool done = false;
    CURLcode code = CURLE_OK;
    while (!done) {
        if (stopped()) {
            // Writes out what is still gathered, so a later resume can build on it.
            a.file.close();
            cleanup();
            result.outcome = Outcome::Cancelled;
            result.received = a.received;
            return result;
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                done = true;
            }
        }
        // Leaves before the time-out test, so a transfer that has just ended is not reported as
        // timed out.
        if (done) break;
        // Measures silence, not total time: the callbacks move `last_progress` during the perform
        // call above, so a slow download goes on as long as pieces keep coming.
        if (_now() - a.last_progress > _options.timeout_ms) {
            a.file.close();
            cleanup();
            result.outcome = Outcome::TimedOut;
            result.received = a.received;
            result.status = a.status;
            return result;
        }
        // Waits at most 5 ms of real time even on a quiet connection, so the stop flag and an
        // injected clock are read again soon.
        curl_multi_poll(multi, nullptr, 0, 5, nullptr);
        _poll_tick();
    }
    bool closed_ok = a.file.close();
    cleanup();

    result.status = a.status;
    result.resumed_bytes = a.accepted ? a.response.offset : 0;
    result.received = a.received;
    result.expected = a.response.expected;
    result.declared_length = a.accepted ? a.response.declared_length : -1;
    result.etag = a.response.etag;
    result.detail = error[0] ? error : curl_easy_strerror(code);
    // The order of these checks matters: a callback's refusal also shows up as a curl write error,
    // so its own verdict must be read first. The outcome left here is not used, as `_run()`
    // replaces this result.
    if (a.restart) {
        *restart = true;
        return result;
    }
    if (a.failed) {
        result.outcome = a.failure;
        result.detail = a.detail;
        return result;
    }
    // Needs both signs, so a stop that arrives just after the last byte does not turn a finished
    // download into a cancelled one.
    if (stopped() && code == CURLE_WRITE_ERROR) {
        result.outcome = Outcome::Cancelled;
        return result;
    }
    // The last gathered bytes are written only by `close()`, so a full disk may first appear here
    // although curl reports success.
    if (!closed_ok) {
        result.outcome = Outcome::WriteFailed;
        result.detail = "write failed";
        return result;
    }
    if (code == CURLE_OK) {
        // Resuming at 100 of 200 and ending with 200 received gives a body of 100 and Ok; ending
        // at 150 is Interrupted. With no known size, one byte or more is enough, and the received
        // count becomes the expected size. An empty body is never Ok.
        int64_t body = a.received - (a.accepted ? a.response.offset : 0);
        bool complete = a.accepted && body > 0 &&
                        (a.response.expected == 0 || a.received == a.response.expected);
        result.outcome = complete ? Outcome::Ok : Outcome::Interrupted;
        if (complete && a.response.expected == 0) result.expected = a.received;
        if (complete) _update(a.received, a.received);
        return result;
    }
    // Curl failed by itself: without an accepted answer nothing reached the file, so it counts as
    // not connected.
    result.outcome = a.accepted ? Outcome::Interrupted : Outcome::CantConnect;
    return result;
}

}  // namespace engine
