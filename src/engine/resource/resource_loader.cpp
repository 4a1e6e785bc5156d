#include "engine/resource/resource_loader.h"

#include <algorithm>
#include <cctype>

#include "engine/audio/audio_stream.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"

namespace engine {

namespace {
constexpr std::size_t MAX_FILE_BYTES = std::size_t(1) << 30;

// Paths this thread is loading right now: a resource that (through others) needs itself fails
// instead of waiting for itself.
thread_local std::vector<std::string> loading_here;

struct LoadingHere {
    explicit LoadingHere(const std::string &path) { loading_here.push_back(path); }
    ~LoadingHere() { loading_here.pop_back(); }
    static bool contains(const std::string &path) {
        return std::find(loading_here.begin(), loading_here.end(), path) != loading_here.end();
    }
};

std::string extension_of(const std::string &path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

Error load_packed_scene(std::string_view bytes, const std::string &path, ResourceRef &out) {
    auto scene = std::make_shared<PackedScene>();
    Error error = scene->decode(bytes);
    if (error != OK) return error;
    scene->set_path(path);
    out = ResourceRef(std::move(scene));
    return OK;
}
// Pictures become textures with their pixels on the CPU; the renderer uploads them on first use
// on the main thread.
Error load_texture(std::string_view bytes, const std::string &path, ResourceRef &out) {
    std::optional<Image> image = Image::decode(bytes);
    if (!image) {
        log_error("Unable to decode the picture %s", path);
        return ERR_FILE_CORRUPT;
    }
    std::shared_ptr<Texture> texture = Texture::from_image(*image);
    if (!texture) return ERR_FILE_CORRUPT;
    out = ResourceRef(std::move(texture));
    return OK;
}

Error load_audio(std::string_view bytes, const std::string &path, ResourceRef &out) {
    std::string problem;
    std::shared_ptr<AudioStream> stream =
        AudioStream::load_bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), path, &problem);
    if (!stream) {
        log_error("Unable to decode the sound %s: %s", path, problem);
        return ERR_FILE_CORRUPT;
    }
    stream->set_path(path);
    out = ResourceRef(std::move(stream));
    return OK;
}
}  // namespace

void use_resource_loader_for_scenes(SceneTree &tree) {
    tree.set_scene_loader([](const std::string &path, std::unique_ptr<Node> &scene) {
        Error error = OK;
        auto packed = ResourceLoader::instance().load_scene(path, CacheMode::REUSE, &error);
        if (!packed) return error == OK ? FAILED : error;
        scene.reset(packed->instantiate());
        return scene ? OK : FAILED;
    });
}

struct ResourceLoader::Request {
    std::string path;
    CacheMode cache = CacheMode::REUSE;
    bool started = false;
    bool abandoned = false;
    ThreadLoadStatus status = ThreadLoadStatus::IN_PROGRESS;  // guarded by the loader's mutex
    std::atomic<float> progress{0.0f};
    ResourceRef result;
    Error error = OK;

    void advance(float value) {
        float current = progress.load();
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
    for (const char *ext : {"png", "jpg", "jpeg", "webp", "svg"}) _formats[ext] = load_texture;
    for (const char *ext : {"mp3", "wav", "ogg"}) _formats[ext] = load_audio;
    if (workers <= 0) {
        unsigned hardware = std::thread::hardware_concurrency();
        workers = static_cast<int>(std::clamp(hardware / 2, 1u, 4u));
    }
    for (int i = 0; i < workers; ++i) _threads.emplace_back([this] { _worker(); });
}

ResourceLoader::~ResourceLoader() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _work_ready.notify_all();
    for (std::thread &t : _threads) t.join();
}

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
    _formats[extension] = std::move(loader);
}

void ResourceLoader::register_scene(std::string_view path, std::function<Node *()> builder) {
    std::string canonical = canonical_path(path);
    if (canonical.empty() || !builder) {
        log_error("Cannot register a scene under the path %s", std::string(path));
        return;
    }
    std::lock_guard lock(_mutex);
    _code_scenes[canonical] = std::move(builder);
    _cache.erase(canonical);
}

