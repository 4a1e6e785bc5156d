// The slow, thread-safe steps of turning a downloaded level file into a stored prepared course:
// decoding and staging a fetched reply, reading a stored copy back, forming cache paths, listing
// the asset scenes a level needs, the catalog signature, the cache check with its recovery, and
// packing and storing a built course. Every operation runs on the thread that calls it, works on
// copies of its inputs and touches only the files it is given; the one value shared across
// threads is the store's progress, under the worker's mutex.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "game/level/prepared_level_cache.h"

namespace engine {
class Node;
class PackedScene;
}  // namespace engine

namespace velmora {

class DownloadCacheWorker final {
public:
    static constexpr const char *STORE_FAILED =
        "The prepared level could not be saved. Check free storage and try again.";

    // The steps of the store, in order, for a caller that watches them (crash tests stop the
    // process after one).
    enum class StoreStep {
        FOLDER,
        SCENE_WRITTEN,
        MANIFEST_WRITTEN,
        SCENE_RENAMED,
        MANIFEST_RENAMED,
        CLEANED
    };

    // The keys of a level reply that travel with the level into the library.
    static constexpr const char *METADATA_KEYS[] = {
        "id",    "title",         "creator",    "creator_id", "lives",
        "votes", "thumbnail_url", "created_at", "updated_at", "course_revision"};

    // Decodes the staged reply named by `transfer_result["stage_path"]` (or the parsed reply in
    // `transfer_result["data"]`), checks and cleans the level, gives it `level_id` and writes its
    // storage form to `staged_level_path`. {ok, level, metadata, staged_level_path, fingerprint,
    // level_sha256}, or {ok false, error}.
    static engine::Json prepare_download(const engine::Json &transfer_result,
                                         const std::string &level_id,
                                         const std::string &staged_level_path);
    // A stored copy (`info`: `path` and the library's `fingerprint`) read back and checked:
    // {ok, level, fingerprint}, or {ok false} when it is unreadable, invalid or has changed.
    static engine::Json load_cached_definition(const engine::Json &info,
                                               const std::string &level_id);

    static PreparedPaths level_paths(const engine::Json &level, const std::string &signature);
    // {ok, paths: each object's asset scene once, in order of first use}, or {ok false, error}.
    static engine::Json resource_paths(const engine::Json &level);
    static std::string signature(const std::vector<PreparedLevelCache::SignatureToken> &tokens);
    // The stored entry is whole, completing a store that was cut short between its renames.
    static bool cache_valid(const PreparedPaths &paths);
    // The pending files of a store: the scene C-S.queue.tmp.scn and manifest C-S.cfg.queue.tmp.
    static std::string pending_scene_path(const PreparedPaths &paths);
    static std::string pending_manifest_path(const PreparedPaths &paths);

    // Packs `content` (which nothing else touches meanwhile) and stores it: {ok, stored, error}.
    engine::Json pack_and_store(const engine::Node *content, const PreparedPaths &paths);
    // The store protocol: the scene, then its manifest, each under its pending name, renamed
    // into place scene first, so no manifest ever vouches for a wrong scene file.
    engine::Json store(const engine::PackedScene &scene, const PreparedPaths &paths);
    double save_progress() const;

    // Called after each step of `store` on the storing thread.
    std::function<void(StoreStep)> on_store_step;

private:
    void _set_save_progress(double value);

    mutable std::mutex _mutex;
    double _save_progress = 0.0;
};

}  // namespace velmora
