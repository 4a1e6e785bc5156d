/*
 * Turns engine paths into real ones with globalize_path and runs POSIX or std::filesystem calls on
 * them, keeping no state between calls. An empty resolved path counts as a bad path, which the
 * queries and listings answer with false, nullopt or an empty list. Whole-file writes go through
 * FileAccess, while read_file has its own bounded loop. Many system failures become an Error
 * through error_from_errno, with a fallback chosen by the caller.
 */
#include "engine/io/file_system.h"

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/io_faults.h"
#include "engine/io/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace engine {

namespace {

Error write_with_mode(std::string_view path, std::string_view bytes, FileAccess::Mode mode) {
    FileAccess file;
    if (const Error error = file.open(path, mode); error != OK) return error;
    // The result can be dropped because FileAccess remembers its first error and close returns it.
    file.write(bytes);
    return file.close();
}

// A folder that can't be opened gives the same empty list as one with no matches, so callers can't
// tell the two apart from the result.
std::vector<std::string> list_entries(std::string_view folder, bool want_folders) {
    std::vector<std::string> names;
    const std::string real = globalize_path(folder);
    if (real.empty()) return names;
    DIR *dir = ::opendir(real.c_str());
    if (!dir) return names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // stat follows symbolic links, so a link is listed as whatever it points to, and a broken
        // link is skipped. An entry deleted since readdir is skipped the same way.
        if (::stat((real + "/" + name).c_str(), &info) != 0) continue;
        if (want_folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());  // byte order of UTF-8 is code-point order
    return names;
}

}  // namespace

// Pass errno straight after the failed call, before another call can overwrite it. Codes not
// listed give the caller's fallback: ENOSPC from a rename becomes ERR_FILE_CANT_WRITE.
Error error_from_errno(int code, Error fallback) {
    switch (code) {
        case ENOENT:
            return ERR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERR_FILE_NO_PERMISSION;
        case ENAMETOOLONG:
        case ENOTDIR:
        case EISDIR:
            return ERR_FILE_BAD_PATH;
        case EBUSY:
        case ETXTBSY:
            return ERR_FILE_ALREADY_IN_USE;
        case ENOMEM:
            return ERR_OUT_OF_MEMORY;
        default:
            return fallback;
    }
}

FileReadResult read_file(std::string_view path, std::size_t max_bytes) {
    FileReadResult result;
    const std::string real = globalize_path(path);
    if (real.empty()) {
        result.error = ERR_FILE_BAD_PATH;
        return result;
    }
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = error_from_errno(errno, ERR_FILE_CANT_OPEN);
        return result;
    }
    if (IoFaults::should_fail(IoFaults::Operation::Read)) {
        ::close(fd);
        result.error = ERR_FILE_CANT_READ;
        return result;
    }
    struct stat info {};
    // Opening a folder read-only succeeds, so it is caught here and gets a clearer error than the
    // failing read would give.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        result.error = ERR_FILE_CANT_OPEN;
        return result;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // The limit is tested on bytes really read, before they are appended, so a file that grows
        // meanwhile is still bounded. With max_bytes 100000 and a file of 100001, the first pass
        // stores 65536, the second gets 34465, and the sum is over the limit. A file of exactly
        // max_bytes passes. On failure the partial bytes are dropped.
        if (got < 0 || result.bytes.size() + std::size_t(std::max<ssize_t>(got, 0)) > max_bytes) {
            result.error = ERR_FILE_CANT_READ;
            result.bytes.clear();
            break;
        }
        if (got == 0) break;
        result.bytes.append(buffer, std::size_t(got));
    }
    ::close(fd);
    return result;
}

Error write_file(std::string_view path, std::string_view bytes) {
    return write_with_mode(path, bytes, FileAccess::Mode::Write);
}

Error append_file(std::string_view path, std::string_view bytes) {
    return write_with_mode(path, bytes, FileAccess::Mode::Append);
}

bool file_exists(std::string_view path) {
    const std::string real = globalize_path(path);
    struct stat info {};
    return !real.empty() && ::stat(real.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool folder_exists(std::string_view path) {
    const std::string real = globalize_path(path);
    struct stat info {};
    return !real.empty() && ::stat(real.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::int64_t> file_length(std::string_view path) {
    const std::string real = globalize_path(path);
    struct stat info {};
    if (real.empty() || ::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return std::int64_t(info.st_size);
}

// Unlike file_length this accepts folders too. Fractions of a second are cut off.
std::optional<std::int64_t> file_modified_time(std::string_view path) {
    const std::string real = globalize_path(path);
    struct stat info {};
    if (real.empty() || ::stat(real.c_str(), &info) != 0) return std::nullopt;
    return std::int64_t(info.st_mtim.tv_sec);
}

Error make_folder(std::string_view path) {
    const std::string real = globalize_path(path);
    if (real.empty()) return ERR_FILE_BAD_PATH;
    std::error_code error;
    std::filesystem::create_directories(real, error);
    // An error still counts as success when the folder is there by now, for instance because
    // another thread made it first.
    if (error) return folder_exists(real) ? OK : ERR_CANT_CREATE;
    return OK;
}

Error remove_file(std::string_view path) {
    const std::string real = globalize_path(path);
    if (real.empty()) return ERR_FILE_BAD_PATH;
    if (::remove(real.c_str()) == 0 || errno == ENOENT) return OK;
    // A folder that still has entries ends up here, as remove deletes only empty ones.
    return error_from_errno(errno, FAILED);
}

Error remove_folder_recursive(std::string_view path) {
    const std::string real = globalize_path(path);
    if (real.empty()) return ERR_FILE_BAD_PATH;
    std::error_code error;
    // A missing path is no error for remove_all, so it gives OK. After a failure part of the tree
    // may already be gone.
    std::filesystem::remove_all(real, error);
    return error ? FAILED : OK;
}

Error rename_file(std::string_view from, std::string_view to) {
    const std::string real_from = globalize_path(from);
    const std::string real_to = globalize_path(to);
    if (real_from.empty() || real_to.empty()) return ERR_FILE_BAD_PATH;
    if (IoFaults::should_fail(IoFaults::Operation::Rename)) return ERR_FILE_CANT_WRITE;
    if (::rename(real_from.c_str(), real_to.c_str()) == 0) return OK;
    // A move across file systems fails with EXDEV, which takes the fallback; nothing is copied
    // instead.
    return error_from_errno(errno, ERR_FILE_CANT_WRITE);
}

Error sync_path(std::string_view path) {
    const std::string real = globalize_path(path);
    if (real.empty()) return ERR_FILE_BAD_PATH;
    if (IoFaults::should_fail(IoFaults::Operation::Sync)) return ERR_FILE_CANT_WRITE;
    // Read-only because a folder can't be opened for writing, and folders must work here too:
    // syncing the parent is what makes a rename inside it last.
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error_from_errno(errno, ERR_FILE_CANT_OPEN);
    const int result = ::fsync(fd);
    ::close(fd);
    return result == 0 ? OK : ERR_FILE_CANT_WRITE;
}

std::vector<std::string> list_files(std::string_view folder) {
    return list_entries(folder, false);
}

std::vector<std::string> list_folders(std::string_view folder) {
    return list_entries(folder, true);
}

Error quarantine_file(std::string_view path) {
    const std::string corrupt = std::string(path) + ".corrupt";
    const Error error = rename_file(path, corrupt);
    if (error == OK) log_warning("Unreadable %s moved to %s", std::string(path), corrupt);
    return error;
}

}  // namespace engine
