// Loading resources by path: blocking or on worker threads, through a cache that keeps one copy
// per path while anyone holds it.
//
//   auto &loader = ResourceLoader::instance();
//   loader.load_threaded_request("Scene/Previews/level_3.scn");
//   ...each frame:
//   float progress = 0;
//   if (loader.load_threaded_get_status(path, &progress) == ThreadLoadStatus::LOADED)
//       auto scene = loader.load_threaded_get(path).get<PackedScene>();
//
// Paths: "Menu/x.scn" and "assets://Menu/x.scn" name the same packaged file; "userdata://..."
// and plain file-system paths are files as they are. A packaged path may leave out the
// extension ("Material/Audio/Menu/menu_select_wood") when one resource of that base name exists
// (see engine/io/resources.h); a loaded resource is cached and reported under its full path. A
// scene built in code and registered under a path ("Menu/loading_overlay") is found by `exists`,
// `load` and folder listings like a file; registered without an extension it is given ".scn",
// so its path reads "assets://Menu/loading_overlay.scn" like a packed scene's.
//
// Formats are chosen by the file's extension. Every loader knows packed scenes (".scn"), and the
// engine's areas add theirs when it is made (engine_formats.h): pictures as textures (".png",
// ".jpg", ".jpeg", ".webp", ".svg"), sounds as audio streams (".mp3", ".wav", ".ogg"), materials
// in their text form (".material", see render/material_text.h) and shader sources (".shader");
// others come with `add_format`. Format loaders run on worker threads: they decode only, and
// leave GPU work for the main thread's first use.
//
// Background requests run as jobs on the engine's worker pool (core/worker_pool.h), at most
// `worker_count()` at once, plus a few more for urgent ones; the loader starts no thread of its
// own. The pool stops with the last scene tree and finishes every job first, so every request
// made while a tree lived has ended once it is gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/node.h"
#include "engine/core/resource_ref.h"
#include "engine/core/worker_pool.h"

namespace engine {

class PackedScene;
class SceneTree;

// Makes `tree.change_scene_to_file` and `reload_current_scene` load through the process-wide
// loader (cached packed scenes and scenes built in code).
void use_resource_loader_for_scenes(SceneTree &tree);

// For format loaders: how far the resource being decoded on this thread has come, from 0 to 1
// of its own decoding (per sub-resource, per block of nodes). The loader maps it into the
// request's progress; outside a load it does nothing.
void report_load_progress(float fraction);

enum class CacheMode {
    REUSE,    // a cached copy when there is one; the loaded one is cached
    IGNORE,   // always a fresh copy, and the cache is left alone
    REPLACE,  // a fresh copy, which then replaces the cached one
};

enum class ThreadLoadStatus {
    INVALID_RESOURCE,  // no such request (never made, or its result was taken)
    IN_PROGRESS,
    FAILED,
    LOADED,
};

class ResourceLoader {
public:
    // Decodes a file's bytes into a resource; `path` is the canonical path, for messages and
    // for resources that refer to others by relative path.
    using FormatLoader =
        std::function<Error(std::string_view bytes, const std::string &path, ResourceRef &out)>;

    // The process-wide loader (packed-scene references and the game use this one).
    static ResourceLoader &instance();

    // At most `workers` background requests at once (0: picked from the machine, at most 4).
    // Destroying the loader waits for the requests running then; those still queued never run.
    explicit ResourceLoader(int workers = 0);
    ~ResourceLoader();
    ResourceLoader(const ResourceLoader &) = delete;
    ResourceLoader &operator=(const ResourceLoader &) = delete;

    // The form paths are kept in: packaged paths as "assets://...", others unchanged; "" for a
    // path that leaves its root.
    static std::string canonical_path(std::string_view path);
    // The canonical path of the resource `path` names, with its extension (see resources.h);
    // for a path naming nothing or more than one resource, the canonical path with `error` set
    // (ERR_FILE_NOT_FOUND, ERR_INVALID_DATA with the candidates logged, ERR_FILE_BAD_PATH).
    std::string resolve_path(std::string_view path, Error *error = nullptr) const;
    // The paths of the scenes built in code, canonical, in code-point order.
    std::vector<std::string> code_scene_paths() const;
    // The digest that stands for a packaged resource in data prepared from it: the SHA-256 of a
    // file's bytes, or for a resource made in code the SHA-256 of the build identifier, "|" and
    // its canonical path (so a change of that code changes it); "" when the path names nothing.
    std::string trusted_digest(std::string_view path) const;

    // Handles files ending in "." + `extension` (lower case, without the dot).
    void add_format(const std::string &extension, FormatLoader loader);

    // A scene built in code: `load(path)` answers a PackedScene whose instances come from
    // `builder`. A packaged path without extension gets ".scn". Registering a path again
    // replaces the builder.
    void register_scene(std::string_view path, std::function<Node *()> builder);
    void unregister_scene(std::string_view path);

