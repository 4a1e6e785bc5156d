// The levels this device holds: the drafts, the published copies and the downloads, each a level
// file and perhaps a cover in the community folder, listed in the index "library.json". Every
// change of level, cover and index is one journalled commit, so a crash leaves the old or the
// new files, never a mix. Also keeps the memo through which stored levels are found without
// decoding them again, and the cache of cover textures.
//
// What belongs to other parts (publication states, the player's votes and blocks, the prepared
// scenes of a level) is asked through `Host`; `changed` is called after every change the
// listing shows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/error.h"
#include "engine/io/image.h"
#include "engine/io/json.h"
#include "game/community/community_result.h"
#include "game/community/community_storage.h"
#include "game/community/library_entry.h"

namespace engine {
class Texture;
}

namespace velmora {

class LocalLibrary {
public:
    static constexpr const char *INDEX_PATH = "library.json";
    // Where a commit of level, cover and index notes what it is replacing, so that a commit cut
    // short by a crash is undone at the next start instead of leaving a mix of old and new files.
    static constexpr const char *COMMIT_JOURNAL_PATH = "library_commit.journal";
    static constexpr const char *DRAFTS_DIR = "Drafts";
    static constexpr const char *PUBLISHED_DIR = "Published";
    static constexpr const char *DOWNLOADED_DIR = "Downloaded";
    static constexpr const char *THUMBNAILS_DIR = "Thumbnails";

    static constexpr int COVER_WIDTH = 960;
    static constexpr int COVER_HEIGHT = 540;
    static constexpr double COVER_JPEG_QUALITY = 0.86;

    struct Host {
        // By its publication record: published, or uploaded and awaiting confirmation.
        std::function<bool(const std::string &level_id)> is_published;
        std::function<bool(const std::string &level_id)> is_publication_pending;
        std::function<bool(const std::string &level_id)> has_voted;
        // The level is hidden or its creator blocked.
        std::function<bool(const LibraryEntry &entry)> is_blocked;
        // The level's files are gone; scenes prepared from it go too.
        std::function<void(const engine::Json &level)> remove_prepared_scenes;
        std::function<void()> changed;
    };

    LocalLibrary(const CommunityStorage &storage, Host host);
    ~LocalLibrary();

    // Makes the folders, undoes a commit a crash cut short and reads the index.
    void load();

    // ---- the index ----
    const std::map<std::string, LibraryEntry> &entries() const { return _entries; }
    const LibraryEntry *find(const std::string &level_id) const;
    // For a change of a stored entry's counts (votes, best time); save_index() writes it.
    LibraryEntry *edit(const std::string &level_id);
    engine::Error save_index();

    // ---- the player's own levels ----
    // The level cleaned for storage, under a new draft id when it has none, and its cover
    // brought to at most COVER_WIDTH x COVER_HEIGHT. A published or pending draft is locked.
    CommunityResult save_draft(const engine::Json &level_data, const engine::Image *thumbnail);
    // {} when the level is missing or its stored path is not its own.
    engine::Json load_draft(const std::string &level_id) const;
    bool can_duplicate_creation(const std::string &level_id) const;
    CommunityResult duplicate_creation(const std::string &level_id);
    // Newest first; published drafts show as their published copy.
    std::vector<LibraryEntry> list_drafts() const;
    // Newest first; neither hidden, blocked, nor with its file gone.
    std::vector<LibraryEntry> list_downloaded() const;
    bool delete_draft(const std::string &level_id);
    // The caller has first made sure no download of the level is still under way.
    bool delete_download(const std::string &level_id);

    // ---- commits ----
    // An entry built from a level's own fields, keeping the stored entry's votes and best time.
    LibraryEntry entry_from_level(const engine::Json &level, const std::string &local_path,
                                  const std::string &thumbnail_path,
                                  const std::string &source) const;
    // Writes the level (or moves the staged file of a download into place), the cover when
    // given, and the index with the entry; on any failure all of them stay as they were.
    CommunityResult commit_level(const engine::Json &level, const LibraryEntry &entry,
                                 const std::string *cover_bytes,
                                 const std::string &staged_level_path = "");
    CommunityResult commit_staged_download_level(const LibraryEntry &entry,
                                                 const std::string &staged_path);

    // ---- paths ----
    std::string thumbnail_path(const std::string &level_id) const;
    std::string draft_path(const std::string &level_id) const;
    // The index is a file a player could edit: an entry's level file and cover are read, copied
    // or deleted only where its id's own files lie in its folder; "" for any other stored path.
    std::string own_level_path(const std::string &level_id, const LibraryEntry &entry) const;
    std::string own_cover_path(const std::string &level_id, const LibraryEntry &entry) const;

    // ---- stored community levels ----
    // A published copy or a download, read through the memo; {} for a draft or nothing.
    engine::Json load_cached_level(const std::string &level_id);
    bool has_cached_level(const std::string &level_id) {
        return !load_cached_level(level_id).empty();
    }
    // The level at the path, decoded again only when its time, length or digest changed.
    engine::Json read_cached_definition(const std::string &path);
    // The level format reads file-system paths; the library stores engine paths.
    static engine::Json load_level_file(const std::string &path);

    // The cover's texture, shared while its file's digest stays the same; null when the file is
    // not a picture.
    std::shared_ptr<engine::Texture> texture_from_file(const std::string &path);

private:
    struct MemoEntry {
        std::int64_t modified = 0;
        std::int64_t length = 0;
        std::string digest;
        engine::Json level;
    };
    struct CoverCacheEntry {
        std::string digest;
        std::weak_ptr<engine::Texture> texture;
    };

    bool _delete_entry(const std::string &level_id, const std::string &source);
    void _restore_deleted_files(const std::vector<std::pair<std::string, std::string>> &backups);
    void _changed() const;

    const CommunityStorage &_storage;
    Host _host;
    std::map<std::string, LibraryEntry> _entries;
    std::map<std::string, MemoEntry> _memo;
    std::map<std::string, CoverCacheEntry> _cover_cache;
    std::uint64_t _cover_insertions = 0;
};

}  // namespace velmora
