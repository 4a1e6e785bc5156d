// Fetches community levels in the background and turns each into a level that plays offline: a
// persistent list of jobs (one per level and service address, journalled in download_queue.json),
// at most two transfers at a time, decoding on a low-priority worker, the hand-off to the library
// and the preparation. The child "DownloadQueue" of its host (the community service); keeps running while
// the game is paused. Every operation runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/io/json.h"
#include "engine/platform/worker_thread.h"
#include "game/community/community_result.h"
#include "game/community/download_preparer.h"

namespace velmora {

class DownloadTransport;

struct DownloadJob {
    std::string id;
    std::string level_id;
    std::string title;
    std::string api_url;
    std::string state;  // "queued", "downloading", "preparing", "ready" or "error"
    double progress = 0.0;
    double download_progress = 0.0;
    double preparation_progress = 0.0;
    std::string error;
    double created_at = 0.0;
    std::int64_t downloaded_bytes = 0;
    std::int64_t total_bytes = 0;
    std::string stage_name;
    double retry_at = 0.0;
    std::int64_t attempts = 0;
    bool dismissed = false;
    std::string scene_path;
    std::string manifest_path;

    // What the hand-off to the library receives: the level id and the title.
    engine::Json entry() const { return {{"id", level_id}, {"title", title}}; }
    engine::Json to_json() const;
};

class DownloadQueue final : public engine::Node {
public:
    static constexpr int MAX_TRANSFERS = 2;
    static constexpr int MAX_STAGED_TRANSFERS = 2 * MAX_TRANSFERS;
    static constexpr int MAX_JOBS_PER_FRAME = 16;
    static constexpr double NOTIFY_INTERVAL_SECONDS = 0.1;
    // How often a journal that failed to write is written again from memory.
    static constexpr double STORE_RETRY_SECONDS = 10.0;
    static constexpr std::size_t MAX_LEVEL_ID_LENGTH = 96;
    static constexpr std::size_t MAX_TITLE_LENGTH = 128;
    static constexpr const char *JOURNAL_PATH = "download_queue.json";
    static constexpr const char *STAGING_DIR = "DownloadStaging";
    static constexpr const char *DEFAULT_TITLE = "Community Course";

    using TransportFactory = std::function<DownloadTransport *()>;

    // What the queue asks of its owner: the service address and whether it may go online, where
    // a stored copy of a level lies, the hand-off of a decoded level to the library, and what is
    // on screen (decoding and preparation hold still or take smaller steps).
    struct Host {
        // The configured service address, trimmed, without one trailing "/".
        std::function<std::string()> api_base_url;
        std::function<bool()> api_configured;
        std::function<bool()> online_access_allowed;
        // Where a stored copy of the level lies ({path, fingerprint}), or an empty record.
        std::function<engine::Json(const std::string &level_id, const std::string &api)>
            cached_download_info;
        // Takes a decoded level into the library; fails when the address changed meanwhile.
        std::function<CommunityResult(const engine::Json &entry, const engine::Json &artifact,
                                      const std::string &expected_api)>
            store_decoded_download;
        // A covered scene change is under way.
        std::function<bool()> preparation_should_pause;
        // Gameplay or the editor is on screen.
        std::function<bool()> preparation_is_interactive;
    };

    // The job list changed; at most once every 100 ms.
    engine::Signal<> jobs_changed;

    explicit DownloadQueue(Host host);
    ~DownloadQueue() override;
    const char *class_name() const override { return "DownloadQueue"; }

    void set_transport_factory(TransportFactory factory);
    void set_preparer_factory(DownloadPreparerFactory factory);

    // ---- operations behind the service's facade ----
    CommunityResult enqueue(const engine::Json &entry);
    std::vector<DownloadJob> snapshot() const;
    bool is_level_ready(const std::string &level_id, const std::string &api);
    CommunityResult retry(const std::string &id);
    bool cancel(const std::string &id);
    void dismiss_completed();
    bool forget_level(const std::string &level_id);

    static std::string job_id_for(const std::string &api_url, const std::string &level_id);
    static bool level_id_valid(const std::string &level_id);

    // For tests and the activity panel's diagnostics.
    const DownloadJob *job(const std::string &id) const;
    int transfers_in_flight() const { return static_cast<int>(_transfers.size()); }
    int responses_waiting() const { return static_cast<int>(_responses.size()); }
    bool decoding() const { return !_decode.job_id.empty(); }
    bool store_error() const { return _store_error; }
    bool journal_corrupt() const { return _journal_corrupt; }
    std::string staging_path(const std::string &stage_name) const;
    std::vector<DownloadTransport *> transports() const;
    // For tests on a manual clock: blocks until every transfer in flight and the decode have
    // ended their worker's part. Never called by the game.
    void wait_for_workers();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    struct Response {
        std::string job_id;
        engine::Json result;
        DownloadTransport *transport = nullptr;
    };
    // The one decode that runs: its thread writes `result` and then sets `done`.
    struct DecodeSlot {
        engine::WorkerThread thread;  // low priority: decoding takes no time from the frame
        std::string job_id;
        std::string kind;  // "download" or "cached"
        DownloadJob job;   // as it was when decoding began
        DownloadTransport *transport = nullptr;
        engine::Json result;
        std::atomic<bool> done{false};
    };

    double _now() const;
    std::uint64_t _ticks_usec() const;
    std::string _new_stage_name(const std::string &job_id) const;
    void _announce() { _notify_pending = true; }
    bool _write_journal();
    void _load_journal();
    void _refresh_scan_list();
    void _schedule();
    bool _paused_by_service() const;
    bool _interactive() const;

    void _start_transfer(DownloadJob &job);
    void _on_transfer_progress(const std::string &job_id, DownloadTransport *transport,
                               std::int64_t bytes, std::int64_t total);
    void _on_transfer_completed(const std::string &job_id, DownloadTransport *transport,
                                engine::Json result);
    void _consume(Response response);
    void _start_decode(DownloadJob &job, const std::string &kind, engine::Json input,
                       DownloadTransport *transport);
    void _finish_decode();
    void _start_preparation(DownloadJob &job, const engine::Json &level,
                            const std::string &fingerprint);
    void _on_preparation_progress(const std::string &job_id, DownloadPreparer *preparer,
                                  double value);
    void _on_preparation_completed(const std::string &job_id, DownloadPreparer *preparer,
                                   engine::Json result);
    void _fail(DownloadJob &job, const std::string &message);
    void _delete_staging_files(const std::string &stage_name) const;
    static void _free_transport(DownloadTransport *transport, bool cancel);

    std::map<std::string, DownloadJob> _jobs;
    std::map<std::string, DownloadTransport *> _transfers;
    std::deque<Response> _responses;
    DownloadPreparer *_preparer = nullptr;
    std::string _preparer_job_id;
    DecodeSlot _decode;
    std::set<std::string> _verified_ready;
    std::set<std::string> _invalid_cached;
    std::vector<std::string> _scan_list;
    std::size_t _scan_cursor = 0;
    bool _scan_dirty = true;
    bool _store_error = false;
    bool _journal_corrupt = false;
    bool _notify_pending = false;
    std::uint64_t _last_notify_usec = 0;
    bool _notified_once = false;
    std::uint64_t _last_store_retry_usec = 0;
    // Decoded jobs waiting for a preparer that does not exist yet, logged once each.
    std::set<std::string> _awaiting_preparer;

    Host _host;
    TransportFactory _transport_factory;
    DownloadPreparerFactory _preparer_factory;
};

}  // namespace velmora
