// Loopback download throughput of the streaming download (worker thread, file written as it
// arrives) against a plain copy of the same file on disk: the ratio shows what the transport
// costs over the disk alone.
#include <benchmark/benchmark.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/net/streaming_download.h"

namespace {

constexpr size_t FILE_BYTES = 8 * 1024 * 1024;

const std::string &payload() {
    static const std::string bytes = [] {
        std::string s(FILE_BYTES, '\0');
        uint32_t x = 1;
        for (auto &c : s) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        return s;
    }();
    return bytes;
}

MHD_Result answer(void *, MHD_Connection *connection, const char *, const char *, const char *,
                  const char *, size_t *, void **con_cls) {
    if (!*con_cls) {
        *con_cls = connection;  // headers first; answer on the second call
        return MHD_YES;
    }
    MHD_Response *r = MHD_create_response_from_buffer(payload().size(), (void *)payload().data(),
                                                      MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(r, "ETag", "\"bench\"");
    MHD_Result rc = MHD_queue_response(connection, 200, r);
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
    MHD_Daemon *daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD, 0, nullptr, nullptr,
                                          answer, nullptr, MHD_OPTION_SOCK_ADDR, &addr,
                                          MHD_OPTION_END);
    if (!daemon) {
        state.SkipWithError("no loopback server");
        return;
    }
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

void BM_PlainFileCopy(benchmark::State &state) {
    auto dir = bench_dir();
    auto source = dir / "source.bin", target = dir / "copy.bin";
    std::ofstream(source, std::ios::binary).write(payload().data(), std::streamsize(payload().size()));
    for (auto _ : state) {
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
