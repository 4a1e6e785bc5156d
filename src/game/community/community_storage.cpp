/*
 * Reads and writes the files of the community folder. The store functions take a path relative to
 * the root and join it themselves, while the others expect a complete path. Reading a damaged
 * store gives an empty object, or no value from the strict reader, so a caller picks the reader by
 * whether it must tell damage from absence. Both writers hand engine::atomic_write a temporary
 * name made anew for that write.
 */
#include "game/community/community_storage.h"

#include <cctype>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/atomic_write.h"
#include "engine/io/file_system.h"
#include "engine/io/translation_server.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {

std::string CommunityStorage::path(const std::string &relative) const {
    return relative.empty() ? _root : _root + "/" + relative;
}

engine::Json CommunityStorage::load_json_file(const std::string &path) const {
    engine::FileReadResult file = engine::read_file(path);
    if (file.error != engine::OK) return engine::Json::object();
    engine::JsonParseResult parsed = engine::parse_json(file.bytes);
    if (!parsed.ok || !parsed.value.is_object()) return engine::Json::object();
    return parsed.value;
}

engine::Json CommunityStorage::load_store(const std::string &relative,
                                          bool quarantine_unreadable) const {
    const std::string file_path = path(relative);
    // A missing store returns here, before the quarantine step, so a first run moves nothing
    // aside.
    if (!engine::file_exists(file_path)) return engine::Json::object();
    engine::FileReadResult file = engine::read_file(file_path);
    engine::JsonParseResult parsed;
    if (file.error == engine::OK) parsed = engine::parse_json(file.bytes);
    if (file.error == engine::OK && parsed.ok && parsed.value.is_object()) return parsed.value;
    if (quarantine_unreadable) engine::quarantine_file(file_path);
    return engine::Json::object();
}

std::optional<engine::Json> CommunityStorage::read_store_strictly(
    const std::string &relative) const {
    const std::string file_path = path(relative);
    // Without this test a store that was not written yet would give nullopt, the same answer as a
    // damaged one.
    if (!engine::file_exists(file_path)) return engine::Json::object();
    engine::FileReadResult file = engine::read_file(file_path);
    if (file.error != engine::OK) return std::nullopt;
    engine::JsonParseResult parsed = engine::parse_json(file.bytes);
    if (!parsed.ok || !parsed.value.is_object()) return std::nullopt;
    return std::move(parsed.value);
}

engine::Error CommunityStorage::save_json_file(const std::string &path,
                                               const engine::Json &value) const {
    const std::string text = engine::canonical_json(value, engine::JsonForm::Tabs);
    bool opened = false;
    const engine::Error error = engine::atomic_write(path, text, write_temp_path(path), &opened);
    if (error == engine::OK) return error;
    if (!opened)
        engine::log_error(engine::tr("Unable to write %s").c_str(), path);
    else
        engine::log_error(engine::tr("Unable to write %s: %s").c_str(), path,
                          engine::error_name(error));
    return error;
}

engine::Error CommunityStorage::write_bytes_atomic(const std::string &path,
                                                   const std::string &bytes) const {
    return engine::atomic_write(path, bytes, write_temp_path(path));
}

engine::Error CommunityStorage::delete_file_if_present(const std::string &path) const {
    if (path.empty()) return engine::OK;
    // Comes before the file test, so a folder is reported as an error whatever that test would say
    // about it.
    if (engine::folder_exists(path)) return engine::ERR_FILE_CANT_WRITE;
    if (!engine::file_exists(path)) return engine::OK;
    return engine::remove_file(path);
}

// The name extends the target's own path, which puts the temporary file in the same folder and
// keeps the final rename within one file system.
std::string CommunityStorage::write_temp_path(std::string_view path) {
    return std::string(path) + "." + new_identifier("write") + ".tmp";
}

std::string CommunityStorage::new_identifier(const std::string &prefix) {
    return VelmoraLevelDefinition::new_identifier(prefix);
}

// "My Level: 1/2" becomes "MyLevel12" and "../.." becomes "level". Different texts can give the
// same component ("a b" and "ab"), so the result alone does not identify a level.
std::string CommunityStorage::safe_file_component(const std::string &text) {
    // The component becomes a file name, so nothing that a file system could read as a
    // separator, a dot segment or another spelling of the same name survives.
    std::string out;
    // The unsigned type matters: std::isalnum is undefined for the negative values a plain char
    // can hold for bytes above 127.
    for (unsigned char c : text) {
        if (out.size() >= SAFE_COMPONENT_LENGTH) break;
        if (std::isalnum(c) || c == '-' || c == '_') out.push_back(static_cast<char>(c));
    }
    return out.empty() ? "level" : out;
}

}  // namespace velmora
