// Loopback download throughput of the streaming download (worker thread, file written as it
// arrives), paired with the curl program fetching the same file (started without a shell, so
// process start is not counted against it), and against a plain copy of the same file on disk,
// which shows what the transport costs over the disk alone.
#include <benchmark/benchmark.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/net/streaming_download.h"
#include "paired.h"

// Serves generated bytes from an in-process HTTP server on a port the system picks, and times
// fetching them into a temporary folder. One benchmark times the streaming download alone, one
// alternates it with a curl child process on the same URL, and one copies a file with no network
// at all. All of them take their bytes from the same generated buffer, and each removes its folder
// at the end, after the server has stopped where there is one.
extern char **environ;

namespace {

constexpr size_t FILE_BYTES = 8 * 1024 * 1024;
constexpr size_t LARGE_FILE_BYTES = 64 * 1024 * 1024;

// The largest file; smaller ones are its start.
const std::string &payload() {
    // Built once, on the first call. Initialization of a local static is thread-safe, which
    // matters because the server's own thread calls this as well as the benchmark thread.
    static const std::string bytes = [] {
        std::string s(LARGE_FILE_BYTES, '\0');
        uint32_t x = 1;
        for (auto &c : s) {
            // Unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same bytes
            // in every run. The top byte is taken because the low bits of such a generator repeat
            // quickly. The first step gives x = 1015568748, so the first byte is 60.
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        return s;
    }();
    return bytes;
}

// "/large" serves the 64 MiB file, anything else the 8 MiB one.
MHD_Result answer(void *, MHD_Connection *connection, const char *url, const char *, const char *,
                  const char *, size_t *, void **con_cls) {
    // The library calls this more than once per request with the same slot. A non-null value only
    // marks the first call as done; the stored pointer is not read back.
    if (!*con_cls) {
        *con_cls = connection;  // headers first; answer on the second call
        return MHD_YES;
    }
    size_t size = std::string(url) == "/large" ? LARGE_FILE_BYTES : FILE_BYTES;
    // PERSISTENT means the library neither copies nor frees the buffer, so it must outlive the
    // response; the static string does.
    MHD_Response *r =
        MHD_create_response_from_buffer(size, (void *)payload().data(), MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(r, "ETag", "\"bench\"");
    MHD_Result rc = MHD_queue_response(connection, 200, r);
    // Drops this function's reference only; the queued response keeps its own until it has been
    // sent.
    MHD_destroy_response(r);
    return rc;
}

std::filesystem::path bench_dir() {
    auto dir = std::filesystem::temp_directory_path() /
               ("velmora_download_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_StreamingDownloadLoopback(benchmark::State &state) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    MHD_Daemon *daemon =
        MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD, 0, nullptr, nullptr, answer, nullptr,
                         MHD_OPTION_SOCK_ADDR, &addr, MHD_OPTION_END);
    if (!daemon) {
        state.SkipWithError("no loopback server");
        return;
    }
    // The address was bound with port 0, so the real port is known only after the server has
    // started.
    int port = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
    auto target = bench_dir() / "download.bin";
    for (auto _ : state) {
        engine::StreamingDownload download;
        engine::StreamingDownload::Options o;
        o.url = "http://127.0.0.1:" + std::to_string(port) + "/file";
        o.path = target.string();
        o.allow_http = true;
        download.start(o);
        auto result = download.join();
        if (result.outcome != engine::StreamingDownload::Outcome::Ok) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
    MHD_stop_daemon(daemon);
    std::filesystem::remove_all(target.parent_path());
}
BENCHMARK(BM_StreamingDownloadLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the curl program on `url` into `path`; false when it cannot start or fails.
bool run_curl(const std::string &url, const std::string &path) {
    // With -f an HTTP error gives a non-zero exit status instead of a saved error page, so
    // run_curl can report it.
    std::vector<std::string> args = {"curl", "-s", "-f", "-o", path, url};
    std::vector<char *> argv;
    // These pointers refer to the strings in args, which must stay unchanged until the process has
    // been spawned.
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file size in MiB is the argument (8 or 64).
void BM_StreamingDownloadVsCurl(benchmark::State &state) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    MHD_Daemon *daemon =
        MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD, 0, nullptr, nullptr, answer, nullptr,
                         MHD_OPTION_SOCK_ADDR, &addr, MHD_OPTION_END);
    if (!daemon) {
        state.SkipWithError("no loopback server");
        return;
    }
    const bool large = state.range(0) == 64;
    const int port = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(port) + (large ? "/large" : "/file");
    const auto dir = bench_dir();
    const std::string ours = (dir / "download.bin").string(), theirs = (dir / "curl.bin").string();
    // An untimed first run finds a missing curl before any measurement. Its request also makes the
    // server generate the payload, so that cost stays out of the timed pairs.
    if (!run_curl(url, theirs)) {
        state.SkipWithError("no curl program, or it failed");
    } else {
        velmora_bench::Paired paired;
        for (auto _ : state) {
            bool ok = true;
            state.SetIterationTime(paired.project([&] {
                engine::StreamingDownload download;
                engine::StreamingDownload::Options o;
                o.url = url;
                o.path = ours;
                o.allow_http = true;
                o.max_bytes = int64_t(LARGE_FILE_BYTES) * 2;
                download.start(o);
                ok = download.join().outcome == engine::StreamingDownload::Outcome::Ok;
            }));
            // run_curl stands before && ok so that curl runs even when the streaming download
            // failed. The other order would skip it and leave the pair without its baseline.
            paired.baseline([&] { ok = run_curl(url, theirs) && ok; });
            if (!ok) {
                state.SkipWithError("a download failed");
                break;
            }
        }
        paired.report(state, "rate_vs_curl", true);
        state.SetBytesProcessed(int64_t(state.iterations()) *
                                int64_t(large ? LARGE_FILE_BYTES : FILE_BYTES));
    }
    MHD_stop_daemon(daemon);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StreamingDownloadVsCurl)
    ->Arg(8)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5);

void BM_PlainFileCopy(benchmark::State &state) {
    auto dir = bench_dir();
    auto source = dir / "source.bin", target = dir / "copy.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first copy reads it.
    std::ofstream(source, std::ios::binary).write(payload().data(), std::streamsize(FILE_BYTES));
    for (auto _ : state) {
        // Without overwrite_existing the second iteration would throw, because the target is
        // already there.
        std::filesystem::copy_file(source, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
