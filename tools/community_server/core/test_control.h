// What a test (or, in the local configuration, the control token holder) can steer: the server
// clock, sign-in switches, a record of every request, and fault rules matched by method and path.
// Safe on any thread: the HTTP workers read it while the test writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/http_message.h"
#include "core/server_config.h"
#include "engine/io/json.h"

namespace community_server {

enum class EtagFault { None, Missing, Weak, NewPerRequest };
enum class RangeFault { None, Ignore, Always416, OtherStart, OtherTag, OtherTotal };

// One rule; the fields that are set all apply to a matching request. A rule with `status` (or
// `redirect_to`, or `raw_body`) answers instead of the handler; the others alter its reply.
struct FaultRule {
    std::string method = "*";  // "*" matches every method
    std::string path = "*";    // exact path, or a prefix ending in "*"
    int times = 0;             // matches left; 0 means every time

    std::optional<int> status;
    std::optional<std::string> error;        // with `status`: the reply's "error"
    std::optional<std::string> error_code;   // with `status`: the reply's "error_code"
    std::optional<std::string> redirect_to;  // answers 302 (or `status` when set) with Location
    std::optional<std::string> raw_body;     // answers 200 (or `status`) with exactly these bytes

    bool hang = false;
    std::optional<std::size_t> cut_after;
    bool omit_length = false;
    bool gzip_header = false;
    EtagFault etag = EtagFault::None;
    RangeFault range = RangeFault::None;
    // Members written over the JSON reply object; a null member removes the key.
    std::optional<engine::Json> patch;
    // After this rule's request was answered, the next N requests (any path) answer this status.
    int then_fail_next = 0;
    int then_fail_status = 503;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    // Lower-case names. "authorization" holds "Bearer sha256:<hex of the token>", never the token.
    std::map<std::string, std::string> headers;
    std::string body;
};

// The newest requests, oldest first, in a ring of fixed size: once full, each new request takes
// the place of the oldest, so recording costs the same however long the server runs.
class RequestRecord final {
public:
    static constexpr std::size_t DEFAULT_CAPACITY = 10000;

    explicit RequestRecord(std::size_t capacity = DEFAULT_CAPACITY);

    void push(RecordedRequest request);
    std::vector<RecordedRequest> entries() const;
    std::size_t size() const { return _entries.size(); }
    std::size_t capacity() const { return _capacity; }
    void clear();

private:
    std::size_t _capacity;
    std::vector<RecordedRequest> _entries;
    // Where the next request goes once the ring is full; it holds the oldest one.
    std::size_t _next = 0;
};

struct ControlSwitches {
    bool vote_needs_sign_in = false;
    bool vote_conflict_reply = false;
    bool sign_in_misconfigured = false;
    bool sign_in_upstream_down = false;
};

class TestControl final {
public:
    // Seconds since the Unix epoch: the set clock when one is set, else the system clock.
    std::int64_t now() const;
    void set_clock(std::int64_t unix_seconds);
    void advance_clock(std::int64_t seconds);
    void use_system_clock();

    void add_fault(FaultRule rule);
    void clear_faults();
    // The rule that applies to this request (counted down), if any; also the follow-up failures
    // armed by an earlier rule.
    std::optional<FaultRule> take_fault(const std::string &method, const std::string &path);
    // Called once a request matched by `rule` was answered.
    void arm_follow_up(const FaultRule &rule);

    void set_recording(bool on);
    void record(const HttpRequest &request);
    std::vector<RecordedRequest> recorded() const;
    void clear_recorded();

    ControlSwitches switches() const;
    void set_switches(const ControlSwitches &switches);

    std::optional<SignInMode> sign_in_override() const;
    void set_sign_in_override(std::optional<SignInMode> mode);

private:
    mutable std::mutex _mutex;
    std::optional<std::int64_t> _clock;
    std::vector<FaultRule> _faults;
    int _follow_up_left = 0;
    int _follow_up_status = 503;
    bool _recording = true;
    RequestRecord _recorded;
    ControlSwitches _switches;
    std::optional<SignInMode> _sign_in;
};

// A fault rule from its JSON form (the control API's body), or nullopt when malformed.
std::optional<FaultRule> fault_rule_from_json(const engine::Json &json);

}  // namespace community_server
