/*
 * Turns a resource path into a loaded resource, either on the calling thread or on pooled workers.
 * A path is first resolved to one canonical key, and that key is shared by the cache of weak
 * references, the scenes built in code and the table of requests. Direct loads and queued requests
 * both end in _load_uncached, which runs with the mutex free, while the tables, queue and job
 * counters change under it. A background request is made once, run by whichever thread marks it
 * started, and stays in the table until it is taken or released. Recursion and progress are
 * tracked per thread, so a nested load sees its outer ones.
 */
#include "engine/resource/resource_loader.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "engine/core/build_identity.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/io/paths.h"
#include "engine/io/resources.h"
#include "engine/io/sha256.h"
#include "engine/resource/engine_formats.h"
#include "engine/resource/packed_scene.h"

namespace engine {

namespace {
// 1 << 30 is 1,073,741,824 bytes. The limit is passed to read_file both for loading and for
// digests.
constexpr std::size_t MAX_FILE_BYTES = std::size_t(1) << 30;

// Paths this thread is loading right now: a resource that (through others) needs itself fails
// instead of waiting for itself.
thread_local std::vector<std::string> loading_here;

// Where the format loader running on this thread reports its progress: its own 0..1 mapped into
// the request's range. A nested load (a sub-resource) reports nothing of its own to the outer one.
struct ProgressSink {
    // Null while nobody listens. The pointer is borrowed, so the function must outlive the scope
    // that installed it.
    const std::function<void(float)> *report = nullptr;
    float from = 0.0f, to = 1.0f;
};
thread_local ProgressSink progress_here;

// Installs a sink for the current block and puts the previous one back on every way out, so a
// nested load cannot leave its own range behind for the outer one.
struct ProgressScope {
    ProgressSink saved;
    ProgressScope(const std::function<void(float)> *report, float from, float to)
        : saved(progress_here) {
        progress_here = {report, from, to};
    }
    ~ProgressScope() { progress_here = saved; }
};

// Pushes and pops strictly as a stack, so guards must be scoped locals on the thread that does the
// load.
struct LoadingHere {
    explicit LoadingHere(const std::string &path) { loading_here.push_back(path); }
    ~LoadingHere() { loading_here.pop_back(); }
    static bool contains(const std::string &path) {
        return std::find(loading_here.begin(), loading_here.end(), path) != loading_here.end();
    }
};

bool has_extension(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // The dot must come after the last slash: "v1.2/level" has no extension, "v1/level.scn" has
    // one.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string extension_of(const std::string &path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    // Lower-casing makes "Level.SCN" find the "scn" loader. The cast to unsigned char is needed
    // because tolower is undefined for negative char values.
    for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

Error load_packed_scene(std::string_view bytes, const std::string &path, ResourceRef &out) {
    auto scene = std::make_shared<PackedScene>();
    Error error = scene->decode(bytes);
    // `out` stays untouched on failure, so the caller never receives a half-decoded scene.
    if (error != OK) return error;
    scene->set_path(path);
    out = ResourceRef(std::move(scene));
    return OK;
}
}  // namespace

// Maps the loader's fraction linearly into the range of the sink. With the range 0.2 to 0.95, a
// fraction of 0.5 is reported as 0.2 + 0.75 * 0.5 = 0.575. Without a sink, or with an empty
// function in it, the call does nothing.
void report_load_progress(float fraction) {
    const ProgressSink &sink = progress_here;
    if (!sink.report || !*sink.report) return;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    (*sink.report)(sink.from + (sink.to - sink.from) * fraction);
}

void use_resource_loader_for_scenes(SceneTree &tree) {
    tree.set_scene_loader([](const std::string &path, std::unique_ptr<Node> &scene) {
        Error error = OK;
        auto packed = ResourceLoader::instance().load_scene(path, CacheMode::REUSE, &error);
        // The callback must not return OK without a scene, so a null result with no error set
        // becomes FAILED.
        if (!packed) return error == OK ? FAILED : error;
        // The instance belongs to the caller, and the unique_ptr takes that ownership at once.
        scene.reset(packed->instantiate());
        return scene ? OK : FAILED;
    });
}

// One background load. It is held by shared_ptr because the table, the queue, the running worker
// and waiting callers may each need it after another has let go. Apart from the atomic progress,
// its changing fields are written under the loader's mutex once it is in the table.
struct ResourceLoader::Request {
    std::string path;
    CacheMode cache = CacheMode::REUSE;
    // Set under the mutex by the thread that takes the request, which is what keeps a worker and a
    // waiting caller from both running it.
    bool started = false;
    bool abandoned = false;
    ThreadLoadStatus status = ThreadLoadStatus::IN_PROGRESS;  // guarded by the loader's mutex
    std::atomic<float> progress{0.0f};
    ResourceRef result;
    Error error = OK;

