// One HTTP request run on the caller's thread without blocking: `poll()` once a frame moves it
// on and, at the end, gives the outcome. Redirects are reported, never followed; TLS peers are
// verified; the reply body is capped; the deadline counts only the time handed to `poll()`, so a
// request whose owner is paused does not time out.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class HttpTransfer {
public:
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 20.0;
    static constexpr int64_t DEFAULT_MAX_BODY_BYTES = 16 * 1024 * 1024;

    enum class Outcome {
        Pending,
        Success,          // a reply came: see `status` (any status outside 3xx)
        Redirect,         // a 3xx reply, not followed; `headers["location"]` says where
        CantStart,        // the address or the options were refused before anything was sent
        CantConnect,      // no connection (refused, unresolvable, TLS failure)
        TimedOut,         // the deadline passed
        BodyTooLarge,     // the reply was longer than the cap
        ConnectionError,  // the connection broke, or the reply was not HTTP
        Cancelled
    };

    struct Request {
        std::string method = "GET";  // GET, POST, PUT, DELETE, PATCH, HEAD
        std::string url;
        std::vector<std::string> headers;  // "Name: value"
        std::string body;
        double timeout_seconds = DEFAULT_TIMEOUT_SECONDS;
        int64_t max_body_bytes = DEFAULT_MAX_BODY_BYTES;
        // Plain http is refused unless allowed; the caller's address rule decides.
        bool allow_http = false;
        std::string ca_file;  // extra trust anchors (test certificates); "" for the system's
    };

    struct Result {
        Outcome outcome = Outcome::Pending;
        int status = 0;
        std::map<std::string, std::string> headers;  // names lower case; a later line wins
        std::string body;
        std::string error;  // the transport's own words, for the log
    };

    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer &) = delete;
    HttpTransfer &operator=(const HttpTransfer &) = delete;

    // False (outcome CantStart) when the request cannot be started; one request per object.
    bool start(const Request &request);
    // Moves the transfer on by `elapsed_seconds` of its owner's time; true once it is done.
    bool poll(double elapsed_seconds);
    void cancel();
    // Blocks until the connection has something to do or `max_ms` pass. For tools and tests
    // that drive a transfer outside a frame loop; the game never calls it.
    void wait_io(int max_ms);
    // The same for every transfer of the process that is still under way: blocks until one of
    // their connections has something to do or `max_ms` pass. False when none is under way.
    static bool wait_any_io(int max_ms);

    bool done() const { return _result.outcome != Outcome::Pending; }
    const Result &result() const { return _result; }

    static const char *outcome_name(Outcome outcome);

private:
    struct State;
    void _finish(Outcome outcome, std::string error = {});
    std::unique_ptr<State> _state;
    Result _result;
    double _elapsed = 0.0;
    double _timeout = DEFAULT_TIMEOUT_SECONDS;
    bool _started = false;
};

}  // namespace engine
