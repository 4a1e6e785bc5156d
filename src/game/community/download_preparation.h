// Prepares one downloaded level in the background: checks the prepared-scene cache (completing a
// store that was cut short), loads the asset scenes the level needs on the engine's threaded
// loader, builds the course a few objects per frame within a time budget, lets a worker pack and
// store it, and frees the built tree again in slices. The slow steps run one at a time on a
// low-priority worker; the built tree lies outside the scene tree and is touched by the main
// loop and the storing worker in turn, never both.
//
// Budgets per frame: FRAME_BUDGET_USEC of building or freeing, INTERACTIVE_BUDGET_USEC and one
// object while gameplay or the editor is on screen, where a frame slower than 1/45 s is followed
// by one without work. Keeps running while the game is paused; holds still while suspended.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/node_3d.h"
#include "engine/platform/worker_thread.h"
#include "game/community/download_cache_worker.h"
#include "game/community/download_preparer.h"

namespace engine {
class PackedScene;
}

namespace velmora {

class DownloadPreparation final : public DownloadPreparer {
public:
    static constexpr std::uint64_t FRAME_BUDGET_USEC = 2000;
    static constexpr std::uint64_t INTERACTIVE_BUDGET_USEC = 500;
    static constexpr int MAX_PENDING_LOADS = 2;
    static constexpr double SLOW_FRAME_SECONDS = 1.0 / 45.0;

    // After each object is built (tools measuring the budget watch it).
    engine::Signal<> object_built;

    void begin(const engine::Json &level, const std::string &fingerprint) override;
    void set_suspended(bool value) override { _suspended = value; }
    void set_interactive_priority(bool value) override { _interactive = value; }
    void cancel() override { _cancelled = true; }

    const std::string &phase() const { return _phase; }
    double last_progress() const { return _progress; }
    // Objects built in the frame that just ended.
    int built_last_frame() const { return _built_last_frame; }

    const char *class_name() const override { return "DownloadPreparation"; }

protected:
    void _process(double delta) override;
    void _exit_tree() override;

private:
    bool _start_worker(const std::string &kind, std::function<void()> job);
    void _join_worker();
    void _report(double value);
    void _finish(engine::Json result);
    void _fail(const std::string &error) { _finish({{"ok", false}, {"error", error}}); }
    void _request_loads();
    void _poll_loads();
    void _verify_cached();
    void _build_slice();
    void _dispose_slice();
    void _cleanup();
    std::uint64_t _budget() const;
    std::uint64_t _now() const;

    engine::Json _level;
    std::string _fingerprint;
    std::string _phase = "idle";
    bool _suspended = false;
    bool _interactive = false;
    bool _cancelled = false;
    bool _slow_frame = false;
    PreparedPaths _paths;
    std::map<std::string, std::shared_ptr<engine::PackedScene>> _loaded;
    std::vector<std::string> _load_paths;
    std::set<std::string> _pending;
    bool _verify_requested = false;
    std::unique_ptr<engine::Node3D> _content;
    std::size_t _object_index = 0;
    std::vector<const engine::Json *> _objects;
    engine::WorkerThread _thread;
    std::string _worker_kind;
    DownloadCacheWorker _worker;
    // Written by the worker job, read on the main loop after the join.
    std::string _worker_text;
    engine::Json _worker_result;
    PreparedPaths _worker_paths;
    bool _worker_flag = false;
    engine::Json _save_result;
    int _disposal_total = 0;
    double _progress = 0.0;
    int _built_last_frame = 0;
};

}  // namespace velmora
