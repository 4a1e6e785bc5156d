/*
 * Holds the state that tests steer while the server runs: a settable clock, fault rules, switches,
 * a sign-in override and a record of requests. TestControl guards it all with one mutex, and
 * readers get copies, so nothing they hold changes under them. RequestRecord has no lock of its
 * own and relies on TestControl to call it with that mutex held. Faults go through two calls:
 * take_fault picks the rule for a request, and arm_follow_up makes the requests after it fail too.
 */
#include "core/test_control.h"

#include <algorithm>
#include <chrono>

#include "engine/core/log.h"
#include "engine/io/sha256.h"

namespace community_server {

namespace {

bool path_matches(const std::string &pattern, const std::string &path) {
    if (pattern == "*") return true;
    if (!pattern.empty() && pattern.back() == '*')
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == path;
}

// Recorded for assertions, but a bearer token is kept only as its digest.
std::string redacted_authorization(const std::string &value) {
    static constexpr std::string_view bearer = "Bearer ";
    // The digest still lets a test that knows the token check which one was sent. Any other scheme
    // loses its value entirely.
    if (value.starts_with(bearer))
        return "Bearer sha256:" + engine::sha256_hex(std::string_view(value).substr(bearer.size()));
    return "redacted";
}

}  // namespace

std::int64_t TestControl::now() const {
    std::lock_guard lock(_mutex);
    if (_clock) return *_clock;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The clock stands still at this value until it is set, advanced or handed back to the system.
void TestControl::set_clock(std::int64_t unix_seconds) {
    std::lock_guard lock(_mutex);
    _clock = unix_seconds;
}

// Also freezes a running system clock: advancing by 60 at 1000 leaves it at 1060. now() takes the
// mutex itself, so it is called before the lock here.
void TestControl::advance_clock(std::int64_t seconds) {
    std::int64_t base = now();
    std::lock_guard lock(_mutex);
    _clock = base + seconds;
}

void TestControl::use_system_clock() {
    std::lock_guard lock(_mutex);
    _clock.reset();
}

void TestControl::add_fault(FaultRule rule) {
    std::lock_guard lock(_mutex);
    _faults.push_back(std::move(rule));
}

// Pending follow-up failures are cancelled as well; otherwise requests would go on failing with no
// rule left.
void TestControl::clear_faults() {
    std::lock_guard lock(_mutex);
    _faults.clear();
    _follow_up_left = 0;
}

std::optional<FaultRule> TestControl::take_fault(const std::string &method,
                                                 const std::string &path) {
    std::lock_guard lock(_mutex);
    // Follow-up failures come first and hit any method and path, without using up a matching rule.
    // They carry only the status, with everything else at its default.
    if (_follow_up_left > 0) {
        --_follow_up_left;
        FaultRule failure;
        failure.status = _follow_up_status;
        return failure;
    }
    // The earliest added match wins, so a broad rule added first hides a narrower one behind it.
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        if ((it->method != "*" && it->method != method) || !path_matches(it->path, path)) continue;
        // Copied before the count changes, because erasing the entry would invalidate the
        // iterator.
        FaultRule rule = *it;
        // A rule with times 2 drops to 1, then to 0 and is removed on its second use. One with 0
        // or less is never used up.
        if (it->times > 0 && --it->times == 0) _faults.erase(it);
        return rule;
    }
    return std::nullopt;
}

// take_fault does not do this itself; its caller has to pass the rule on. A new rule replaces what
// is left of an earlier follow-up instead of adding to it.
void TestControl::arm_follow_up(const FaultRule &rule) {
    if (rule.then_fail_next <= 0) return;
    std::lock_guard lock(_mutex);
    _follow_up_left = rule.then_fail_next;
    _follow_up_status = rule.then_fail_status;
}

void TestControl::set_recording(bool on) {
    std::lock_guard lock(_mutex);
    _recording = on;
}

// At least one slot, since push would otherwise take a remainder by zero.
RequestRecord::RequestRecord(std::size_t capacity)
    : _capacity(std::max<std::size_t>(capacity, 1)) {}

void RequestRecord::push(RecordedRequest request) {
    if (_entries.size() < _capacity) {
        _entries.push_back(std::move(request));
        return;
    }
    // Once full, _next marks the oldest entry, which is overwritten. With capacity 3, pushing A,
    // B, C, D puts D in slot 0 and moves _next to 1.
    _entries[_next] = std::move(request);
    _next = (_next + 1) % _capacity;
}

std::vector<RecordedRequest> RequestRecord::entries() const {
    std::vector<RecordedRequest> out;
    out.reserve(_entries.size());
    // Starts at the oldest entry, so the example above reads B, C, D. Until the ring is full _next
    // is 0 and this is plain insertion order.
    for (std::size_t i = 0; i < _entries.size(); ++i)
        out.push_back(_entries[(_next + i) % _entries.size()]);
    return out;
}

void RequestRecord::clear() {
    _entries.clear();
    // A leftover position would make entries() start in the middle of the next, partly filled
    // record.
    _next = 0;
}

void TestControl::record(const HttpRequest &request) {
    {
        std::lock_guard lock(_mutex);
        // Leaves early so that requests are not copied while recording is off.
        if (!_recording) return;
    }
    // Copied and redacted outside the lock, which every request takes: only the move into the
    // ring happens under it.
    RecordedRequest entry{request.method, request.path, request.headers, request.body};
    if (auto it = entry.headers.find("authorization"); it != entry.headers.end())
        it->second = redacted_authorization(it->second);
    entry.headers.erase("x-control-token");
    std::lock_guard lock(_mutex);
    // Asked again because recording may have been switched off while the copy was made.
    if (_recording) _recorded.push(std::move(entry));
}

std::vector<RecordedRequest> TestControl::recorded() const {
    std::lock_guard lock(_mutex);
    return _recorded.entries();
}

void TestControl::clear_recorded() {
    std::lock_guard lock(_mutex);
    _recorded.clear();
}

ControlSwitches TestControl::switches() const {
    std::lock_guard lock(_mutex);
    return _switches;
}

void TestControl::set_switches(const ControlSwitches &switches) {
    std::lock_guard lock(_mutex);
    _switches = switches;
}

std::optional<SignInMode> TestControl::sign_in_override() const {
    std::lock_guard lock(_mutex);
    return _sign_in;
}

void TestControl::set_sign_in_override(std::optional<SignInMode> mode) {
    // Said as loudly as at start-up: from now on any named player gets a session.
    if (mode == SignInMode::DeviceProfile)
        engine::log_warning(
            "Device-profile sign-in is on: any named player gets a session (tests only).");
    std::lock_guard lock(_mutex);
    _sign_in = mode;
}

// Fields left out keep a default, while a value of the wrong type or an unknown etag or range word
// rejects the whole rule, so a misspelt fault does not silently become a harmless one.
std::optional<FaultRule> fault_rule_from_json(const engine::Json &json) {
    if (!json.is_object()) return std::nullopt;
    FaultRule rule;
    try {
        rule.method = json.value("method", std::string("*"));
        rule.path = json.value("path", std::string("*"));
        // Left out, the count is 0, which take_fault treats as a rule that stays until cleared.
        rule.times = json.value("times", 0);
        if (json.contains("status")) rule.status = json.at("status").get<int>();
        if (json.contains("error")) rule.error = json.at("error").get<std::string>();
        if (json.contains("error_code")) rule.error_code = json.at("error_code").get<std::string>();
        if (json.contains("redirect_to"))
            rule.redirect_to = json.at("redirect_to").get<std::string>();
        if (json.contains("raw_body")) rule.raw_body = json.at("raw_body").get<std::string>();
        rule.hang = json.value("hang", false);
        if (json.contains("cut_after")) rule.cut_after = json.at("cut_after").get<std::size_t>();
        rule.omit_length = json.value("omit_length", false);
        rule.gzip_header = json.value("gzip", false);
        const std::string etag = json.value("etag", std::string());
        if (etag == "missing")
            rule.etag = EtagFault::Missing;
        else if (etag == "weak")
            rule.etag = EtagFault::Weak;
        else if (etag == "new")
            rule.etag = EtagFault::NewPerRequest;
        else if (!etag.empty())
            return std::nullopt;
        const std::string range = json.value("range", std::string());
        if (range == "ignore")
            rule.range = RangeFault::Ignore;
        else if (range == "416")
            rule.range = RangeFault::Always416;
        else if (range == "other_start")
            rule.range = RangeFault::OtherStart;
        else if (range == "other_tag")
            rule.range = RangeFault::OtherTag;
        else if (range == "other_total")
            rule.range = RangeFault::OtherTotal;
        else if (!range.empty())
            return std::nullopt;
        if (json.contains("patch")) {
            if (!json.at("patch").is_object()) return std::nullopt;
            rule.patch = json.at("patch");
        }
        rule.then_fail_next = json.value("then_fail_next", 0);
        rule.then_fail_status = json.value("then_fail_status", 503);
    } catch (const engine::Json::exception &) {
        // Reading a field as the wrong type throws, for example text given as status; the caller
        // sees the same nullopt as for an unknown word.
        return std::nullopt;
    }
    return rule;
}

}  // namespace community_server