void ResourceLoader::unregister_scene(std::string_view path) {
    std::string canonical = canonical_path(path);
    std::lock_guard lock(_mutex);
    _code_scenes.erase(canonical);
    _cache.erase(canonical);
}

bool ResourceLoader::exists(std::string_view path) const {
    std::string canonical = canonical_path(path);
    if (canonical.empty()) return false;
    {
        std::lock_guard lock(_mutex);
        if (_code_scenes.count(canonical)) return true;
    }
    return file_exists(canonical);
}

bool ResourceLoader::is_scene_path(std::string_view path) const {
    std::string canonical = canonical_path(path);
    if (canonical.empty()) return false;
    if (extension_of(canonical) == "scn") return true;
    std::lock_guard lock(_mutex);
    return _code_scenes.count(canonical) > 0;
}

ResourceRef ResourceLoader::_cache_get(const std::string &path) const {
    auto it = _cache.find(path);
    return it == _cache.end() ? ResourceRef() : it->second.lock();
}

void ResourceLoader::_cache_put(const std::string &path, const ResourceRef &resource) {
    if (resource) _cache[path] = WeakResourceRef(resource);
}

ResourceRef ResourceLoader::_load_uncached(const std::string &path, Error &error,
                                           const std::function<void(float)> &progress) {
    error = OK;
    if (LoadingHere::contains(path)) {
        log_error("Resource %s refers to itself", path);
        error = ERR_INVALID_DATA;
        return {};
    }
    LoadingHere guard(path);
    progress(0.1f);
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
    progress(0.5f);
    if (!format) {
        log_error("No loader for the resource %s", path);
        error = ERR_FILE_UNRECOGNIZED;
        return {};
    }
    ResourceRef out;
    _load_count.fetch_add(1);
    error = format(file.bytes, path, out);
    if (error == OK && !out) error = FAILED;
    if (error != OK) {
        log_error("Unable to load resource %s: %s", path, error_name(error));
        return {};
    }
    progress(0.9f);
    return out;
}

ResourceRef ResourceLoader::load(std::string_view path, CacheMode cache, Error *error) {
    Error ignored;
    Error &err = error ? *error : ignored;
    std::string canonical = canonical_path(path);
    if (canonical.empty()) {
        err = ERR_FILE_BAD_PATH;
        return {};
    }
    std::unique_lock lock(_mutex);
    if (cache == CacheMode::REUSE) {
        if (ResourceRef cached = _cache_get(canonical)) {
            err = OK;
            return cached;
        }
        // Join a background request for the same path instead of loading twice.
        auto it = _requests.find(canonical);
        if (it != _requests.end() && !LoadingHere::contains(canonical)) {
            std::shared_ptr<Request> request = it->second;
            _finish_here(lock, request);
            err = request->error;
            return request->result;
        }
    }
    lock.unlock();
    ResourceRef loaded = _load_uncached(canonical, err, [](float) {});
    if (loaded && cache != CacheMode::IGNORE) {
        lock.lock();
        _cache_put(canonical, loaded);
    }
    return loaded;
}

std::shared_ptr<PackedScene> ResourceLoader::load_scene(std::string_view path, CacheMode cache,
                                                        Error *error) {
    Error ignored;
    Error &err = error ? *error : ignored;
    ResourceRef ref = load(path, cache, &err);
    if (!ref) return nullptr;
    auto scene = ref.get<PackedScene>();
    if (!scene) {
        log_error("Resource %s is not a scene", std::string(path));
        err = ERR_FILE_UNRECOGNIZED;
    }
    return scene;
}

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
    std::string canonical = canonical_path(path);
    std::lock_guard lock(_mutex);
    return static_cast<bool>(_cache_get(canonical));
}

void ResourceLoader::clear_cache() {
    std::lock_guard lock(_mutex);
    _cache.clear();
}

