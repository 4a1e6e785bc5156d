// A file download on a worker thread that can resume: with bytes already in the file and a strong
// entity tag, it asks for the rest (Range / If-Range) and accepts a partial answer only when it
// continues those bytes exactly. Refuses content encodings, caps the size, times out on the
// injected clock, stops when told. The worker and the main thread share only the stop flag and
// the byte counters, under one mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/worker_thread.h"

namespace engine {

class StreamingDownload {
public:
    static constexpr int64_t DEFAULT_MAX_BYTES = 16 * 1024 * 1024;
    static constexpr int64_t DEFAULT_TIMEOUT_MS = 45000;
    // What curl reads from the connection at once: its largest, as the curl program's own
    // buffer is larger than curl's default and a smaller one costs more calls per byte.
    static constexpr int64_t RECEIVE_BUFFER = 512 * 1024;
    // What is gathered before one write to the file.
    static constexpr int64_t WRITE_CHUNK = 1024 * 1024;

    enum class Outcome {
        Ok,
        Cancelled,
        InvalidAddress,
        CantConnect,          // connecting or sending failed, or no answer came
        TimedOut,             // no progress for the time-out while connecting, asking or receiving
        Interrupted,          // the connection failed while receiving, or the body ended short
        HttpStatus,           // a status other than 200 / 206 (redirects included)
        UnsupportedEncoding,  // a content encoding other than identity
        ResumeNotVerified,    // a partial answer that does not continue the staged bytes
        TooLarge,             // over the cap, or over / under the stated size
        WriteFailed,          // the file could not be written
    };

    struct Response {
        int status = 0;
        std::map<std::string, std::string> headers;  // names lower case; a later line wins
        int64_t offset = 0;                          // where this answer's body starts in the file
        int64_t expected = 0;                        // the whole file's size, 0 when unknown
        int64_t declared_length = -1;                // this answer's Content-Length, -1 if none
        std::string etag;
    };

    struct Options {
        std::string url;
        std::string path;         // the file written; appended to when resuming
        int64_t resume_from = 0;  // bytes of the file already held
        std::string validator;    // their entity tag; weak or empty means start from zero
        // The whole file's size recorded with those bytes: reported with them until an answer
        // comes, so a resumed transfer shows how far along it is from its first moment.
        int64_t resume_total = 0;
        int64_t max_bytes = DEFAULT_MAX_BYTES;
        int64_t timeout_ms = DEFAULT_TIMEOUT_MS;
        std::vector<std::string> headers{"Accept-Encoding: identity"};
        bool allow_http = false;
        std::string ca_file;
        // The worker yields to the main loop and the audio thread.
        bool low_priority = false;
        // Monotonic milliseconds; called on the worker, so it must be safe to call there.
        std::function<int64_t()> clock_ms;
        // On the worker, once an answer is accepted and before its body is written (a resume
        // record can be saved here); false fails the download with WriteFailed.
        std::function<bool(const Response &)> on_accepted;
    };

    struct Result {
        Outcome outcome = Outcome::Ok;
        int status = 0;
        int64_t resumed_bytes = 0;  // bytes kept from before
        int64_t received = 0;       // size of the file at the end
        int64_t expected = 0;
        // The accepted answer's Content-Length, -1 when it stated none: an empty body that said
        // so can be told from a dropped connection.
        int64_t declared_length = -1;
        std::string etag;
        bool restarted = false;  // a resume was refused and the file fetched whole
        std::string detail;      // for the log
        bool retryable() const;
    };

    StreamingDownload() = default;
    ~StreamingDownload();  // stops and joins
    StreamingDownload(const StreamingDownload &) = delete;
    StreamingDownload &operator=(const StreamingDownload &) = delete;

    // Starts the worker; false when there is already one or it cannot be started.
    bool start(Options options);
    void stop();
    bool stopped() const;
    // Received so far (resumed bytes included) and the expected size (0 when unknown), together.
    std::pair<int64_t, int64_t> snapshot() const;
    // The worker has returned its result (join() will not wait).
    bool finished() const;
    Result join();

    // Test hook: blocks until `ready(bytes, total, finished)` holds, re-checked whenever the
    // worker reports progress or polls. Never use on the main loop of the game.
    void wait_until(const std::function<bool(int64_t, int64_t, bool)> &ready) const;

    static const char *outcome_name(Outcome outcome);

private:
    Result _run();
    Result _attempt(int64_t offset, const std::string &validator, bool first, bool *restart);
    void _update(int64_t bytes, int64_t total);
    void _poll_tick();
    int64_t _now() const;

    Options _options;
    WorkerThread _thread;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _stop = false;
    bool _finished = false;
    int64_t _bytes = 0;
    int64_t _total = 0;
    uint64_t _ticks = 0;
    Result _result;
};

}  // namespace engine
