// Prepared courses on disk: a downloaded level is played from a ready-built packed scene under
// CommunityLevels/Prepared, named by the level's content id and a catalog signature that changes
// whenever anything that shapes a built course changes (the cache format, the engine build, the
// game version, the asset catalog and its settings, the asset scenes and their behaviours, the
// builder). A stored scene is used only while its manifest's digest matches the file.
//
// Files for content id C and signature S: C-S.scn (the scene), C-S.cfg (the manifest: section
// "cache", keys "sha256" and "version"), and while stores run C-S.tmp.scn, C-S.queue.tmp.scn and
// C-S.cfg.queue.tmp. The only state in memory is the kept signature, computed once per process
// (`_catalog_signature`); every other operation reads the files afresh.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/error.h"
#include "engine/io/json.h"

namespace engine {
class Node;
class PackedScene;
}  // namespace engine

namespace velmora {

struct PreparedSceneResult {
    bool ok = false;
    std::shared_ptr<engine::PackedScene> scene;
    bool cached = false;  // from the files, not built now
    bool stored = false;  // `get_scene`: the built scene and its manifest were written
    std::string error;
};

// The scene and manifest paths of one level under one signature.
struct PreparedPaths {
    std::string scene;     // C-S.scn
    std::string manifest;  // C-S.cfg
    bool empty() const { return scene.empty(); }
};

class PreparedLevelCache final {
public:
    static constexpr int CACHE_VERSION = 3;
    static constexpr const char *CACHE_DIR = "userdata://CommunityLevels/Prepared";
    static constexpr const char *MANIFEST_SECTION = "cache";
    // The compiled behaviours this signature covers stand under these packaged paths.
    static constexpr const char *CACHE_BEHAVIOUR = "Community/prepared_level_cache";
    static constexpr const char *BUILDER_BEHAVIOUR = "Community/community_level_builder";
    static constexpr const char *COURSE_ROOT_NAME = "CourseContent";
    static constexpr const char *CANT_PREPARE_RETRY =
        "The level could not be prepared. Please try again.";
    static constexpr const char *CANT_PREPARE = "The level could not be prepared.";
    static constexpr const char *INVALID_LEVEL = "The level cannot be prepared.";

    // One token of the signature text: a text taken as it is, or a packaged path that stands for
    // its trusted digest.
    struct SignatureToken {
        std::string text;
        bool is_path = false;
    };

    // Computed on first use and kept for the process.
    static std::string catalog_signature();
    // The kept signature ("" when none is kept yet); `keep_signature` is the main thread's.
    static std::string kept_signature();
    static void keep_signature(const std::string &signature);
    // The token list in signature order; the game version is the packaged project setting
    // unless given.
    static std::vector<SignatureToken> signature_tokens();
    static std::vector<SignatureToken> signature_tokens(const std::string &game_version);
    // The first 24 lower-case hex digits of the SHA-256 of the tokens joined by "|", each path
    // token replaced by its trusted digest. Safe on any thread.
    static std::string signature_of(const std::vector<SignatureToken> &tokens);

    static PreparedPaths paths_for(const std::string &content_id, const std::string &signature);
    static PreparedPaths level_paths(const engine::Json &level);

    static PreparedSceneResult get_cached_scene(const engine::Json &level);
    static void remove_for_level(const engine::Json &level);
    static PreparedSceneResult get_scene(const engine::Json &level);

    // The digest that stands for a packaged file: its bytes' SHA-256; for a resource made in
    // code, the digest of the code that makes it; else the path itself.
    static std::string _trusted_file_hash(const std::string &path);
    // Makes `root` the owner of every node under `node` and clears their scene-file links, so a
    // packed course holds its whole tree itself.
    static void _assign_owners(engine::Node *node, engine::Node *root);
    // Packs a built course into `scene` the one way every prepared course is packed (the fixed
    // courses too): `root` owns its whole tree and nothing stays linked to another scene file,
    // except the nodes in `linked`, which are stored as instances of their own scene files. A
    // course that carries its player links it: the player's HUD builds its own view when it is
    // made, so a stored copy of that view would be a second one beside it.
    static engine::Error pack_course(engine::Node *root, engine::PackedScene &scene,
                                     const std::vector<engine::Node *> &linked = {});
    // SHA-256 of a file's bytes, "" when it cannot be read.
    static std::string file_digest(const std::string &path);
    // The manifest's "sha256", "" when it does not load.
    static std::string manifest_digest(const std::string &manifest_path);
    static bool write_manifest(const std::string &manifest_path, const std::string &digest);
};

}  // namespace velmora