    void advance(float value) {
        float current = progress.load();
        // Raises the value and never lowers it. A failed exchange reloads `current`, so the loop
        // ends as soon as another thread has stored something at least as high.
        while (value > current && !progress.compare_exchange_weak(current, value)) {
        }
    }
};

ResourceLoader &ResourceLoader::instance() {
    // Leaked on purpose: workers must not be joined during static destruction, where the
    // classes they use may already be gone.
    static ResourceLoader *loader = new ResourceLoader();
    return *loader;
}

ResourceLoader::ResourceLoader(int workers) {
    _formats["scn"] = load_packed_scene;
    register_engine_formats(*this);
    if (workers <= 0) {
        unsigned hardware = std::thread::hardware_concurrency();
        // Half the hardware threads, within 1 to 4: 6 gives 3, 16 gives 4, and 0, meaning unknown,
        // gives 1.
        workers = static_cast<int>(std::clamp(hardware / 2, 1u, 4u));
    }
    _workers = workers;
}

ResourceLoader::~ResourceLoader() {
    std::vector<std::shared_ptr<const WorkerPool::Job>> jobs;
    {
        // The jobs are swapped out so that the waiting happens with the mutex free. _drain needs
        // the mutex to notice _stopping, so waiting with it held would deadlock.
        std::lock_guard lock(_mutex);
        _stopping = true;
        jobs.swap(_pool_jobs);
    }
    // A job reports done only once it has returned, so none touches the loader after this.
    for (const auto &job : jobs) job->wait();
}

// Returns an empty string for a path that cannot be used. A userdata path is only checked through
// globalize_path and keeps its scheme, and an absolute path passes unchanged.
std::string ResourceLoader::canonical_path(std::string_view path) {
    if (path.empty()) return {};
    if (path.starts_with(USERDATA_SCHEME)) {
        // The same rules as a packaged path: no escape from the folder.
        return globalize_path(path).empty() ? std::string() : std::string(path);
    }
    if (path.front() == '/') return std::string(path);
    return canonical_resource_path(path);
}

void ResourceLoader::add_format(const std::string &extension, FormatLoader loader) {
    std::lock_guard lock(_mutex);
    // Lookups use the lower-cased extension without its dot, so the key must have that form. A
    // second loader for the same extension replaces the first.
    _formats[extension] = std::move(loader);
}

namespace {

// The path a code scene is kept under: packaged paths without an extension get ".scn".
std::string code_scene_path(std::string_view path) {
    std::string canonical = ResourceLoader::canonical_path(path);
    if (canonical.starts_with(ASSETS_SCHEME) && !has_extension(canonical)) canonical += ".scn";
    return canonical;
}

}  // namespace

void ResourceLoader::register_scene(std::string_view path, std::function<Node *()> builder) {
    std::string canonical = code_scene_path(path);
    if (canonical.empty() || !builder) {
        log_error("Cannot register a scene under the path %s", std::string(path));
        return;
    }
    if (canonical.starts_with(ASSETS_SCHEME)) add_code_resource(canonical);
    std::lock_guard lock(_mutex);
    _code_scenes[canonical] = std::move(builder);
    // Without this a REUSE load could still return a live resource cached under the path before
    // the registration.
    _cache.erase(canonical);
}

void ResourceLoader::unregister_scene(std::string_view path) {
    std::string canonical = code_scene_path(path);
    std::lock_guard lock(_mutex);
    // The code resource entry is removed only when a scene was really registered here, so a call
    // for an unknown path leaves it alone.
    if (_code_scenes.erase(canonical) && canonical.starts_with(ASSETS_SCHEME))
        remove_code_resource(canonical);
    _cache.erase(canonical);
}

std::vector<std::string> ResourceLoader::code_scene_paths() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const auto &[path, builder] : _code_scenes) out.push_back(path);
    return out;
}

