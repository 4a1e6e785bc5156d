// The HTTP layer on libmicrohttpd: parses requests, caps bodies before reading them, hands each
// complete request to one handler and sends exactly the status, headers and bytes it returns.
// Nothing is compressed or sliced by range here; that is the handler's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/http_message.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace community_server {

struct HttpServerOptions {
    // "127.0.0.1" or "0.0.0.0".
    std::string bind_address = "127.0.0.1";
    std::uint16_t port = 0;
    unsigned threads = 4;
    // PEM texts; both set means HTTPS.
    std::string tls_certificate;
    std::string tls_key;
};

class HttpServer final {
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // The largest body accepted for a method and path; a longer one is answered 413 unread.
    using BodyLimit =
        std::function<std::size_t(const std::string &method, const std::string &path)>;
    // The reply for a request whose body passes its limit (a 413); it is sent without reading
    // the body. The request holds its method, path and headers only.
    using TooLarge = std::function<HttpResponse(const HttpRequest &)>;

    HttpServer(Handler handler, BodyLimit body_limit, TooLarge too_large);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // False with `error` set when the socket cannot be bound or TLS cannot be set up.
    bool start(const HttpServerOptions &options, std::string &error);
    // Releases held replies, then stops accepting and joins the worker threads.
    void stop();
    bool running() const { return _daemon != nullptr; }
    std::uint16_t port() const { return _port; }

    // Lets every reply held by a hang fault go out.
    void release_held();
    std::size_t held_count() const;

    struct Connection;

private:
    friend struct HttpServerAccess;
    // Holds the connection unless a release came while its reply was being made (false then),
    // so a release never misses a reply that took its hang fault just before.
    bool _hold(Connection *connection, MHD_Connection *mhd_connection, std::uint64_t releases_seen);
    std::uint64_t _releases() const;

    Handler _handler;
    BodyLimit _body_limit;
    TooLarge _too_large;
    MHD_Daemon *_daemon = nullptr;
    std::uint16_t _port = 0;
    mutable std::mutex _held_mutex;
    std::vector<std::pair<Connection *, MHD_Connection *>> _held;
    std::uint64_t _release_count = 0;
};

}  // namespace community_server
