/*
 * Runs a libmicrohttpd daemon on a loopback port and turns each request into a call of the test's
 * handler. on_request gathers the upload over several calls, then passes a TestRequest to
 * TestHttpServer::handle, which logs it and returns the scripted TestResponse. That reply moves
 * into a Body, from which read_body feeds the daemon and plays the cut or the stall. Connections
 * have threads of their own, so _mutex guards the request log and the release flag.
 */
#include "test_http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace engine::testing {

namespace {

// Belongs to the MHD response, which deletes it through free_body. It keeps its own copy of the
// reply because read_body still runs after on_request has returned.
struct Body {
    TestHttpServer *server;
    TestResponse response;
};

struct Upload {
    std::string data;
};

// The daemon calls this repeatedly, with pos at the count of bytes already sent. With a 10-byte
// body and cut_after 4, the call at 0 is limited to 4 bytes and the call at 4 returns the error
// that drops the connection.
ssize_t read_body(void *cls, uint64_t pos, char *buf, size_t max) {
    auto *b = static_cast<Body *>(cls);
    const auto &r = b->response;
    if (r.cut_after >= 0 && long(pos) >= r.cut_after) return MHD_CONTENT_READER_END_WITH_ERROR;
    if (r.stall_after >= 0 && long(pos) >= r.stall_after) {
        b->server->stall_wait();
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    if (pos >= r.body.size()) {
        // A declared size larger than the body: end by dropping the connection.
        return r.declared_size > long(r.body.size()) ? MHD_CONTENT_READER_END_WITH_ERROR
                                                     : MHD_CONTENT_READER_END_OF_STREAM;
    }
    size_t limit = r.body.size() - size_t(pos);
    if (r.cut_after >= 0) limit = std::min(limit, size_t(r.cut_after - long(pos)));
    if (r.stall_after >= 0) limit = std::min(limit, size_t(r.stall_after - long(pos)));
    size_t n = std::min(limit, max);
    std::memcpy(buf, r.body.data() + pos, n);
    return ssize_t(n);
}

void free_body(void *cls) {
    delete static_cast<Body *>(cls);
}

MHD_Result collect_header(void *cls, MHD_ValueKind, const char *key, const char *value) {
    auto *request = static_cast<TestRequest *>(cls);
    std::string name = key ? key : "";
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Names are lowered first, so a header repeated in another case lands on the same key and the
    // last value stays.
    request->headers[name] = value ? value : "";
    return MHD_YES;
}

MHD_Result on_request(void *cls, MHD_Connection *connection, const char *url, const char *method,
                      const char *, const char *upload_data, size_t *upload_data_size,
                      void **con_cls) {
    auto *server = static_cast<TestHttpServer *>(cls);
    // The first call for a request brings the headers alone. Setting con_cls marks it as begun,
    // and the daemon calls again for the body.
    if (!*con_cls) {
        *con_cls = new Upload;
        return MHD_YES;
    }
    auto *upload = static_cast<Upload *>(*con_cls);
    // A size of 0 on return reports the piece as consumed. The last call arrives with size 0 and
    // falls through to the reply.
    if (*upload_data_size) {
        upload->data.append(upload_data, *upload_data_size);
        *upload_data_size = 0;
        return MHD_YES;
    }
    TestRequest request;
    request.method = method;
    request.path = url;
    request.body = upload->data;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, collect_header, &request);
    TestResponse reply = server->handle(request);
    auto *body = new Body{server, reply};
    // chunked wins over declared_size when both are set.
    uint64_t size = reply.chunked              ? MHD_SIZE_UNKNOWN
                    : reply.declared_size >= 0 ? uint64_t(reply.declared_size)
                                               : uint64_t(reply.body.size());
    MHD_Response *response =
        MHD_create_response_from_callback(size, 16 * 1024, read_body, body, free_body);
    for (const auto &[name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    MHD_Result rc = MHD_queue_response(connection, unsigned(reply.status), response);
    // Drops only this function's reference; a queued response lives on until it is sent.
    MHD_destroy_response(response);
    return rc;
}

void on_completed(void *, MHD_Connection *, void **con_cls, MHD_RequestTerminationCode) {
    delete static_cast<Upload *>(*con_cls);
    *con_cls = nullptr;
}

}  // namespace

TestHttpServer::TestHttpServer(Handler handler) : _handler(std::move(handler)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the system pick a free port, which is read back from the daemon below.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    _daemon = MHD_start_daemon(MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD, 0,
                               nullptr, nullptr, on_request, this, MHD_OPTION_SOCK_ADDR, &addr,
                               MHD_OPTION_NOTIFY_COMPLETED, on_completed, nullptr, MHD_OPTION_END);
    if (_daemon) _port = MHD_get_daemon_info(_daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
}

TestHttpServer::TestHttpServer(Handler handler, const Tls &tls)
    : _handler(std::move(handler)), _tls(true), _certificate(tls.certificate_pem),
      _key(tls.key_pem) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The key and certificate must outlive the daemon: they are members.
    _daemon = MHD_start_daemon(
        MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_TLS, 0, nullptr,
        nullptr, on_request, this, MHD_OPTION_SOCK_ADDR, &addr, MHD_OPTION_NOTIFY_COMPLETED,
        on_completed, nullptr, MHD_OPTION_HTTPS_MEM_KEY, _key.c_str(), MHD_OPTION_HTTPS_MEM_CERT,
        _certificate.c_str(), MHD_OPTION_END);
    if (_daemon) _port = MHD_get_daemon_info(_daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
}

TestHttpServer::~TestHttpServer() {
    // Must come before the stop, which waits for the connection threads: one held in stall_wait
    // would block it for good.
    release_stalls();
    if (_daemon) MHD_stop_daemon(_daemon);
}

std::string TestHttpServer::url(const std::string &path) const {
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<TestRequest> TestHttpServer::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

TestResponse TestHttpServer::handle(const TestRequest &request) {
    {
        // The lock ends before the handler runs, so a handler may itself call requests().
        std::lock_guard lock(_mutex);
        _requests.push_back(request);
    }
    return _handler(request);
}

void TestHttpServer::release_stalls() {
    std::lock_guard lock(_mutex);
    _released = true;
    _released_cv.notify_all();
}

void TestHttpServer::stall_wait() {
    std::unique_lock lock(_mutex);
    // Nothing resets _released, so a stall reached after the release returns at once.
    _released_cv.wait(lock, [&] { return _released; });
}

}  // namespace engine::testing
