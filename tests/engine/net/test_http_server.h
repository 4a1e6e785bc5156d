// A scripted HTTP server on 127.0.0.1 at a free port for the network tests: each test says what
// to answer (status, headers, body, a cut or a stall part-way through the body) and reads back
// every request it received.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct MHD_Daemon;

namespace engine::testing {

struct TestRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names lower case
    std::string body;
    std::string header(const std::string &name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct TestResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool chunked = false;     // no Content-Length: the body goes out chunked
    long cut_after = -1;      // drop the connection after this many body bytes
    long stall_after = -1;    // stop sending after this many body bytes until released
    long declared_size = -1;  // a Content-Length other than the body's size
};

class TestHttpServer {
public:
    using Handler = std::function<TestResponse(const TestRequest &)>;

    struct Tls {
        std::string certificate_pem;
        std::string key_pem;
    };

    explicit TestHttpServer(Handler handler);
    // Serves https with this certificate and key.
    TestHttpServer(Handler handler, const Tls &tls);
    ~TestHttpServer();

    bool ok() const { return _daemon != nullptr; }
    int port() const { return _port; }
    std::string url(const std::string &path) const;
    std::vector<TestRequest> requests() const;
    // Lets every stalled body go on (they then drop the connection).
    void release_stalls();

    // Internal, used by the server's callbacks.
    TestResponse handle(const TestRequest &request);
    void stall_wait();

private:
    Handler _handler;
    MHD_Daemon *_daemon = nullptr;
    int _port = 0;
    bool _tls = false;
    std::string _certificate;
    std::string _key;
    mutable std::mutex _mutex;
    std::condition_variable _released_cv;
    bool _released = false;
    std::vector<TestRequest> _requests;
};

}  // namespace engine::testing
