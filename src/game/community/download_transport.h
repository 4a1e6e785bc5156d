// Fetches one community level file into a staging file on a worker thread, so that a transfer cut
// short, even by a restart of the game, continues where it stopped: a resume file beside the
// staged bytes keeps the address and the strong entity tag they belong to. Reports progress once
// a frame and its result once; keeps running while the game is paused.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/error.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/io/json.h"
#include "engine/net/streaming_download.h"

namespace velmora {

class DownloadTransport : public engine::Node {
public:
    static constexpr std::int64_t MAX_BYTES = 16 * 1024 * 1024;
    static constexpr std::int64_t TIMEOUT_MSEC = 45000;
    static constexpr const char *RESUME_SECTION = "transfer";

    // (received bytes, resumed bytes included; expected size, 0 while unknown)
    engine::Signal<std::int64_t, std::int64_t> download_progress;
    // The result record: {ok, status, stage_path, resumed_bytes} or {ok, status, stage_path,
    // reused}, {ok false, error, retryable[, status]} or {ok false, cancelled}.
    engine::Signal<engine::Json> completed;

    DownloadTransport();
    ~DownloadTransport() override;
    const char *class_name() const override { return "DownloadTransport"; }

    // Starts the transfer of `url` into `stage_path` (an engine path). An error means no work
    // was started and no signal will come.
    virtual engine::Error begin(const std::string &url, const std::string &stage_path);
    // The transfer is to be discarded: the worker stops and the staged files go when this node
    // leaves the tree.
    virtual void cancel();
    bool is_cancelled() const { return _cancelled; }
    const std::string &stage_path() const { return _stage_path; }

    // For tests that step frames on a manual clock: blocks until the worker has ended or
    // `ready(bytes, total)` holds. Never called by the game.
    void wait_for_worker(const std::function<bool(std::int64_t, std::int64_t)> &ready = {}) const;
    bool worker_finished() const;

    static std::string resume_path(const std::string &stage_path) { return stage_path + ".cfg"; }

protected:
    void _process(double delta) override;
    void _exit_tree() override;

private:
    engine::Json _result_of(const engine::StreamingDownload::Result &result);
    bool _write_resume(const std::string &url, const std::string &etag, std::int64_t total,
                       bool complete) const;
    void _finish(engine::Json result, std::int64_t bytes, std::int64_t total);

    engine::StreamingDownload _download;
    std::string _url;
    std::string _stage_path;
    bool _running = false;    // the worker was started and its end not yet reported
    bool _reported = false;   // `completed` was emitted
    bool _cancelled = false;
    // A complete staged file that is used without asking the server; reported at the next frame.
    bool _reuse_pending = false;
    std::int64_t _reuse_bytes = 0;
};

}  // namespace velmora
