/*
 * Runs one HTTP request on its own curl multi handle, without blocking. start() checks the request
 * and sets up the handles, then repeated poll() calls move the transfer on, during which curl
 * delivers data to the State callbacks. Each ending goes through _finish(), which moves the reply
 * into the result and frees the handles. A set shared by the process, guarded by a mutex, lists
 * the live transfers so that one call can wait for all of them.
 */
#include "engine/net/http_transfer.h"

#include <curl/curl.h>

#include <sys/select.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "engine/net/curl_global.h"
#include "engine/net/url.h"

namespace engine {

namespace {

// The transfers with a live connection, for wait_any_io().
std::mutex live_mutex;
// Plain pointers that own nothing; _finish() and the destructor take them out again.
std::set<HttpTransfer *> live_transfers;

}  // namespace

// Curl holds the address of this object for its callbacks and error buffer, so it lives on the
// heap and stays in place until the handles are gone.
struct HttpTransfer::State {
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    std::string body;
    std::string method;
    int64_t max_body = DEFAULT_MAX_BODY_BYTES;
    // Tells poll() that on_body() stopped the transfer, since curl itself reports only a write
    // error.
    bool too_large = false;
    std::map<std::string, std::string> reply_headers;
    char error[CURL_ERROR_SIZE] = {};

    ~State() {
        // The easy handle leaves the multi handle before either is cleaned up. The header list
        // goes last because curl uses it without copying.
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }

    static size_t on_body(char *data, size_t size, size_t count, void *self) {
        auto *s = static_cast<State *>(self);
        size_t n = size * count;
        // Checked before appending, so the stored body stays within the cap: with a cap of 10 and
        // 8 bytes held, a block of 4 is refused whole.
        if (int64_t(s->body.size() + n) > s->max_body) {
            s->too_large = true;
            return 0;  // aborts the transfer
        }
        s->body.append(data, n);
        return n;
    }

    static size_t on_header(char *data, size_t size, size_t count, void *self) {
        auto *s = static_cast<State *>(self);
        size_t n = size * count;
        std::string line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            s->reply_headers.clear();  // a new reply (after 100 Continue) starts afresh
            return n;
        }
        std::string name, value;
        // When a name repeats, the last value replaces the earlier ones.
        if (split_header_line(line, name, value)) s->reply_headers[name] = std::move(value);
        // Ignored lines also report their full size, because any other count makes curl abort.
        return n;
    }
};

HttpTransfer::HttpTransfer() = default;
HttpTransfer::~HttpTransfer() {
    // The entry goes before the members are destroyed, so wait_any_io() cannot find a transfer
    // whose handles are being freed.
    std::lock_guard lock(live_mutex);
    live_transfers.erase(this);
}

const char *HttpTransfer::outcome_name(Outcome outcome) {
    switch (outcome) {
        case Outcome::Pending:
            return "pending";
        case Outcome::Success:
            return "success";
        case Outcome::Redirect:
            return "redirect";
        case Outcome::CantStart:
            return "can't start";
        case Outcome::CantConnect:
            return "can't connect";
        case Outcome::TimedOut:
            return "timed out";
        case Outcome::BodyTooLarge:
            return "body too large";
        case Outcome::ConnectionError:
            return "connection error";
        case Outcome::Cancelled:
            return "cancelled";
    }
    return "?";
}

// Leaves the status alone, so poll() sets it separately. A request refused before its State exists
// ends with no reply headers or body.
void HttpTransfer::_finish(Outcome outcome, std::string error) {
    _result.outcome = outcome;
    _result.error = std::move(error);
    if (_state) {
        _result.headers = std::move(_state->reply_headers);
        _result.body = std::move(_state->body);
    }
    {
        // Taken out under the lock before the State is freed, because wait_any_io() reads the
        // State of each listed transfer under the same lock.
        std::lock_guard lock(live_mutex);
        live_transfers.erase(this);
    }
    _state.reset();
}

