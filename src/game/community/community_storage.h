// The files of the community folder: paths under it, JSON stores read whole and written whole
// through a temporary file and a rename, raw bytes written the same way, and the identifiers and
// file-safe names the files are called by. Holds no state beyond its folder; every call is safe
// on the main loop and none throws.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/error.h"
#include "engine/io/json.h"

namespace velmora {

// The folder under which the community side keeps its files, the download queue's journal
// included.
inline constexpr const char *COMMUNITY_ROOT_DIR = "userdata://CommunityLevels";

class CommunityStorage {
public:
    static constexpr std::size_t SAFE_COMPONENT_LENGTH = 120;

    explicit CommunityStorage(std::string root = COMMUNITY_ROOT_DIR) : _root(std::move(root)) {}

    const std::string &root() const { return _root; }
    // The folder itself for "", else the relative path under it.
    std::string path(const std::string &relative) const;

    // The object a JSON file holds; {} when it is missing, unreadable or not an object.
    engine::Json load_json_file(const std::string &path) const;
    // A store by relative path, read as load_json_file does. An unreadable store would be
    // replaced whole by its next save, so with `quarantine_unreadable` its bytes are first moved
    // aside (".corrupt") where they can still be recovered.
    engine::Json load_store(const std::string &relative, bool quarantine_unreadable) const;
    // A store read strictly: {} when there is none, nullopt when it cannot be read or holds no
    // object, and never moved aside (a store that stands for work the server already accepted
    // must stay where it is).
    std::optional<engine::Json> read_store_strictly(const std::string &relative) const;
    // Tab-indented with sorted keys; the failure is logged with the path.
    engine::Error save_json_file(const std::string &path, const engine::Json &value) const;
    // A store by relative path, written as save_json_file does; false when it was not written.
    bool save_store(const std::string &relative, const engine::Json &value) const {
        return save_json_file(path(relative), value) == engine::OK;
    }
    engine::Error write_bytes_atomic(const std::string &path, const std::string &bytes) const;
    // A missing file or an empty path is fine; a folder at the path is refused, never removed.
    engine::Error delete_file_if_present(const std::string &path) const;

    // The temporary file of one write: the path, a dot, a new "write" identifier and ".tmp".
    static std::string write_temp_path(std::string_view path);
    // The prefix, a dash, the seconds since the epoch, a dash and twenty random hex digits.
    static std::string new_identifier(const std::string &prefix);
    // Only ASCII letters, digits, "-" and "_", at most SAFE_COMPONENT_LENGTH; "level" when
    // nothing is left.
    static std::string safe_file_component(const std::string &text);

private:
    std::string _root;
};

}  // namespace velmora
