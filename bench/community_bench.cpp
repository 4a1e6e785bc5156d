// The community client against the local community server on loopback: one search round trip
// through the service, and a 5 MiB level fetched by the resumable download, side by side with the
// curl program fetching the same file (when it is installed) for a throughput ratio. The server
// speaks https with a certificate made for this run by the openssl program, so the client's
// address rule (plain http only in a debug build) holds in every build; the client trusts that
// certificate's authority through the option only code can set.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/community_server.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/io/paths.h"
#include "engine/net/http_transfer.h"
#include "engine/net/streaming_download.h"
#include "game/community/community_level_service.h"
#include "game/core/privacy_settings.h"
#include "game/core/project_keys.h"

extern char **environ;

namespace {

engine::Json level_of(const std::string &title, std::size_t objects, std::size_t padding) {
    engine::Json list = engine::Json::array();
    list.push_back({{"object_id", "start"}, {"asset_id", "system:start"}});
    list.push_back({{"object_id", "finish"}, {"asset_id", "system:finish"}});
    for (std::size_t i = 0; i < objects; ++i)
        list.push_back(
            {{"object_id", "piece-" + std::to_string(i) + "-" + std::string(padding, 'p')},
             {"asset_id", "system:checkpoint"}});
    return {{"schema", "velmora-community-level"},
            {"schema_version", 1},
            {"title", title},
            {"creator", "Bench"},
            {"lives", 5},
            {"environment", "default_sky"},
            {"music", "none"},
            {"test_passed", true},
            {"objects", list}};
}

// Runs a program found on the PATH without a shell, its output dropped; true when it exits with
// status 0.
bool run_program(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A throwaway authority and a certificate for 127.0.0.1 it signed, valid for a day, in `folder`:
// ca.pem, server.pem and server.key. The authority's key is deleted once it has signed.
bool make_loopback_certificate(const std::string &folder) {
    const std::string ca_key = folder + "/ca.key", ca = folder + "/ca.pem",
                      key = folder + "/server.key", request = folder + "/server.csr",
                      extensions = folder + "/server.ext", certificate = folder + "/server.pem";
    {
        std::ofstream ext(extensions);
        ext << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    }
    const bool ok =
        run_program({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key,
                     "-out", ca, "-days", "1", "-subj", "/CN=Velmora bench loopback CA"}) &&
        run_program({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                     request, "-subj", "/CN=127.0.0.1"}) &&
        run_program({"openssl", "x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key,
                     "-CAcreateserial", "-out", certificate, "-days", "1", "-extfile", extensions});
    for (const std::string &spent : {ca_key, request, extensions, folder + "/ca.srl"})
        std::filesystem::remove(spent);
    return ok;
}

// One server for the whole program, with a page of levels and one large level.
struct Fixture {
    std::unique_ptr<community_server::CommunityServer> server;
    std::string large_id;
    std::string folder;
    std::string authority;  // the PEM file the clients trust for this server
    std::string error;

    Fixture() {
        folder = (std::filesystem::temp_directory_path() / "velmora-community-bench").string();
        std::filesystem::create_directories(folder);
        setenv("VELMORA_USER_DIR", folder.c_str(), 1);
        if (!make_loopback_certificate(folder)) {
            error = "the openssl program could not make a loopback certificate";
            return;
        }
        authority = folder + "/ca.pem";
        community_server::ServerConfig config;
        config.mode = community_server::ServerMode::Test;
        config.log_requests = false;
        config.tls_certificate_path = folder + "/server.pem";
        config.tls_key_path = folder + "/server.key";
        server = std::make_unique<community_server::CommunityServer>(config);
        if (!server->start(error)) {
            server.reset();
            return;
        }
        for (int i = 0; i < 60; ++i)
            server->seed_level({.level = level_of("Bench Level " + std::to_string(i), 20, 8),
                                .cover = "",
                                .votes = i});
        large_id =
            server
                ->seed_level({.level = level_of("Bench Large", 9000, 560), .cover = "", .votes = 0})
                .value_or("");
    }
    ~Fixture() {
        if (server) server->stop();
    }
};

Fixture &fixture() {
    static Fixture instance;
    return instance;
}

void BM_SearchRoundTrip(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.server) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    engine::ManualClock clock;
    engine::SceneTree tree(clock);
    tree.settings().set_setting(velmora::project_keys::API_BASE_URL,
                                engine::Variant(f.server->base_url()));
    auto *privacy = new velmora::PrivacySettings();
    tree.root()->add_child(privacy);
    tree.services().add(privacy);
    auto *service = new velmora::CommunityLevelService();
    service->web_client().set_extra_trust_anchor(f.authority);
    tree.root()->add_child(service);
    tree.services().add(service);
    tree.iterate(1.0 / 60.0);
    if (!service->api_configured()) {
        state.SkipWithError("the community address was refused");
        return;
    }
    for (auto _ : state) {
        engine::Task<velmora::CommunityResult> task = service->browse_levels("", 1, 60, "votes");
        while (!task.done()) {
            engine::HttpTransfer::wait_any_io(5);
            clock.advance(1.0 / 60.0);
            tree.iterate(1.0 / 60.0);
        }
        if (!task.result().ok) state.SkipWithError(task.result().error.c_str());
        benchmark::DoNotOptimize(task.result().value("levels").size());
    }
}
BENCHMARK(BM_SearchRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelDownload(benchmark::State &state) {
    Fixture &f = fixture();
    if (f.large_id.empty()) {
        state.SkipWithError("the large level was refused by the server");
        return;
    }
    const std::string url = f.server->base_url() + "/levels/" + f.large_id;
    const std::string path = f.folder + "/large.download";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::filesystem::remove(path);
        engine::StreamingDownload download;
        engine::StreamingDownload::Options options;
        options.url = url;
        options.path = path;
        options.ca_file = f.authority;
        download.start(options);
        const engine::StreamingDownload::Result result = download.join();
        if (result.outcome != engine::StreamingDownload::Outcome::Ok)
            state.SkipWithError(engine::StreamingDownload::outcome_name(result.outcome));
        bytes = result.received;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_LevelDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file through the curl program (started without a shell) trusting the same
// authority, for the ratio against BM_LevelDownload; bench/download_bench.cpp pairs the two in
// one run.
bool run_curl(const std::string &url, const std::string &path, const std::string &authority) {
    return run_program({"curl", "-s", "-f", "--cacert", authority, "-o", path, url});
}

void BM_LevelDownloadCurlProgram(benchmark::State &state) {
    Fixture &f = fixture();
    if (f.large_id.empty()) {
        state.SkipWithError("the large level was refused by the server");
        return;
    }
    const std::string path = f.folder + "/large.curl";
    const std::string url = f.server->base_url() + "/levels/" + f.large_id;
    if (!run_curl(url, path, f.authority)) {
        state.SkipWithError("no curl program, or it failed");
        return;
    }
    for (auto _ : state) {
        if (!run_curl(url, path, f.authority)) state.SkipWithError("curl failed");
    }
    const auto size = std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
    state.SetBytesProcessed(state.iterations() * std::int64_t(size));
}
BENCHMARK(BM_LevelDownloadCurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
