/*
 * Advances one level through a chain of named phases, one step per frame in _process: signature,
 * check, then verify for a stored scene, or load, loading, build, pack and dispose for a new one.
 * Slow jobs go to the worker thread, leave their answer in the _worker_ members and are picked up
 * by _join_worker, which chooses the phase that follows. The phases cover successive parts of the
 * progress range, from 0.01 after the signature to 0.97 after a good save and 1.0 on success.
 * Failures end through _finish, while a cancel is wound down by _cleanup.
 */
#include "game/community/download_preparation.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/level/community_level_builder.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/prepared_level_cache.h"
#include "game/level/velmora_level_package.h"

namespace velmora {

namespace {

using Cache = PreparedLevelCache;

engine::ResourceLoader &loader() {
    return engine::ResourceLoader::instance();
}

}  // namespace

// Resets only progress and phase; _paths, _loaded and _cancelled keep their values, so one
// instance serves one job.
void DownloadPreparation::begin(const engine::Json &level, const std::string &fingerprint) {
    set_process_mode(ProcessMode::ALWAYS);
    _level = level;
    _fingerprint = fingerprint;
    _progress = 0.0;
    _phase = "signature";
    // Emitted directly, since _report drops a value that is not above the current one.
    progress.emit(0.0);
    set_process(true);
}

// Outside the tree there is no clock: both readings are 0, no time seems to pass and the time
// budget never ends a slice.
std::uint64_t DownloadPreparation::_now() const {
    return tree() ? tree()->clock().ticks_usec() : 0;
}

std::uint64_t DownloadPreparation::_budget() const {
    return _interactive ? INTERACTIVE_BUDGET_USEC : FRAME_BUDGET_USEC;
}

// Raises a lower value to the current one and then drops it, which keeps the signal from going
// backwards: 0.02 after 0.03 emits nothing.
void DownloadPreparation::_report(double value) {
    value = std::clamp(value, _progress, 1.0);
    if (value <= _progress) return;
    _progress = value;
    progress.emit(value);
}

// When the thread cannot start, the preparation has already finished with an error on return, so
// the callers can ignore the result.
bool DownloadPreparation::_start_worker(const std::string &kind, std::function<void()> job) {
    _worker_kind = kind;
    if (_thread.start(std::move(job), engine::WorkerThread::Priority::Low)) return true;
    _worker_kind.clear();
    _fail(Cache::CANT_PREPARE_RETRY);
    return false;
}

// A result without a true "ok" counts as a failure and gets neither the paths nor the final 1.0.
// Processing stops before the signal goes out.
void DownloadPreparation::_finish(engine::Json result) {
    _phase = "done";
    if (result.value("ok", engine::Json(false)) == true) {
        result["scene_path"] = _paths.scene;
        result["manifest_path"] = _paths.manifest;
        _report(1.0);
    }
    set_process(false);
    completed.emit(std::move(result));
}

// Called on the main loop after the job has ended, so reading the _worker_ members needs no lock.
void DownloadPreparation::_join_worker() {
    _thread.join();
    const std::string kind = std::exchange(_worker_kind, "");
    if (kind == "signature") {
        Cache::keep_signature(_worker_text);
        _report(0.01);
        _phase = "check";
    } else if (kind == "paths") {
        _paths = _worker_paths;
        _report(0.02);
        // Back to check, which now finds _paths filled and goes on to the cache check.
        _phase = "check";
    } else if (kind == "check") {
        _report(0.03);
        _phase = _worker_flag ? "verify" : "load";
    } else if (kind == "resources") {
        if (_worker_result.value("ok", engine::Json(false)) != true) {
            _finish(_worker_result);
            return;
        }
        _load_paths.clear();
        for (const engine::Json &path : _worker_result["paths"])
            _load_paths.push_back(path.get<std::string>());
        // Set before the requests go out, since a failing request sets the phase to done and that
        // must stand.
        _phase = "loading";
        _request_loads();
    } else if (kind == "save") {
        // A cancel during the save drops its result; _process calls _cleanup right after this to
        // free the tree.
        if (_cancelled) {
            _phase = "cleanup";
            return;
        }
        _save_result = _worker_result;
        _disposal_total = _content ? _content->child_count() : 0;
        if (_save_result.value("ok", engine::Json(false)) == true) _report(0.97);
        // A failed save passes through here too: the tree is freed first and the error goes out
        // afterwards.
        _phase = "dispose";
    }
}

void DownloadPreparation::_process(double delta) {
    _built_last_frame = 0;
    if (_thread.is_started()) {
        if (_worker_kind == "save" && !_cancelled && !_suspended) _report(_worker.save_progress());
        if (_thread.is_alive()) return;
        // A finished job waits unjoined while suspended, its answer kept until work resumes; a
        // cancel lets it through.
        if (_suspended && !_cancelled) return;
        _join_worker();
        if (_phase == "done") return;
    }
    // Checked after the worker block, so a cancel takes effect only once the running job has
    // ended.
    if (_cancelled) {
        _cleanup();
        return;
    }
    if (_suspended || _phase == "idle" || _phase == "done") return;
    if (_interactive && delta > SLOW_FRAME_SECONDS) {
        // The flag flips on each slow frame, so a lasting slowdown still gets work in every second
        // frame: at 30 ms per frame the pattern is skip, work, skip, work.
        _slow_frame = !_slow_frame;
        if (_slow_frame) return;
    } else {
        _slow_frame = false;
    }

    if (_phase == "signature") {
        if (!Cache::kept_signature().empty()) {
            _phase = "check";
        } else {
            auto tokens = Cache::signature_tokens();
            _start_worker("signature", [this, tokens = std::move(tokens)] {
                _worker_text = DownloadCacheWorker::signature(tokens);
            });
        }
    } else if (_phase == "check") {
        // Without a fingerprint the paths are worked out from the level on the worker; this phase
        // then runs a second time for the cache check.
        if (_paths.empty() && _fingerprint.empty()) {
            _start_worker("paths", [this, level = _level, signature = Cache::kept_signature()] {
                _worker_paths = DownloadCacheWorker::level_paths(level, signature);
            });
            return;
        }
        if (_paths.empty()) _paths = Cache::paths_for(_fingerprint, Cache::kept_signature());
        _start_worker("check", [this, paths = _paths] {
            _worker_flag = DownloadCacheWorker::cache_valid(paths);
        });
    } else if (_phase == "verify") {
        _verify_cached();
    } else if (_phase == "load") {
        _start_worker("resources", [this, level = _level] {
            _worker_result = DownloadCacheWorker::resource_paths(level);
        });
    } else if (_phase == "loading") {
        _poll_loads();
    } else if (_phase == "build") {
        _build_slice();
    } else if (_phase == "pack") {
        if (_thread.is_started()) return;
        _report(0.88);
        // From here to the join the worker alone uses _content, which holds because _process
        // returns early while the thread is alive.
        _start_worker("save", [this, paths = _paths] {
            _worker_result = _worker.pack_and_store(_content.get(), paths);
        });
    } else if (_phase == "dispose") {
        _dispose_slice();
        // With 40 children at the start and 10 left this gives 0.97 + 0.02 * 0.75 = 0.985. A
        // failed save reports no progress here.
        if (_content && _save_result.value("ok", engine::Json(false)) == true)
            _report(0.97 +
                    0.02 * (1.0 - double(_content->child_count()) / std::max(1, _disposal_total)));
        if (!_content) _finish(_save_result);
    }
}

// Called frame after frame until the load ends. A stored scene that fails any step here leads to a
// fresh build, not to an error.
void DownloadPreparation::_verify_cached() {
    if (!_verify_requested) {
        if (loader().load_threaded_request(_paths.scene, engine::CacheMode::IGNORE) != engine::OK) {
            _phase = "load";
            return;
        }
        _verify_requested = true;
        // Listed as pending so that a cancel or leaving the tree still collects the request.
        _pending.insert(_paths.scene);
    }
    float fraction = 0.0f;
    const engine::ThreadLoadStatus status =
        loader().load_threaded_get_status(_paths.scene, &fraction);
    _report(0.03 + 0.02 * std::clamp(double(fraction), 0.0, 1.0));
    if (status == engine::ThreadLoadStatus::IN_PROGRESS) return;
    _pending.erase(_paths.scene);
    _verify_requested = false;
    auto scene = loader().load_threaded_get(_paths.scene).get<engine::PackedScene>();
    if (status == engine::ThreadLoadStatus::LOADED && scene && scene->can_instantiate()) {
        // Instanced once, so a scene that loads but cannot be instanced is built again.
        std::unique_ptr<engine::Node> probe(scene->instantiate());
        if (probe) {
            _finish({{"ok", true}, {"stored", true}, {"cached", true}});
            return;
        }
    }
    _phase = "load";
}

// Tops the running loads up to MAX_PENDING_LOADS. _poll_loads calls it again until all are loaded,
// and the two contains checks skip what is done or under way.
void DownloadPreparation::_request_loads() {
    for (const std::string &path : _load_paths) {
        if (_pending.size() >= std::size_t(MAX_PENDING_LOADS)) return;
        if (_loaded.contains(path) || _pending.contains(path)) continue;
        // A refused request is no failure if the loader already has the scene loading or loaded.
        if (loader().load_threaded_request(path) != engine::OK &&
            !loader().is_loading_or_loaded(path)) {
            _fail(Cache::CANT_PREPARE);
            return;
        }
        _pending.insert(path);
    }
}

void DownloadPreparation::_poll_loads() {
    double sum = double(_loaded.size());
    for (auto it = _pending.begin(); it != _pending.end();) {
        float fraction = 0.0f;
        const engine::ThreadLoadStatus status = loader().load_threaded_get_status(*it, &fraction);
        if (status == engine::ThreadLoadStatus::IN_PROGRESS) {
            sum += std::clamp(double(fraction), 0.0, 1.0);
            ++it;
            continue;
        }
        auto scene = loader().load_threaded_get(*it).get<engine::PackedScene>();
        if (status != engine::ThreadLoadStatus::LOADED || !scene || !scene->can_instantiate()) {
            _pending.erase(it);
            _fail(Cache::CANT_PREPARE);
            return;
        }
        _loaded[*it] = scene;
        sum += 1.0;
        it = _pending.erase(it);
    }
    // Finished scenes count 1 and running ones their fraction: with 4 paths, one loaded and one
    // half done, this is 0.05 + 0.15 * 1.5 / 4, about 0.106. The divisor of at least 1 covers a
    // level without scenes.
    _report(0.05 + 0.15 * (sum / std::max<std::size_t>(1, _load_paths.size())));
    // The counts meet only if _load_paths names each scene once, because _loaded is keyed by path.
    if (_loaded.size() < _load_paths.size()) {
        _request_loads();
        return;
    }
    _content = std::make_unique<engine::Node3D>();
    _content->set_name(Cache::COURSE_ROOT_NAME);
    _content->set_meta(CommunityLevelBuilder::SCOPE_META, engine::Variant(true));
    if (engine::Node *environment = CommunityLevelBuilder::instantiate_environment())
        _content->add_child(environment);
    Cache::_assign_owners(_content.get(), _content.get());
    _objects.clear();
    // These are pointers into _level, which must therefore stay unchanged until the build is over.
    for (const engine::Json &record : _level["objects"]) _objects.push_back(&record);
    _object_index = 0;
    _phase = "build";
}

void DownloadPreparation::_build_slice() {
    const std::uint64_t started = _now();
    while (_object_index < _objects.size()) {
        const engine::Json &record = *_objects[_object_index];
        const std::string path =
            LevelAssetCatalog::scene_path(engine::json_text(record, "asset_id"));
        auto found = _loaded.find(path);
        engine::Node3D *wrapper = CommunityLevelBuilder::instantiate_object(
            record, false, true, found == _loaded.end() ? nullptr : found->second);
        if (!wrapper) {
            _fail(Cache::CANT_PREPARE);
            return;
        }
        _content->add_child(wrapper);
        wrapper->set_scene_file_path("");
        wrapper->set_owner(_content.get());
        Cache::_assign_owners(wrapper, _content.get());
        ++_object_index;
        ++_built_last_frame;
        object_built.emit();
        // Tested after an object is built, so each slice makes progress even when one object
        // outlasts the budget.
        if (_interactive || _now() - started >= _budget()) break;
    }
    // 30 of 120 objects give 0.2 + 0.65 * 0.25 = 0.3625. A level without objects goes straight on
    // to pack.
    _report(0.2 + 0.65 * (double(_object_index) / std::max<std::size_t>(1, _objects.size())));
    if (_object_index >= _objects.size()) _phase = "pack";
}

// Frees from the end, at least one child per call. The root goes once it is empty, and a null
// _content then tells the callers that disposal is over.
void DownloadPreparation::_dispose_slice() {
    if (!_content) return;
    const std::uint64_t started = _now();
    while (_content->child_count() > 0) {
        _content->child(-1)->free();
        if (_interactive || _now() - started >= _budget()) break;
    }
    if (_content->child_count() == 0) _content.reset();
}

// Waits in turn for the worker, the loads and the tree, returning to try again next frame while
// one of them is unfinished. The cancelled result goes out last.
void DownloadPreparation::_cleanup() {
    if (_thread.is_started()) {
        if (_thread.is_alive()) return;
        _thread.join();
        _worker_kind.clear();
    }
    for (auto it = _pending.begin(); it != _pending.end();) {
        const engine::ThreadLoadStatus status = loader().load_threaded_get_status(*it);
        if (status == engine::ThreadLoadStatus::IN_PROGRESS) {
            ++it;
            continue;
        }
        if (status == engine::ThreadLoadStatus::LOADED) loader().load_threaded_get(*it);
        it = _pending.erase(it);
    }
    if (!_pending.empty()) return;
    _dispose_slice();
    if (_content) return;
    _phase = "done";
    set_process(false);
    completed.emit({{"ok", false}, {"cancelled", true}});
}

// The join comes first, because a save job may still be reading _content. No result is emitted
// here.
void DownloadPreparation::_exit_tree() {
    _thread.join();
    _worker_kind.clear();
    for (const std::string &path : _pending) loader().load_threaded_get(path);
    _pending.clear();
    _content.reset();
}

}  // namespace velmora