// Returns an empty string only for an unusable path. When nothing or more than one thing is found,
// the canonical path still comes back along with the error, which lets requests be keyed by it.
// The mutex is taken inside and is not recursive, so callers must not hold it.
std::string ResourceLoader::resolve_path(std::string_view path, Error *error) const {
    Error ignored;
    Error &err = error ? *error : ignored;
    std::string canonical = canonical_path(path);
    if (canonical.empty()) {
        err = ERR_FILE_BAD_PATH;
        return {};
    }
    if (!canonical.starts_with(ASSETS_SCHEME)) {
        {
            // The lock covers only the table lookup and is dropped before file_exists goes to the
            // disk.
            std::lock_guard lock(_mutex);
            if (_code_scenes.count(canonical)) {
                err = OK;
                return canonical;
            }
        }
        err = file_exists(canonical) ? OK : ERR_FILE_NOT_FOUND;
        return canonical;
    }
    // A packaged path may resolve to a different, fuller path, and that one becomes the key.
    // Different spellings of one resource therefore share a cache entry and a request.
    ResolvedResource resolved = resolve_resource(canonical);
    err = resolved.error;
    if (resolved.error == OK) return resolved.path;
    if (resolved.error == ERR_INVALID_DATA) {
        std::string names;
        for (const std::string &candidate : resolved.candidates)
            names += (names.empty() ? "" : ", ") + candidate;
        log_error("Resource path %s names more than one resource: %s", std::string(path), names);
    }
    return canonical;
}

std::string ResourceLoader::_key(std::string_view path) const {
    Error error = OK;
    // The error is dropped on purpose of the key: a missing resource still needs one, and only an
    // unusable path gives an empty key.
    return resolve_path(path, &error);
}

bool ResourceLoader::exists(std::string_view path) const {
    Error error = OK;
    resolve_path(path, &error);
    return error == OK;
}

bool ResourceLoader::is_scene_path(std::string_view path) const {
    Error error = OK;
    // The error is ignored, so a path ending in .scn counts as a scene even when no such file
    // exists.
    std::string resolved = resolve_path(path, &error);
    if (resolved.empty()) return false;
    if (extension_of(resolved) == "scn") return true;
    std::lock_guard lock(_mutex);
    return _code_scenes.count(resolved) > 0;
}

// An empty result means the path did not resolve or the file could not be read.
std::string ResourceLoader::trusted_digest(std::string_view path) const {
    Error error = OK;
    std::string resolved = resolve_path(path, &error);
    if (error != OK) return {};
    {
        std::lock_guard lock(_mutex);
        // A scene built in code has no bytes to hash, so its digest comes from the build
        // identifier and the path, and changes whenever the identifier does.
        if (_code_scenes.count(resolved)) return sha256_hex(build_identifier() + "|" + resolved);
    }
    if (resolved.starts_with(ASSETS_SCHEME) && is_code_resource(resolved))
        return sha256_hex(build_identifier() + "|" + resolved);
    FileReadResult file = read_file(resolved, MAX_FILE_BYTES);
    return file.error == OK ? sha256_hex(file.bytes) : std::string();
}

// The caller must hold the mutex. An entry whose resource has died gives an empty reference, just
// like a path that was never cached.
ResourceRef ResourceLoader::_cache_get(const std::string &path) const {
    auto it = _cache.find(path);
    return it == _cache.end() ? ResourceRef() : it->second.lock();
}

void ResourceLoader::_cache_put(const std::string &path, const ResourceRef &resource) {
    // Only a weak reference is kept, so the cache never keeps a resource alive by itself.
    if (resource) _cache[path] = WeakResourceRef(resource);
}

