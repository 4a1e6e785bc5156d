// Crash-safe replacement of one file: the new bytes go to a temporary file in the same folder,
// which is flushed and synced, then renamed over the target, and the folder is synced. Until the
// rename succeeds the old file is untouched; on any failure the temporary file is removed. A
// crash or power loss therefore leaves either the whole old or the whole new file.
#pragma once

#include "engine/core/error.h"

#include <string>
#include <string_view>

namespace engine {

// "<path>.<20 random hex digits>.tmp": two writers of one file never share a temporary file.
std::string atomic_temp_path(std::string_view path);

// Replaces `path` with `bytes`. `temp_path` names the temporary file where a format fixes it
// ("download_queue.json.tmp"); it must be in the same folder. Returns OK, or the failing step's
// error (ERR_FILE_CANT_OPEN, ERR_FILE_NO_PERMISSION, ERR_FILE_BAD_PATH, ERR_FILE_CANT_WRITE).
// `opened`, when given, tells whether the temporary file could be opened at all: callers that
// report a failed open differently from a failed write or rename read it.
Error atomic_write(std::string_view path, std::string_view bytes, std::string_view temp_path = {},
                   bool *opened = nullptr);

}  // namespace engine
