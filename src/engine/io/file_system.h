// File and folder helpers over engine paths ("userdata://...", "assets://...", plain paths), with
// error codes instead of exceptions. Safe on any thread; writes and renames pass the IoFaults
// seam so tests can make them fail.
#pragma once

#include "engine/core/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct FileReadResult {
    Error error =
        OK;  // ERR_FILE_NOT_FOUND, ERR_FILE_BAD_PATH, ERR_FILE_CANT_OPEN, ERR_FILE_CANT_READ
    std::string bytes;
};

// The whole file. `max_bytes` bounds what is read: a longer file fails with ERR_FILE_CANT_READ
// (outside data must not decide how much memory is used).
FileReadResult read_file(std::string_view path, std::size_t max_bytes = SIZE_MAX);

// Plain writes: open (creating or truncating, or appending), write, flush, close. Use
// atomic_write for any file whose loss would matter.
Error write_file(std::string_view path, std::string_view bytes);
Error append_file(std::string_view path, std::string_view bytes);

bool file_exists(std::string_view path);    // a regular file
bool folder_exists(std::string_view path);  // a directory
std::optional<std::int64_t> file_length(std::string_view path);
// Last modification, Unix seconds.
std::optional<std::int64_t> file_modified_time(std::string_view path);

// Creates the folder and its missing parents; OK when it already exists.
Error make_folder(std::string_view path);
// Removes a file (OK when there is none: the goal is met) or an empty folder.
Error remove_file(std::string_view path);
// Removes a folder with everything in it.
Error remove_folder_recursive(std::string_view path);
// Renames `from` onto `to`, replacing a file there in one step (same file system).
Error rename_file(std::string_view from, std::string_view to);
// Forces a file's (or a folder's entries') data to disk.
Error sync_path(std::string_view path);

// Names of the folder's own regular files (no folders, not recursive) in code-point order.
std::vector<std::string> list_files(std::string_view folder);
// Names of the folder's own subfolders in code-point order.
std::vector<std::string> list_folders(std::string_view folder);

// A file that exists but cannot be read or parsed is moved aside to "<path>.corrupt" (replacing
// an older one) so its bytes survive and later writes cannot destroy them; logs "Unreadable %s
// moved to %s". Returns the rename's error; on failure nothing changes.
Error quarantine_file(std::string_view path);

// The Error for an errno value of a failed open/read/write.
Error error_from_errno(int code, Error fallback);

}  // namespace engine