// Does the actual load without consulting or filling the cache. The mutex must be free on entry,
// since it is locked here and format loaders may load sub-resources through the loader. Progress
// runs 0.1 before the lookup, 0.2 after reading, then up to 0.95 during decoding; the callers
// report the final 1.0.
ResourceRef ResourceLoader::_load_uncached(const std::string &path, Error &error,
                                           const std::function<void(float)> &progress) {
    error = OK;
    if (LoadingHere::contains(path)) {
        log_error("Resource %s refers to itself", path);
        error = ERR_INVALID_DATA;
        return {};
    }
    LoadingHere guard(path);
    // A sub-resource loaded on the way reports into nothing; this load reports its own steps.
    ProgressScope quiet(nullptr, 0.0f, 1.0f);
    progress(0.1f);
    // Copied out under the lock so that neither is used while it is held, and so that a
    // registration replaced meanwhile does not destroy the one in use.
    std::function<Node *()> builder;
    FormatLoader format;
    {
        std::lock_guard lock(_mutex);
        auto code = _code_scenes.find(path);
        if (code != _code_scenes.end()) {
            builder = code->second;
        } else {
            auto it = _formats.find(extension_of(path));
            if (it != _formats.end()) format = it->second;
        }
    }
    // A code scene wins over a file at the same path. The builder is only stored here; it runs
    // when the scene is instanced.
    if (builder) {
        auto scene = std::make_shared<PackedScene>(std::move(builder));
        scene->set_path(path);
        _load_count.fetch_add(1);
        return ResourceRef(std::move(scene));
    }
    FileReadResult file = read_file(path, MAX_FILE_BYTES);
    if (file.error != OK) {
        error = file.error;
        return {};
    }
    progress(0.2f);
    // Checked after the read, so a file that cannot be read reports its read error and not an
    // unknown format.
    if (!format) {
        log_error("No loader for the resource %s", path);
        error = ERR_FILE_UNRECOGNIZED;
        return {};
    }
    ResourceRef out;
    _load_count.fetch_add(1);
    {
        ProgressScope decoding(&progress, 0.2f, 0.95f);
        error = format(file.bytes, path, out);
    }
    // A format loader that returns OK but fills nothing still counts as a failure, so OK always
    // comes with a resource.
    if (error == OK && !out) error = FAILED;
    if (error != OK) {
        log_error("Unable to load resource %s: %s", path, error_name(error));
        return {};
    }
    progress(0.95f);
    return out;
}

ResourceRef ResourceLoader::load(std::string_view path, CacheMode cache, Error *error) {
    return load_with_progress(path, {}, cache, error);
}

ResourceRef ResourceLoader::load_with_progress(std::string_view path,
                                               const std::function<void(float)> &progress,
                                               CacheMode cache, Error *error) {
    Error ignored;
    Error &err = error ? *error : ignored;
    std::string canonical = resolve_path(path, &err);
    if (err != OK) return {};
    float reported = 0.0f;
    auto report = [&](float value) {
        // Passes on rising values only, so the listener never sees progress fall or repeat.
        if (value <= reported) return;
        reported = value;
        if (progress) progress(value);
    };
    std::unique_lock lock(_mutex);
    if (cache == CacheMode::REUSE) {
        if (ResourceRef cached = _cache_get(canonical)) {
            err = OK;
            // Unlocked before the callback, which may call back into the loader.
            lock.unlock();
            report(1.0f);
            return cached;
        }
        // Join a background request for the same path instead of loading twice.
        auto it = _requests.find(canonical);
        // If this thread is already loading the path, waiting for the request could mean waiting
        // for itself. Falling through to _load_uncached reports the cycle as an error instead.
        if (it != _requests.end() && !LoadingHere::contains(canonical)) {
            // The copy keeps the request alive while _finish_here has the lock released, when
            // another thread may erase it. The request stays in the table for load_threaded_get.
            std::shared_ptr<Request> request = it->second;
            _finish_here(lock, request);
            err = request->error;
            ResourceRef result = request->result;
            lock.unlock();
            report(1.0f);
            return result;
        }
    }
    lock.unlock();
    ResourceRef loaded = _load_uncached(canonical, err, report);
    // Every mode but IGNORE stores the result, replacing whatever the path had in the cache.
    if (loaded && cache != CacheMode::IGNORE) {
        lock.lock();
        _cache_put(canonical, loaded);
        lock.unlock();
    }
    if (loaded) report(1.0f);
    return loaded;
}

std::shared_ptr<PackedScene> ResourceLoader::load_scene(std::string_view path, CacheMode cache,
                                                        Error *error) {
    Error ignored;
    Error &err = error ? *error : ignored;
    ResourceRef ref = load(path, cache, &err);
    if (!ref) return nullptr;
    // A resource of another type gives null here, which is told apart from a failed load by its
    // own error.
    auto scene = ref.get<PackedScene>();
    if (!scene) {
        log_error("Resource %s is not a scene", std::string(path));
        err = ERR_FILE_UNRECOGNIZED;
    }
    return scene;
}

// Searches the cache by identity, so a resource loaded with IGNORE, or one whose entry was
// cleared, has no path here. The cost grows with the number of cache entries.
std::string ResourceLoader::path_of(const ResourceRef &resource) const {
    if (!resource) return {};
    std::lock_guard lock(_mutex);
    for (const auto &[path, weak] : _cache) {
        ResourceRef live = weak.lock();
        if (live && live.identity() == resource.identity()) return path;
    }
    return {};
}