bool HttpTransfer::start(const Request &request) {
    // An object serves one request; a second start is refused and leaves the first result
    // untouched.
    if (_started) return false;
    _started = true;
    auto url = Url::parse(request.url);
    static const char *METHODS[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"};
    // The match is exact, so "get" in lower case is refused.
    bool known_method = std::find_if(std::begin(METHODS), std::end(METHODS), [&](const char *m) {
                            return request.method == m;
                        }) != std::end(METHODS);
    if (!url || (url->scheme == "http" && !request.allow_http) || !known_method ||
        request.timeout_seconds <= 0) {
        _finish(Outcome::CantStart, "request refused: " + request.method + " " + request.url);
        return false;
    }
    // A line break inside an entry would turn it into several header lines, so the whole request
    // is refused.
    for (const auto &h : request.headers)
        if (h.find_first_of("\r\n") != std::string::npos || h.find(':') == std::string::npos) {
            _finish(Outcome::CantStart, "malformed header");
            return false;
        }
    // Comes before the first curl handle is made.
    ensure_curl_initialised();
    _state = std::make_unique<State>();
    auto &s = *_state;
    s.max_body = request.max_body_bytes;
    s.method = request.method;
    s.multi = curl_multi_init();
    s.easy = curl_easy_init();
    if (!s.multi || !s.easy) {
        _finish(Outcome::CantStart, "curl handle");
        return false;
    }
    CURL *e = s.easy;
    set_transfer_safety_options(e, request.url, request.allow_http, request.ca_file, s.error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &State::on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &State::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
    // This lets curl stop early when the reply announces its length; on_body() covers replies that
    // do not. With a cap of 0 the option is left out and on_body() refuses the first byte.
    if (request.max_body_bytes > 0)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.max_body_bytes));
    if (request.method == "HEAD") {
        // Tells curl to expect no body, whatever length the reply headers announce.
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" || !request.body.empty()) {
        if (request.method != "GET")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        // The size must be set before the copy below. Curl would otherwise measure the text itself
        // and end the body at its first zero byte.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        // Copied by curl, so the caller's request need not outlive start().
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
    // No "Expect: 100-continue" round trip for bodies.
    s.headers = curl_slist_append(s.headers, "Expect:");
    for (const auto &h : request.headers) s.headers = curl_slist_append(s.headers, h.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
    if (curl_multi_add_handle(s.multi, e) != CURLM_OK) {
        _finish(Outcome::CantStart, "curl multi");
        return false;
    }
    {
        // Listed only once the handles are ready, so a refused request never enters the set.
        std::lock_guard lock(live_mutex);
        live_transfers.insert(this);
    }
    _timeout = request.timeout_seconds;
    return true;
}

bool HttpTransfer::poll(double elapsed_seconds) {
    if (done()) return true;
    if (!_state) return false;
    // The deadline counts the time the caller passes in, not a clock, and a negative step counts
    // as zero.
    _elapsed += std::max(0.0, elapsed_seconds);
    int running = 0;
    curl_multi_perform(_state->multi, &running);
    int queued = 0;
    while (CURLMsg *msg = curl_multi_info_read(_state->multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The message belongs to the multi handle that _finish() frees, so its code is copied out,
        // and the loop is left straight after finishing.
        CURLcode code = msg->data.result;
        long status = 0;
        curl_easy_getinfo(_state->easy, CURLINFO_RESPONSE_CODE, &status);
        _result.status = int(status);
        // Prefers curl's detailed message and falls back to the general text for the code. The
        // copy is needed because _finish() frees the buffer.
        std::string error = _state->error[0] ? _state->error : curl_easy_strerror(code);
        // Tested first, or a stop caused by the cap would be reported as a connection error.
        if (_state->too_large || code == CURLE_FILESIZE_EXCEEDED) {
            _finish(Outcome::BodyTooLarge, "reply body over the cap");
        } else if (code == CURLE_OK) {
            // Success means a complete reply, not a good status: 404 ends as Success with its
            // status kept, while 302 ends as Redirect.
            _finish(status >= 300 && status < 400 ? Outcome::Redirect : Outcome::Success);
        } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
                   code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION ||
                   code == CURLE_SSL_CACERT_BADFILE || code == CURLE_UNSUPPORTED_PROTOCOL) {
            _finish(Outcome::CantConnect, error);
        } else {
            _finish(Outcome::ConnectionError, error);
        }
        return true;
    }
    // Checked after the transfer has moved on, so a reply completed in this same call wins over
    // the deadline.
    if (_elapsed >= _timeout) {
        _finish(Outcome::TimedOut, "deadline passed");
        _result.status = 0;
        return true;
    }
    return false;
}

void HttpTransfer::wait_io(int max_ms) {
    // Returns early on socket activity; poll() must still be called to handle it.
    if (_state) curl_multi_poll(_state->multi, nullptr, 0, max_ms, nullptr);
}

bool HttpTransfer::wait_any_io(int max_ms) {
    fd_set read_set, write_set, error_set;
    FD_ZERO(&read_set);
    FD_ZERO(&write_set);
    FD_ZERO(&error_set);
    int max_fd = -1;
    long wait_ms = max_ms;
    {
        std::lock_guard lock(live_mutex);
        // Returns at once without waiting when no transfer is live, so a caller's loop must pause
        // in some other way.
        if (live_transfers.empty()) return false;
        for (HttpTransfer *transfer : live_transfers) {
            if (!transfer->_state) continue;
            int fd = -1;
            // Curl adds its sockets to the shared sets and leaves fd at -1 when it has none to
            // offer.
            curl_multi_fdset(transfer->_state->multi, &read_set, &write_set, &error_set, &fd);
            max_fd = std::max(max_fd, fd);
            long timeout = -1;
            curl_multi_timeout(transfer->_state->multi, &timeout);
            // A negative value means curl has no timer. Otherwise the nearest one wins: a limit of
            // 100 ms with timers of 30 and 70 waits at most 30.
            if (timeout >= 0) wait_ms = std::min(wait_ms, timeout);
        }
    }
    // Without sockets yet (a connection being set up) curl asks to be called again shortly.
    if (max_fd < 0) wait_ms = std::min<long>(wait_ms, 5);
    // Splits milliseconds into seconds and microseconds: 1250 becomes 1 and 250000.
    timeval timeout{wait_ms / 1000, (wait_ms % 1000) * 1000};
    // The lock is released by now, so other threads can start or finish transfers during the wait.
    select(max_fd + 1, &read_set, &write_set, &error_set, &timeout);
    return true;
}

void HttpTransfer::cancel() {
    // A transfer that has already ended keeps its outcome.
    if (!done()) _finish(Outcome::Cancelled, "cancelled");
}

}  // namespace engine
