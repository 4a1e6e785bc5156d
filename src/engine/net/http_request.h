// An HTTP request that lives in the scene tree: it moves its transfer on once a frame and counts
// its deadline on the time it is processed, so a request whose node pauses with the tree does not
// time out while paused (and one set to ProcessMode::ALWAYS keeps going). Several may run at once,
// one per node. `completed` is emitted once per request, on the main loop.
//
//   auto *req = service->create_child<HttpRequest>("Request");
//   req->set_process_mode(Node::ProcessMode::ALWAYS);
//   if (req->request(url, {"Accept: application/json"}, "GET") != OK) { ... }
//   auto [result] = co_await req->completed;
//   req->queue_free();
#pragma once

#include <string>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/net/http_transfer.h"

namespace engine {

class HttpRequest : public Node {
public:
    using Result = HttpTransfer::Result;
    using Outcome = HttpTransfer::Outcome;

    Signal<Result> completed;

    HttpRequest();
    ~HttpRequest() override;

    // Starts a request. ERR_BUSY while one is running; ERR_UNCONFIGURED outside a tree (nothing
    // would move it on); ERR_CANT_CONNECT when the transfer refuses the address, method or
    // headers (`last_error()` says why). Nothing is emitted for a request that did not start.
    Error request(const std::string &url, const std::vector<std::string> &headers = {},
                  const std::string &method = "GET", const std::string &body = {});
    // Stops the running request; `completed` is emitted with Outcome::Cancelled.
    void cancel_request();
    bool is_busy() const { return _transfer != nullptr; }
    const std::string &last_error() const { return _last_error; }

    void set_timeout(double seconds) { _timeout = seconds; }
    double timeout() const { return _timeout; }
    void set_max_body_bytes(int64_t bytes) { _max_body = bytes; }
    int64_t max_body_bytes() const { return _max_body; }
    // Plain http is refused unless allowed; the caller's address rule decides.
    void set_allow_http(bool allow) { _allow_http = allow; }
    bool allow_http() const { return _allow_http; }
    void set_ca_file(std::string path) { _ca_file = std::move(path); }

    // Blocks until the connection has something to do or `max_ms` pass. For tests and tools that
    // step a tree on a manual clock; the game never calls it.
    void wait_io(int max_ms);

    const char *class_name() const override { return "HttpRequest"; }

protected:
    void _process(double delta) override;
    void _exit_tree() override;

private:
    void _finish();

    std::unique_ptr<HttpTransfer> _transfer;
    double _timeout = HttpTransfer::DEFAULT_TIMEOUT_SECONDS;
    int64_t _max_body = HttpTransfer::DEFAULT_MAX_BODY_BYTES;
    bool _allow_http = false;
    std::string _ca_file;
    std::string _last_error;
};

}  // namespace engine
