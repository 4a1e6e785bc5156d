#include "core/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace community_server {

// Per-request state kept between the calls that libmicrohttpd makes while the body arrives.
struct HttpServer::Connection {
    HttpRequest request;
    std::size_t limit = 0;
    bool too_large = false;
    bool held = false;
    bool released = false;
    HttpResponse pending;
};

struct HttpServerAccess {
    static MHD_Result queue(MHD_Connection *connection, const HttpResponse &reply);
    static MHD_Result on_request(void *cls, MHD_Connection *connection, const char *url,
                                 const char *method, const char *version, const char *upload_data,
                                 size_t *upload_data_size, void **state);
    static void on_completed(void *cls, MHD_Connection *connection, void **state,
                             MHD_RequestTerminationCode code);
};

namespace {

// Keeps the path exactly as sent: the router splits it first and decodes each segment, so an
// encoded "/" can never change which endpoint a request reaches.
size_t keep_escaped(void *, MHD_Connection *, char *text) {
    return std::strlen(text);
}

MHD_Result collect_header(void *cls, MHD_ValueKind, const char *key, const char *value) {
    auto *headers = static_cast<std::map<std::string, std::string> *>(cls);
    std::string name = key ? key : "";
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    (*headers)[name] = value ? value : "";
    return MHD_YES;
}

std::string client_address(MHD_Connection *connection) {
    const MHD_ConnectionInfo *info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr *address = info->client_addr;
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text,
                  sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr, text,
                  sizeof text);
    return text;
}

struct StreamedBody {
    std::string bytes;
    std::size_t stop_at = 0;  // where the body is cut (bytes.size() when not cut)
    bool cut = false;
};

ssize_t read_streamed(void *cls, uint64_t pos, char *buffer, size_t max) {
    auto *body = static_cast<StreamedBody *>(cls);
    if (pos >= body->stop_at)
        return body->cut ? MHD_CONTENT_READER_END_WITH_ERROR : MHD_CONTENT_READER_END_OF_STREAM;
    std::size_t count = std::min<std::size_t>(max, body->stop_at - pos);
    std::memcpy(buffer, body->bytes.data() + pos, count);
    return static_cast<ssize_t>(count);
}

void free_streamed(void *cls) {
    delete static_cast<StreamedBody *>(cls);
}

}  // namespace

