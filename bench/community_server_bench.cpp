// The local community server under a long run of requests on one kept-alive loopback connection,
// as a load tool would send them: 50 000 requests for the sign-in configuration, with the rate of
// the first and the last 10 000 reported side by side. The server records every request in its
// test configuration, and that record must not make later requests slower than early ones
// (last_rate / first_rate stays near 1).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/community_server.h"

namespace {

// Runs the server in the benchmark's own process and drives it from one blocking client, which
// sends a request only after the previous reply has been read whole. The client's buffer carries
// received bytes from call to call, and a successful get() removes exactly one reply from it. The
// benchmark gives up at the first status other than 200. The client is destroyed at the end of the
// pass, before the server is stopped.
constexpr int TOTAL_REQUESTS = 50000;
// The total must be at least twice this; otherwise the clock would restart for the last window
// before the first one had been recorded.
constexpr int WINDOW = 10000;

// A blocking HTTP/1.1 client on one connection that reads each reply by its length.
class KeptAliveClient {
public:
    explicit KeptAliveClient(std::uint16_t port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_fd < 0) return;
        // Without this option a small write can be held back until earlier data is acknowledged,
        // and the rate would include that delay.
        int one = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    ~KeptAliveClient() {
        if (_fd >= 0) ::close(_fd);
    }
    KeptAliveClient(const KeptAliveClient &) = delete;
    KeptAliveClient &operator=(const KeptAliveClient &) = delete;

    bool connected() const { return _fd >= 0; }

    // The status of one GET, or 0 when the connection failed or the reply was malformed.
    int get(const std::string &request) {
        if (!write_all(request)) return 0;
        std::size_t header_end;
        while ((header_end = _buffer.find("\r\n\r\n")) == std::string::npos)
            if (!read_more()) return 0;
        const std::string head = _buffer.substr(0, header_end);
        int status = 0;
        // Twelve characters is the length of a minimal status line such as "HTTP/1.1 200"; %*c
        // skips the minor version digit.
        if (head.size() < 12 || std::sscanf(head.c_str(), "HTTP/1.%*c %d", &status) != 1) return 0;
        std::size_t length = 0;
        // Starting at the first line break passes over the status line. The head was cut before
        // the blank line, so its last header has no break after it and runs to the end.
        for (std::size_t at = head.find("\r\n"); at != std::string::npos;
             at = head.find("\r\n", at + 2)) {
            const std::size_t end = head.find("\r\n", at + 2);
            std::string line = head.substr(at + 2, end == std::string::npos ? end : end - at - 2);
            for (char &c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (line.starts_with("content-length:"))
                length = std::strtoul(line.c_str() + 15, nullptr, 10);
        }
        // The 4 counts the \r\n\r\n after the head: with header_end 120 and length 300 the reply
        // ends at byte 424. Without a length header the body counts as empty.
        const std::size_t whole = header_end + 4 + length;
        while (_buffer.size() < whole)
            if (!read_more()) return 0;
        // Bytes past this reply stay for the next call, which needs the buffer to begin with a
        // status line.
        _buffer.erase(0, whole);
        return status;
    }

private:
    bool write_all(const std::string &data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // A send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed
            // connection an error return instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool read_more() {
        char chunk[16384];
        const ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        _buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int _fd = -1;
    std::string _buffer;
};

void BM_ServerRateOverFiftyThousandRequests(benchmark::State &state) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / "velmora-community-server-bench").string();
    std::filesystem::create_directories(folder);
    setenv("VELMORA_USER_DIR", folder.c_str(), 1);
    community_server::ServerConfig config;
    config.mode = community_server::ServerMode::Test;
    config.log_requests = false;
    community_server::CommunityServer server(config);
    std::string error;
    if (!server.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string request =
        "GET /auth/config HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n\r\n";
    double first_rate = 0.0;
    double last_rate = 0.0;
    for (auto _ : state) {
        server.control().clear_recorded();
        KeptAliveClient client(server.port());
        if (!client.connected()) {
            state.SkipWithError("could not connect to the server");
            break;
        }
        using Clock = std::chrono::steady_clock;
        Clock::time_point window_start = Clock::now();
        for (int i = 1; i <= TOTAL_REQUESTS; ++i) {
            if (client.get(request) != 200) {
                state.SkipWithError("a request was not answered with 200");
                break;
            }
            if (i == WINDOW || i == TOTAL_REQUESTS) {
                const double seconds =
                    std::chrono::duration<double>(Clock::now() - window_start).count();
                (i == WINDOW ? first_rate : last_rate) = WINDOW / seconds;
            }
            // Comes after the reply to request 40 000, so the last window covers 40 001 to 50 000.
            // Ten thousand replies in 0.5 s give a rate of 20 000.
            if (i == TOTAL_REQUESTS - WINDOW) window_start = Clock::now();
        }
    }
    server.stop();
    state.SetItemsProcessed(state.iterations() * TOTAL_REQUESTS);
    state.counters["first_10k_per_s"] = first_rate;
    state.counters["last_10k_per_s"] = last_rate;
    state.counters["last_over_first"] = first_rate > 0.0 ? last_rate / first_rate : 0.0;
}
// Wall time is used because the client thread sleeps in recv while it waits, and its processor
// time would leave that out.
BENCHMARK(BM_ServerRateOverFiftyThousandRequests)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
