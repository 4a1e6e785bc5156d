#include "game/community/download_cache_worker.h"

#include "engine/io/file_system.h"
#include "engine/io/sha256.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"

namespace velmora {

namespace {

using Level = VelmoraLevelDefinition;

engine::Json failed(const std::string &message) { return {{"ok", false}, {"error", message}}; }

std::string joined(const std::vector<std::string> &errors) {
    std::string text;
    for (const std::string &error : errors) text += (text.empty() ? "" : " ") + error;
    return text;
}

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
    if (!stage_path.empty()) {
        // One byte over the cap is enough to know the file is too large.
        engine::FileReadResult file =
            engine::read_file(stage_path, VelmoraLevelPackage::MAX_TEXT_BYTES + 1);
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

    const engine::Json level = reply.contains("level") ? reply["level"] : reply;
    if (!level.is_object()) return failed("The downloaded level is invalid.");
    const ValidationResult checked = Level::validate(level);
    if (!checked.valid) return failed(joined(checked.errors));
    engine::Json clean = Level::sanitize_for_storage(level);
    clean["level_id"] = level_id;
    if (!Level::validate(clean).valid)
        return failed("The downloaded level contains conflicting object identifiers.");

    const std::string text = Level::encode(clean);
    if (engine::write_file(staged_level_path, text) != engine::OK)
        return failed("The level download could not be saved. Check free storage.");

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
    const std::string fingerprint = VelmoraLevelPackage::content_id(clean);
    const std::string expected = text_of(info, "fingerprint");
    if (!expected.empty() && expected != fingerprint) return refused;  // the stored file changed
    clean["level_id"] = level_id;
    return {{"ok", true}, {"level", clean}, {"fingerprint", fingerprint}};
}

}  // namespace velmora
