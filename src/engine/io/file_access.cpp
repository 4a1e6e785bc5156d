/*
 * Wraps one POSIX file descriptor, with -1 standing for "no file". The first failed read, write,
 * sync or close is kept in _error until the next open or a move; write then refuses to continue,
 * so a caller can issue a run of writes and check only what close returns. Open, seek, position
 * and length report failure through their return value alone.
 */
#include "engine/io/file_access.h"

#include "engine/io/file_system.h"
#include "engine/io/io_faults.h"
#include "engine/io/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace engine {

FileAccess::~FileAccess() {
    if (_fd >= 0) ::close(_fd);
}

// The source is left with -1 and OK, so its destructor closes nothing and the descriptor keeps a
// single owner.
FileAccess::FileAccess(FileAccess &&other) noexcept
    : _fd(std::exchange(other._fd, -1)), _error(std::exchange(other._error, OK)) {}

FileAccess &FileAccess::operator=(FileAccess &&other) noexcept {
    if (this != &other) {
        if (_fd >= 0) ::close(_fd);
        _fd = std::exchange(other._fd, -1);
        _error = std::exchange(other._error, OK);
    }
    return *this;
}

Error FileAccess::open(std::string_view path, Mode mode) {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _error = OK;
    const std::string real = globalize_path(path);
    if (real.empty()) return ERR_FILE_BAD_PATH;
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read:
            flags |= O_RDONLY;
            break;
        case Mode::Write:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case Mode::Append:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            break;
        case Mode::ReadWrite:
            flags |= O_RDWR;
            break;
    }
    const int fd = ::open(real.c_str(), flags, 0644);
    if (fd < 0) return error_from_errno(errno, ERR_FILE_CANT_OPEN);
    struct stat info {};
    // A folder opens without error under O_RDONLY, so it has to be turned away here, before _fd
    // takes the descriptor.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return ERR_FILE_CANT_OPEN;
    }
    _fd = fd;
    return OK;
}

std::string FileAccess::read(std::size_t count) {
    std::string out;
    if (_fd < 0) return out;
    if (IoFaults::should_fail(IoFaults::Operation::Read)) {
        if (_error == OK) _error = ERR_FILE_CANT_READ;
        return out;
    }
    // The full count is allocated before reading, so it also sets the memory used. With count 10
    // and 4 bytes left, one pass gets 4, the next gets 0 and ends the loop, and the text is cut to
    // 4.
    out.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(_fd, out.data() + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (_error == OK) _error = ERR_FILE_CANT_READ;
            break;
        }
        if (got == 0) break;
        done += std::size_t(got);
    }
    out.resize(done);
    return out;
}

Error FileAccess::write(std::string_view bytes) {
    if (_fd < 0) return ERR_FILE_CANT_WRITE;
    if (_error != OK) return _error;
    if (IoFaults::should_fail(IoFaults::Operation::Write)) return _error = ERR_FILE_CANT_WRITE;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The system may take only part of the data: if 6 of 10 bytes go out, the next pass starts
        // at byte 6 with 4 left.
        const ssize_t wrote = ::write(_fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return _error = ERR_FILE_CANT_WRITE;
        done += std::size_t(wrote);
    }
    return OK;
}

Error FileAccess::sync() {
    if (_fd < 0) return ERR_FILE_CANT_WRITE;
    if (IoFaults::should_fail(IoFaults::Operation::Sync) || ::fsync(_fd) != 0) {
        if (_error == OK) _error = ERR_FILE_CANT_WRITE;
        return ERR_FILE_CANT_WRITE;
    }
    // Even after a successful fsync an earlier failure is returned, since the data on disk may be
    // incomplete.
    return _error;
}

Error FileAccess::seek(std::int64_t position) {
    if (_fd < 0 || ::lseek(_fd, off_t(position), SEEK_SET) < 0) return ERR_INVALID_PARAMETER;
    return OK;
}

std::int64_t FileAccess::position() const {
    return _fd < 0 ? -1 : std::int64_t(::lseek(_fd, 0, SEEK_CUR));
}

std::int64_t FileAccess::length() const {
    struct stat info {};
    if (_fd < 0 || ::fstat(_fd, &info) != 0) return -1;
    return std::int64_t(info.st_size);
}

Error FileAccess::close() {
    if (_fd < 0) return _error;
    if (::close(_fd) != 0 && _error == OK) _error = ERR_FILE_CANT_WRITE;
    // Cleared even when the close failed, so the destructor won't close that number again after it
    // may have been reused. Further calls return the same stored error.
    _fd = -1;
    return _error;
}

}  // namespace engine
