/*
 * Steps one HttpTransfer at a time with the node's frame processing. request() starts it and turns
 * processing on, _process() polls it, and _finish() clears the node's state and emits the result.
 */
#include "engine/net/http_request.h"

namespace engine {

HttpRequest::HttpRequest() {
    set_name("HttpRequest");
}

HttpRequest::~HttpRequest() = default;

Error HttpRequest::request(const std::string &url, const std::vector<std::string> &headers,
                           const std::string &method, const std::string &body) {
    if (_transfer) return ERR_BUSY;
    if (!is_inside_tree()) {
        _last_error = "the request is not in a tree";
        return ERR_UNCONFIGURED;
    }
    HttpTransfer::Request r;
    r.method = method;
    r.url = url;
    r.headers = headers;
    r.body = body;
    r.timeout_seconds = _timeout;
    r.max_body_bytes = _max_body;
    r.allow_http = _allow_http;
    r.ca_file = _ca_file;
    auto transfer = std::make_unique<HttpTransfer>();
    if (!transfer->start(r)) {
        _last_error = transfer->result().error;
        return ERR_CANT_CONNECT;
    }
    _last_error.clear();
    // Stored only after a successful start, so a refused request leaves the node idle.
    _transfer = std::move(transfer);
    set_process(true);
    return OK;
}

void HttpRequest::cancel_request() {
    if (!_transfer) return;
    _transfer->cancel();
    // Emits from within this call, so handlers are started before cancel_request() returns.
    _finish();
}

void HttpRequest::wait_io(int max_ms) {
    // Only waits; the transfer itself moves on when _process() polls it.
    if (_transfer) _transfer->wait_io(max_ms);
}

void HttpRequest::_process(double delta) {
    if (_transfer && _transfer->poll(delta)) _finish();
}

void HttpRequest::_exit_tree() {
    // Nothing would move it on outside the tree, and its owner is going away.
    if (_transfer) cancel_request();
}

void HttpRequest::_finish() {
    // Taken out first, so a handler may start the next request on this node.
    auto transfer = std::move(_transfer);
    // Must come before the emit: a handler that starts a new request turns processing on again,
    // and that must last.
    set_process(false);
    _last_error = transfer->result().error;
    completed.emit(transfer->result());
}

}  // namespace engine