Error ResourceLoader::load_threaded_request(std::string_view path, CacheMode cache) {
    std::string canonical = canonical_path(path);
    if (canonical.empty()) return ERR_FILE_BAD_PATH;
    {
        std::lock_guard lock(_mutex);
        auto it = _requests.find(canonical);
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
                request->status = ThreadLoadStatus::LOADED;
                request->progress = 1.0f;
                _requests[canonical] = request;
                return OK;
            }
        }
        _requests[canonical] = request;
        _queue.push_back(request);
    }
    _work_ready.notify_one();
    return OK;
}

ThreadLoadStatus ResourceLoader::load_threaded_get_status(std::string_view path,
                                                          float *progress) const {
    std::string canonical = canonical_path(path);
    std::lock_guard lock(_mutex);
    auto it = _requests.find(canonical);
    if (it == _requests.end()) {
        if (progress) *progress = 0.0f;
        return ThreadLoadStatus::INVALID_RESOURCE;
    }
    if (progress) *progress = it->second->progress.load();
    return it->second->status;
}

ResourceRef ResourceLoader::load_threaded_get(std::string_view path, Error *error) {
    std::string canonical = canonical_path(path);
    std::unique_lock lock(_mutex);
    auto it = _requests.find(canonical);
    if (it == _requests.end()) {
        if (error) *error = ERR_DOES_NOT_EXIST;
        return {};
    }
    std::shared_ptr<Request> request = it->second;
    _finish_here(lock, request);
    auto current = _requests.find(canonical);
    if (current != _requests.end() && current->second == request) _requests.erase(current);
    if (error) *error = request->error;
    return request->result;
}

void ResourceLoader::_finish_here(std::unique_lock<std::mutex> &lock,
                                  const std::shared_ptr<Request> &request) {
    if (!request->started && request->status == ThreadLoadStatus::IN_PROGRESS) {
        // Still queued: run it here rather than wait for a free worker.
        std::erase(_queue, request);
        request->started = true;
        ++_running;
        lock.unlock();
        _run(request);
        lock.lock();
    }
    _request_done.wait(lock, [&] { return request->status != ThreadLoadStatus::IN_PROGRESS; });
}

void ResourceLoader::load_threaded_release(std::string_view path) {
    std::string canonical = canonical_path(path);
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

bool ResourceLoader::is_loading_or_loaded(std::string_view path) const {
    std::string canonical = canonical_path(path);
    std::lock_guard lock(_mutex);
    return _requests.count(canonical) > 0 || static_cast<bool>(_cache_get(canonical));
}

void ResourceLoader::wait_idle() {
    std::unique_lock lock(_mutex);
    _request_done.wait(lock, [&] { return _queue.empty() && _running == 0; });
}

void ResourceLoader::_run(const std::shared_ptr<Request> &request) {
    Error error = OK;
    ResourceRef result =
        _load_uncached(request->path, error, [&](float p) { request->advance(p); });
    {
        std::lock_guard lock(_mutex);
        if (result && !request->abandoned && request->cache != CacheMode::IGNORE)
            _cache_put(request->path, result);
        request->error = error;
        if (!request->abandoned) request->result = result;
        // Dropped before the request counts as done, so an abandoned result is gone by then.
        result = ResourceRef();
        request->advance(1.0f);
        request->status = error == OK ? ThreadLoadStatus::LOADED : ThreadLoadStatus::FAILED;
        if (request->abandoned) {
            auto it = _requests.find(request->path);
            if (it != _requests.end() && it->second == request) _requests.erase(it);
        }
        --_running;
    }
    _request_done.notify_all();
}

void ResourceLoader::_worker() {
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::unique_lock lock(_mutex);
            _work_ready.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_stopping) return;
            request = std::move(_queue.front());
            _queue.pop_front();
            request->started = true;
            ++_running;
        }
        _run(request);
    }
}

}  // namespace engine