MHD_Result HttpServerAccess::queue(MHD_Connection *connection, const HttpResponse &reply) {
    MHD_Response *response = nullptr;
    if (reply.cut_after || reply.omit_length) {
        auto *body = new StreamedBody{reply.body, reply.body.size(), false};
        if (reply.cut_after && *reply.cut_after < reply.body.size()) {
            body->stop_at = *reply.cut_after;
            body->cut = true;
        }
        uint64_t size = reply.omit_length ? MHD_SIZE_UNKNOWN : reply.body.size();
        response = MHD_create_response_from_callback(size, 32 * 1024, &read_streamed, body,
                                                     &free_streamed);
        if (!response) delete body;
    } else {
        response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char *>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return MHD_NO;
    for (const auto &[name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    MHD_Result result =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result HttpServerAccess::on_request(void *cls, MHD_Connection *connection, const char *url,
                                        const char *method, const char *, const char *upload_data,
                                        size_t *upload_data_size, void **state) {
    auto *server = static_cast<HttpServer *>(cls);
    auto *request_state = static_cast<HttpServer::Connection *>(*state);
    if (!request_state) {
        request_state = new HttpServer::Connection();
        *state = request_state;
        HttpRequest &request = request_state->request;
        request.method = method ? method : "";
        request.path = url ? url : "";
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &collect_header, &request.headers);
        request.client_address = client_address(connection);
        request_state->limit = server->_body_limit(request.method, request.path);
        std::string stated = request.header("content-length");
        if (!stated.empty()) {
            unsigned long long length = 0;
            auto [end, error] =
                std::from_chars(stated.data(), stated.data() + stated.size(), length);
            if (error != std::errc() || end != stated.data() + stated.size() ||
                length > request_state->limit) {
                // Refused before a byte of the body is read; the connection closes afterwards.
                request_state->too_large = true;
                return queue(connection, server->_too_large(request));
            }
        }
        return MHD_YES;
    }
    if (request_state->released) return queue(connection, request_state->pending);
    if (*upload_data_size != 0) {
        if (!request_state->too_large) {
            if (request_state->request.body.size() + *upload_data_size > request_state->limit) {
                request_state->too_large = true;
                request_state->request.body.clear();
                request_state->request.body.shrink_to_fit();
            } else {
                request_state->request.body.append(upload_data, *upload_data_size);
            }
        }
        *upload_data_size = 0;
        return MHD_YES;
    }
    if (request_state->too_large)
        return queue(connection, server->_too_large(request_state->request));
    const std::uint64_t releases_seen = server->_releases();
    HttpResponse reply = server->_handler(request_state->request);
    if (reply.hang) {
        reply.hang = false;
        request_state->pending = std::move(reply);
        if (server->_hold(request_state, connection, releases_seen)) return MHD_YES;
        return queue(connection, request_state->pending);
    }
    return queue(connection, reply);
}

void HttpServerAccess::on_completed(void *cls, MHD_Connection *, void **state,
                                    MHD_RequestTerminationCode) {
    auto *server = static_cast<HttpServer *>(cls);
    auto *request_state = static_cast<HttpServer::Connection *>(*state);
    if (!request_state) return;
    {
        std::lock_guard lock(server->_held_mutex);
        std::erase_if(server->_held,
                      [&](const auto &entry) { return entry.first == request_state; });
    }
    delete request_state;
    *state = nullptr;
}

HttpServer::HttpServer(Handler handler, BodyLimit body_limit, TooLarge too_large)
    : _handler(std::move(handler)),
      _body_limit(std::move(body_limit)),
      _too_large(std::move(too_large)) {}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::start(const HttpServerOptions &options, std::string &error) {
    if (_daemon) return true;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    if (inet_pton(AF_INET, options.bind_address.c_str(), &address.sin_addr) != 1) {
        error = "Unusable bind address: " + options.bind_address;
        return false;
    }
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    bool tls = !options.tls_certificate.empty() || !options.tls_key.empty();
    if (tls) {
        if (options.tls_certificate.empty() || options.tls_key.empty()) {
            error = "TLS needs both a certificate and a key.";
            return false;
        }
        flags |= MHD_USE_TLS;
    }
    std::vector<MHD_OptionItem> items;
    items.push_back({MHD_OPTION_SOCK_ADDR, 0, &address});
    items.push_back({MHD_OPTION_THREAD_POOL_SIZE,
                     static_cast<intptr_t>(std::max(1u, options.threads)), nullptr});
    items.push_back({MHD_OPTION_CONNECTION_TIMEOUT, 120, nullptr});
    items.push_back(
        {MHD_OPTION_UNESCAPE_CALLBACK, reinterpret_cast<intptr_t>(&keep_escaped), nullptr});
    items.push_back({MHD_OPTION_NOTIFY_COMPLETED,
                     reinterpret_cast<intptr_t>(&HttpServerAccess::on_completed), this});
    if (tls) {
        items.push_back(
            {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char *>(options.tls_certificate.c_str())});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char *>(options.tls_key.c_str())});
    }
    items.push_back({MHD_OPTION_END, 0, nullptr});
    _daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &HttpServerAccess::on_request, this,
                               MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
    if (!_daemon) {
        error = tls ? "Unable to start the HTTPS listener (port in use or unusable certificate)."
                    : "Unable to start the HTTP listener (port in use?).";
        return false;
    }
    const MHD_DaemonInfo *info = MHD_get_daemon_info(_daemon, MHD_DAEMON_INFO_BIND_PORT);
    _port = info ? info->port : options.port;
    return true;
}

void HttpServer::stop() {
    if (!_daemon) return;
    release_held();
    MHD_stop_daemon(_daemon);
    _daemon = nullptr;
    _port = 0;
}

std::uint64_t HttpServer::_releases() const {
    std::lock_guard lock(_held_mutex);
    return _release_count;
}

bool HttpServer::_hold(Connection *connection, MHD_Connection *mhd_connection,
                       std::uint64_t releases_seen) {
    std::lock_guard lock(_held_mutex);
    if (_release_count != releases_seen) return false;
    connection->held = true;
    _held.emplace_back(connection, mhd_connection);
    MHD_suspend_connection(mhd_connection);
    return true;
}

void HttpServer::release_held() {
    std::lock_guard lock(_held_mutex);
    ++_release_count;
    for (auto &[connection, mhd_connection] : _held) {
        connection->released = true;
        MHD_resume_connection(mhd_connection);
    }
    _held.clear();
}

std::size_t HttpServer::held_count() const {
    std::lock_guard lock(_held_mutex);
    return _held.size();
}

}  // namespace community_server