    // A registered scene or an existing file; loads nothing.
    bool exists(std::string_view path) const;
    // Whether `path` names a scene: one built in code, or a packed-scene file by its extension
    // (whether or not it exists).
    bool is_scene_path(std::string_view path) const;

    // Loads now on the calling thread. A request for the same path already running on a worker
    // is waited for and shared instead of loading twice. Null with `error` set on failure:
    // ERR_FILE_BAD_PATH, ERR_FILE_NOT_FOUND, ERR_FILE_UNRECOGNIZED (no format), or the format's
    // own error (ERR_FILE_CORRUPT, ...).
    ResourceRef load(std::string_view path, CacheMode cache = CacheMode::REUSE,
                     Error *error = nullptr);
    // The same, calling `progress` with each new value from 0 to 1 as the load advances (a
    // cached copy reports 1 at once).
    ResourceRef load_with_progress(std::string_view path,
                                   const std::function<void(float)> &progress,
                                   CacheMode cache = CacheMode::REUSE, Error *error = nullptr);
    std::shared_ptr<PackedScene> load_scene(std::string_view path,
                                            CacheMode cache = CacheMode::REUSE,
                                            Error *error = nullptr);

    // The path a live resource was loaded from and is cached under, or "".
    std::string path_of(const ResourceRef &resource) const;
    bool has_cached(std::string_view path) const;
    // Forgets every cached copy (holders keep theirs).
    void clear_cache();

    // ---- background loading ----

    // Starts loading `path` on a worker. OK also when a request for the path is already in
    // flight or its result waits to be taken: the request joins it (a failed one is tried
    // again). ERR_FILE_BAD_PATH for a path that leaves its root. With `use_sub_threads` the
    // request goes ahead of those waiting, and when every worker is busy a further job is
    // started for it (at most MAX_EXTRA_WORKERS at once), so a course never waits behind a row
    // of preview pictures.
    Error load_threaded_request(std::string_view path, CacheMode cache = CacheMode::REUSE,
                                bool use_sub_threads = false);
    static constexpr int MAX_EXTRA_WORKERS = 4;
    // The request's state and its progress from 0 to 1 (rising only; 1 once it ended).
    ThreadLoadStatus load_threaded_get_status(std::string_view path,
                                              float *progress = nullptr) const;
    // Takes the result, waiting for it when the request is still in progress; null (with
    // `error`) when it failed or no request exists. The request is gone afterwards.
    ResourceRef load_threaded_get(std::string_view path, Error *error = nullptr);
    // Abandons a request: its result, when it comes, is dropped.
    void load_threaded_release(std::string_view path);
    // True while a request for the path is in flight or its result waits to be taken, or when
    // a live copy is cached.
    bool is_loading_or_loaded(std::string_view path) const;
    // Waits until no request is in progress (tests use this instead of sleeping).
    void wait_idle();
    // How many times a format loader ran (each real load, not each cache hit or join).
    std::uint64_t load_count() const { return _load_count.load(); }
    // How many requests run at once, urgent ones aside.
    int worker_count() const { return _workers; }

private:
    struct Request;

    ResourceRef _load_uncached(const std::string &path, Error &error,
                               const std::function<void(float)> &progress);
    ResourceRef _cache_get(const std::string &path) const;
    void _cache_put(const std::string &path, const ResourceRef &resource);
    // A job on the pool: runs queued requests until none is left (or the loader goes), then
    // ends. `extra` tells which count it is kept in.
    void _drain(bool extra);
    // Counts a further job in when the queue has more requests than jobs free to take them:
    // within `_workers`, or beyond for an `urgent` request. Called with the mutex held.
    enum { NO_JOB, NORMAL_JOB, EXTRA_JOB };
    int _reserve_job(bool urgent);
    // Hands the reserved job to the pool, with the mutex free.
    void _start_job(bool extra);
    std::string _key(std::string_view path) const;
    void _run(const std::shared_ptr<Request> &request);
    // Waits for the request to end, running it on this thread when it still waits for a worker.
    // `lock` holds the loader's mutex on entry and on return.
    void _finish_here(std::unique_lock<std::mutex> &lock, const std::shared_ptr<Request> &request);

    mutable std::mutex _mutex;
    std::condition_variable _request_done;
    std::map<std::string, FormatLoader> _formats;
    std::map<std::string, std::function<Node *()>> _code_scenes;
    std::map<std::string, WeakResourceRef> _cache;
    std::map<std::string, std::shared_ptr<Request>> _requests;
    std::deque<std::shared_ptr<Request>> _queue;
    int _workers = 1;
    int _running = 0;     // requests being loaded now, on jobs or on callers' threads
    int _jobs = 0;        // jobs on the pool now, within `_workers`
    int _extra_jobs = 0;  // further jobs for urgent requests
    bool _stopping = false;
    // The pool's handles of the jobs started, so the destructor can wait until none still runs
    // (finished ones are pruned as new ones start).
    std::vector<std::shared_ptr<const WorkerPool::Job>> _pool_jobs;
    std::atomic<std::uint64_t> _load_count{0};
};

}  // namespace engine
