/*
 * Turns a downloaded reply into a validated, staged level file, and keeps packed scenes in a disk
 * cache where a manifest records each scene's digest. Level checks report through JSON objects
 * whose "ok" tells success. Storing writes both cache files under pending names, then renames the
 * scene and after it the manifest; the validity check knows that order and can finish a store that
 * stopped partway. The save progress is guarded by a mutex so that it can be read while a save
 * runs.
 */
#include "game/community/download_cache_worker.h"

#include <algorithm>

#include "engine/io/file_system.h"
#include "engine/io/sha256.h"
#include "engine/resource/packed_scene.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"

namespace velmora {

namespace {

using Level = VelmoraLevelDefinition;

engine::Json failed(const std::string &message) {
    return {{"ok", false}, {"error", message}};
}

std::string joined(const std::vector<std::string> &errors) {
    std::string text;
    for (const std::string &error : errors) text += (text.empty() ? "" : " ") + error;
    return text;
}

// A missing key and a value that isn't a string both give "", so callers need only one emptiness
// test.
std::string text_of(const engine::Json &record, const char *key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

engine::Json DownloadCacheWorker::prepare_download(const engine::Json &transfer_result,
                                                   const std::string &level_id,
                                                   const std::string &staged_level_path) {
    engine::Json reply;
    const std::string stage_path =
        transfer_result.is_object() ? text_of(transfer_result, "stage_path") : "";
    // The transfer delivers its reply either as a file named by "stage_path" or inline under
    // "data". Both branches leave a JSON object in reply.
    if (!stage_path.empty()) {
        // One byte over the cap is enough to know the file is too large.
        engine::FileReadResult file =
            engine::read_file(stage_path, VelmoraLevelPackage::MAX_TEXT_BYTES + 1);
        // The read error alone doesn't say why it failed, so the file length picks the message. A
        // length that can't be found counts as 0 and gives the general one.
        if (file.error == engine::ERR_FILE_CANT_READ &&
            engine::file_length(stage_path).value_or(0) >
                static_cast<std::int64_t>(VelmoraLevelPackage::MAX_TEXT_BYTES))
            return failed("The downloaded level is too large.");
        if (file.error != engine::OK) return failed("The downloaded level could not be read.");
        engine::JsonParseResult parsed = engine::parse_json(file.bytes);
        if (!parsed.ok || !parsed.value.is_object())
            return failed("The community server returned invalid data.");
        reply = std::move(parsed.value);
    } else {
        reply = transfer_result.is_object() ? transfer_result.value("data", engine::Json())
                                            : engine::Json();
        if (!reply.is_object()) return failed("The community server returned invalid data.");
    }

    // The level may sit under "level" beside its metadata, or the reply may itself be the level.
    const engine::Json level = reply.contains("level") ? reply["level"] : reply;
    if (!level.is_object()) return failed("The downloaded level is invalid.");
    const ValidationResult checked = Level::validate(level);
    if (!checked.valid) return failed(joined(checked.errors));
    engine::Json clean = Level::sanitize_for_storage(level);
    // The caller's id replaces whatever the server sent, so the cleaned level is validated again
    // with the id it will be stored under.
    clean["level_id"] = level_id;
    if (!Level::validate(clean).valid)
        return failed("The downloaded level contains conflicting object identifiers.");

    // The same text is written and hashed below, so "level_sha256" describes the staged file's
    // contents.
    const std::string text = Level::encode(clean);
    // Synced here, since the library later renames this file into place as the stored level.
    if (engine::write_file(staged_level_path, text) != engine::OK ||
        engine::sync_path(staged_level_path) != engine::OK)
        return failed("The level download could not be saved. Check free storage.");

    // Copies just the listed keys, and a key absent from the reply stays absent instead of
    // becoming null.
    engine::Json metadata = engine::Json::object();
    for (const char *key : METADATA_KEYS)
        if (auto it = reply.find(key); it != reply.end()) metadata[key] = *it;
    return {{"ok", true},
            {"level", clean},
            {"metadata", metadata},
            {"staged_level_path", staged_level_path},
            {"fingerprint", VelmoraLevelPackage::content_id(clean)},
            {"level_sha256", engine::sha256_hex(text)}};
}

// Every refusal looks the same and carries no reason. An empty expected fingerprint skips the
// comparison, but the level must still validate.
engine::Json DownloadCacheWorker::load_cached_definition(const engine::Json &info,
                                                         const std::string &level_id) {
    const engine::Json refused = {{"ok", false}};
    const std::string path = info.is_object() ? text_of(info, "path") : "";
    if (path.empty()) return refused;
    engine::FileReadResult file = engine::read_file(path, VelmoraLevelPackage::MAX_TEXT_BYTES);
    if (file.error != engine::OK) return refused;
    engine::JsonParseResult parsed = engine::parse_json(file.bytes);
    if (!parsed.ok || !parsed.value.is_object() || !Level::validate(parsed.value).valid)
        return refused;
    engine::Json clean = Level::sanitize_for_storage(parsed.value);
    // Taken before the id is replaced, so the comparison concerns the content as stored.
    const std::string fingerprint = VelmoraLevelPackage::content_id(clean);
    const std::string expected = text_of(info, "fingerprint");
    if (!expected.empty() && expected != fingerprint) return refused;  // the stored file changed
    clean["level_id"] = level_id;
    return {{"ok", true}, {"level", clean}, {"fingerprint", fingerprint}};
}

PreparedPaths DownloadCacheWorker::level_paths(const engine::Json &level,
                                               const std::string &signature) {
    return PreparedLevelCache::paths_for(VelmoraLevelPackage::content_id(level), signature);
}

// Lists each scene once, in order of first use: objects whose assets resolve to A, B, A give A, B.
// Assets without a scene path are skipped. Validation comes first because the loop reads "objects"
// without checking for it.
engine::Json DownloadCacheWorker::resource_paths(const engine::Json &level) {
    if (!Level::validate(level).valid) return failed("The downloaded level is invalid.");
    engine::Json paths = engine::Json::array();
    std::vector<std::string> seen;
    for (const engine::Json &record : level["objects"]) {
        const std::string path = LevelAssetCatalog::scene_path(text_of(record, "asset_id"));
        if (path.empty() || std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
        seen.push_back(path);
        paths.push_back(path);
    }
    return {{"ok", true}, {"paths", paths}};
}

std::string DownloadCacheWorker::signature(
    const std::vector<PreparedLevelCache::SignatureToken> &tokens) {
    return PreparedLevelCache::signature_of(tokens);
}

// Swaps the last four characters, so the scene path must end in ".scn": "x/a.scn" becomes
// "x/a.queue.tmp.scn". The pending file stays in the same folder, which lets a plain rename put it
// in place.
std::string DownloadCacheWorker::pending_scene_path(const PreparedPaths &paths) {
    return paths.scene.substr(0, paths.scene.size() - 4) + ".queue.tmp.scn";
}

std::string DownloadCacheWorker::pending_manifest_path(const PreparedPaths &paths) {
    return paths.manifest + ".queue.tmp";
}

// More than a query: when the final pair doesn't match, it may rename pending files into place to
// complete an earlier store.
bool DownloadCacheWorker::cache_valid(const PreparedPaths &paths) {
    if (paths.empty()) return false;
    const std::string stored = PreparedLevelCache::manifest_digest(paths.manifest);
    if (!stored.empty() && engine::file_exists(paths.scene) &&
        stored == PreparedLevelCache::file_digest(paths.scene))
        return true;
    // A pending manifest whose digest matches a scene proves that the scene was fully written. If
    // the pending scene matches, both renames remain. If a store stopped between them, the final
    // scene has digest D2, the old manifest D1 and the pending manifest D2, so only the manifest
    // needs renaming.
    const std::string pending_manifest = pending_manifest_path(paths);
    const std::string pending = PreparedLevelCache::manifest_digest(pending_manifest);
    if (pending.empty()) return false;
    const std::string pending_scene = pending_scene_path(paths);
    if (engine::file_exists(pending_scene) &&
        PreparedLevelCache::file_digest(pending_scene) == pending) {
        if (engine::rename_file(pending_scene, paths.scene) != engine::OK) return false;
    } else if (!engine::file_exists(paths.scene) ||
               PreparedLevelCache::file_digest(paths.scene) != pending) {
        return false;
    }
    if (engine::rename_file(pending_manifest, paths.manifest) != engine::OK) return false;
    engine::sync_path(paths.scene.substr(0, paths.scene.rfind('/')));
    return true;
}

double DownloadCacheWorker::save_progress() const {
    std::lock_guard lock(_mutex);
    return _save_progress;
}

void DownloadCacheWorker::_set_save_progress(double value) {
    std::lock_guard lock(_mutex);
    _save_progress = value;
}

// Packing failures and disk failures carry different error texts. On failure the progress stays at
// the last value reached, for example 0.88 when packing fails.
engine::Json DownloadCacheWorker::pack_and_store(const engine::Node *content,
                                                 const PreparedPaths &paths) {
    _set_save_progress(0.88);
    engine::PackedScene scene;
    if (!content || scene.pack(content) != engine::OK)
        return {{"ok", false}, {"stored", false}, {"error", PreparedLevelCache::CANT_PREPARE}};
    _set_save_progress(0.92);
    return store(scene, paths);
}

engine::Json DownloadCacheWorker::store(const engine::PackedScene &scene,
                                        const PreparedPaths &paths) {
    const engine::Json failure = {{"ok", false}, {"stored", false}, {"error", STORE_FAILED}};
    // The hook is optional and runs on the storing thread, after the step it names has finished.
    auto step = [this](StoreStep done) {
        if (on_store_step) on_store_step(done);
    };
    if (paths.empty()) return failure;
    const std::string folder = paths.scene.substr(0, paths.scene.rfind('/'));
    if (engine::make_folder(folder) != engine::OK) return failure;
    step(StoreStep::FOLDER);
    const std::string pending_scene = pending_scene_path(paths);
    const std::string pending_manifest = pending_manifest_path(paths);
    // A failure from here on leaves pending files behind. The next store for the same paths writes
    // to the same names, and a complete pair can still be adopted by cache_valid.
    if (scene.save(pending_scene) != engine::OK) return failure;
    _set_save_progress(0.95);
    step(StoreStep::SCENE_WRITTEN);
    // The digest is computed from the file just written, so the manifest vouches for what is on
    // disk.
    const std::string digest = PreparedLevelCache::file_digest(pending_scene);
    _set_save_progress(0.96);
    if (digest.empty() || !PreparedLevelCache::write_manifest(pending_manifest, digest))
        return failure;
    step(StoreStep::MANIFEST_WRITTEN);
    // The scene must go first. Were the manifest renamed first and the work cut short, it would
    // not match the old scene, and with no pending manifest left cache_valid could not recover the
    // new one.
    if (engine::rename_file(pending_scene, paths.scene) != engine::OK) return failure;
    step(StoreStep::SCENE_RENAMED);
    if (engine::rename_file(pending_manifest, paths.manifest) != engine::OK) return failure;
    engine::sync_path(folder);
    step(StoreStep::MANIFEST_RENAMED);
    _set_save_progress(0.97);
    // Successful renames have already moved both files away, so these removals are a last tidy-up
    // whose results don't affect the outcome.
    engine::remove_file(pending_scene);
    engine::remove_file(pending_manifest);
    step(StoreStep::CLEANED);
    return {{"ok", true}, {"stored", true}, {"error", ""}};
}

}  // namespace velmora