bool ResourceLoader::has_cached(std::string_view path) const {
    std::string canonical = _key(path);
    std::lock_guard lock(_mutex);
    return static_cast<bool>(_cache_get(canonical));
}

void ResourceLoader::clear_cache() {
    std::lock_guard lock(_mutex);
    // Drops weak references only: resources in use stay alive, and finished requests keep their
    // results.
    _cache.clear();
}

Error ResourceLoader::load_threaded_request(std::string_view path, CacheMode cache,
                                            bool use_sub_threads) {
    // A path naming nothing (or two things) is still taken: the request fails on its worker.
    std::string canonical = _key(path);
    if (canonical.empty()) return ERR_FILE_BAD_PATH;
    int job = NO_JOB;
    {
        std::lock_guard lock(_mutex);
        auto it = _requests.find(canonical);
        // A request that is running, queued or loaded is shared as it stands, and the new cache
        // mode and urgency are ignored. Clearing the flag revives a released request whose worker
        // has not finished yet.
        if (it != _requests.end() && it->second->status != ThreadLoadStatus::FAILED) {
            it->second->abandoned = false;
            return OK;
        }
        // A failed request not yet taken is tried again.
        auto request = std::make_shared<Request>();
        request->path = canonical;
        request->cache = cache;
        if (cache == CacheMode::REUSE) {
            if (ResourceRef cached = _cache_get(canonical)) {
                request->result = cached;
                // Finished without ever being started or queued, so code that looks at `started`
                // must look at the status too.
                request->status = ThreadLoadStatus::LOADED;
                request->progress = 1.0f;
                _requests[canonical] = request;
                return OK;
            }
        }
        _requests[canonical] = request;
        if (use_sub_threads)
            _queue.push_front(request);
        else
            _queue.push_back(request);
        // Called after the push because _reserve_job compares the idle jobs with a queue that must
        // already include this request.
        job = _reserve_job(use_sub_threads);
    }
    // Submitted with the mutex free, so the job's worker does not wake only to wait for it.
    if (job != NO_JOB) _start_job(job == EXTRA_JOB);
    return OK;
}

// Decides whether the queue needs another job and counts it at once, before it exists, so that a
// request arriving next does not start one too many. The caller holds the mutex and must follow a
// reservation with _start_job, as _drain lowers the counter again.
int ResourceLoader::_reserve_job(bool urgent) {
    // Jobs between two requests take the next one without a new job being started.
    const int idle = _jobs + _extra_jobs - _running;
    if (idle >= static_cast<int>(_queue.size())) return NO_JOB;
    if (_jobs < _workers) {
        ++_jobs;
        return NORMAL_JOB;
    }
    if (urgent && _extra_jobs < MAX_EXTRA_WORKERS) {
        ++_extra_jobs;
        return EXTRA_JOB;
    }
    return NO_JOB;
}

// Needs the mutex free, because the fallback drains the queue on this very thread. `extra` must
// match the reservation so that _drain lowers the right counter.
void ResourceLoader::_start_job(bool extra) {
    auto job = WorkerPool::shared().submit([this, extra] { _drain(extra); });
    if (!job) {
        // No worker could be made: the queue is loaded here rather than never.
        log_warning("No background worker for the resource loader; loading here");
        _drain(extra);
        return;
    }
    std::lock_guard lock(_mutex);
    // Finished jobs are pruned at each start, otherwise the list would grow with every job until
    // the destructor.
    std::erase_if(_pool_jobs, [](const auto &held) { return held->is_done(); });
    _pool_jobs.push_back(std::move(job));
}

ThreadLoadStatus ResourceLoader::load_threaded_get_status(std::string_view path,
                                                          float *progress) const {
    std::string canonical = _key(path);
    std::lock_guard lock(_mutex);
    auto it = _requests.find(canonical);
    // Only requests count here: a resource that is merely cached also gives INVALID_RESOURCE.
    if (it == _requests.end()) {
        if (progress) *progress = 0.0f;
        return ThreadLoadStatus::INVALID_RESOURCE;
    }
    if (progress) *progress = it->second->progress.load();
    return it->second->status;
}

