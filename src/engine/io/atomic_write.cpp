#include "engine/io/atomic_write.h"

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/file_system.h"
#include "engine/io/io_faults.h"
#include "engine/io/secure_random.h"

namespace engine {

namespace {

std::string parent_folder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == path.size() - 1 || path.substr(0, slash + 1).ends_with("://")) {
        return std::string(path.substr(0, slash + 1));
    }
    return std::string(path.substr(0, slash));
}

}  // namespace

std::string atomic_temp_path(std::string_view path) {
    return std::string(path) + "." + secure_random_hex(20) + ".tmp";
}

Error atomic_write(std::string_view path, std::string_view bytes, std::string_view temp_path,
                   bool *opened) {
    const std::string temp = temp_path.empty() ? atomic_temp_path(path) : std::string(temp_path);
    FileAccess file;
    const Error open_error = file.open(temp, FileAccess::Mode::Write);
    if (opened) *opened = open_error == OK;
    if (open_error != OK) return open_error;
    file.write(bytes);
    // The data must be on disk before the rename makes it the file: otherwise a power loss can
    // leave the new name pointing at an empty or partial file.
    file.sync();
    if (const Error error = file.close(); error != OK) {
        remove_file(temp);
        return error;
    }
    if (IoFaults::should_fail(IoFaults::Operation::CrashBeforeRename)) {
        return ERR_FILE_CANT_WRITE;  // as if the process died here: the temporary file stays
    }
    if (const Error error = rename_file(temp, path); error != OK) {
        remove_file(temp);
        return error;
    }
    // The rename itself lives in the folder's entries. It has happened, so a failure here cannot
    // be undone; it is reported to the log, not to the caller.
    if (sync_path(parent_folder(path)) != OK) {
        log_warning("Unable to sync the folder of %s", std::string(path));
    }
    return OK;
}

}  // namespace engine
