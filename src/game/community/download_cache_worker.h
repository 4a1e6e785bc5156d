// The slow, thread-safe steps of turning a downloaded level file into a stored level: decoding
// and staging a fetched reply, and reading a stored copy back. Every operation runs on the thread
// that calls it, works on copies of its inputs and touches only the files it is given.
#pragma once

#include <string>

#include "engine/io/json.h"

namespace velmora {

class DownloadCacheWorker final {
public:
    // The keys of a level reply that travel with the level into the library.
    static constexpr const char *METADATA_KEYS[] = {
        "id",         "title",      "creator",    "creator_id", "lives",
        "votes",      "thumbnail_url", "created_at", "updated_at", "course_revision"};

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
};

}  // namespace velmora