// Takes the result and ends the request, blocking until it is done. A second call for the same
// path gives ERR_DOES_NOT_EXIST unless it was requested again.
ResourceRef ResourceLoader::load_threaded_get(std::string_view path, Error *error) {
    std::string canonical = _key(path);
    std::unique_lock lock(_mutex);
    auto it = _requests.find(canonical);
    if (it == _requests.end()) {
        if (error) *error = ERR_DOES_NOT_EXIST;
        return {};
    }
    std::shared_ptr<Request> request = it->second;
    _finish_here(lock, request);
    // Looked up afresh because _finish_here may release the mutex, which can invalidate the
    // iterator. The comparison spares a newer request made under the same path.
    auto current = _requests.find(canonical);
    if (current != _requests.end() && current->second == request) _requests.erase(current);
    if (error) *error = request->error;
    return request->result;
}

// Entered and left with the lock held, but it is released in between, so callers must not rely on
// iterators or table contents from before the call.
void ResourceLoader::_finish_here(std::unique_lock<std::mutex> &lock,
                                  const std::shared_ptr<Request> &request) {
    if (!request->started && request->status == ThreadLoadStatus::IN_PROGRESS) {
        // Still queued: run it here rather than wait for a free worker.
        std::erase(_queue, request);
        request->started = true;
        // Counted like a worker's load, so wait_idle waits for it too; _run lowers the count.
        ++_running;
        lock.unlock();
        _run(request);
        lock.lock();
    }
    _request_done.wait(lock, [&] { return request->status != ThreadLoadStatus::IN_PROGRESS; });
}

// Gives up a request without taking its result. One not started is removed, a finished one is
// dropped, and a running one cannot be stopped, so it is only marked.
void ResourceLoader::load_threaded_release(std::string_view path) {
    std::string canonical = _key(path);
    std::lock_guard lock(_mutex);
    auto it = _requests.find(canonical);
    if (it == _requests.end()) return;
    std::shared_ptr<Request> request = it->second;
    if (!request->started) {
        std::erase(_queue, request);
        _requests.erase(it);
    } else if (request->status == ThreadLoadStatus::IN_PROGRESS) {
        request->abandoned = true;  // the worker drops the result
    } else {
        _requests.erase(it);
    }
}

// True for a failed request as well, as long as it has not been taken or released.
bool ResourceLoader::is_loading_or_loaded(std::string_view path) const {
    std::string canonical = _key(path);
    std::lock_guard lock(_mutex);
    return _requests.count(canonical) > 0 || static_cast<bool>(_cache_get(canonical));
}

void ResourceLoader::wait_idle() {
    std::unique_lock lock(_mutex);
    // Covers queued and running requests, including those run by waiting callers. Direct loads are
    // not counted.
    _request_done.wait(lock, [&] { return _queue.empty() && _running == 0; });
}

// Loads one request and publishes its outcome. The caller has set `started`, raised _running and
// released the mutex. Result, error and status change in one locked section, so a waiter that sees
// the final status also sees the matching result.
void ResourceLoader::_run(const std::shared_ptr<Request> &request) {
    Error error = OK;
    ResourceRef result =
        _load_uncached(request->path, error, [&](float p) { request->advance(p); });
    {
        std::lock_guard lock(_mutex);
        // The flag is read only now, after the load, so a release or a renewed request made
        // meanwhile still takes effect.
        if (result && !request->abandoned && request->cache != CacheMode::IGNORE)
            _cache_put(request->path, result);
        request->error = error;
        if (!request->abandoned) request->result = result;
        // Dropped before the request counts as done, so an abandoned result is gone by then.
        result = ResourceRef();
        request->advance(1.0f);
        request->status = error == OK ? ThreadLoadStatus::LOADED : ThreadLoadStatus::FAILED;
        if (request->abandoned) {
            // Nobody will take an abandoned request, so it removes itself, unless the path already
            // belongs to another one.
            auto it = _requests.find(request->path);
            if (it != _requests.end() && it->second == request) _requests.erase(it);
        }
        --_running;
    }
    // Waiters share one condition variable but wait for different things, so waking just one could
    // pick a thread that still has to wait.
    _request_done.notify_all();
}

// The body of a pool job: takes requests until the queue is empty or the loader is stopping,
// holding the mutex except during the load itself.
void ResourceLoader::_drain(bool extra) {
    std::unique_lock lock(_mutex);
    for (;;) {
        if (_queue.empty() || _stopping) {
            // Lowered in the same locked section that found the queue empty. A request pushed
            // afterwards therefore no longer counts this job as idle and can start a new one.
            --(extra ? _extra_jobs : _jobs);
            return;
        }
        std::shared_ptr<Request> request = std::move(_queue.front());
        _queue.pop_front();
        request->started = true;
        ++_running;
        lock.unlock();
        _run(request);
        lock.lock();
    }
}

}  // namespace engine
