// An open file for streamed reading or writing (downloads, journals, resume files), with an error
// status after each step instead of exceptions. Not shared between threads; any thread may own one.
#pragma once

#include "engine/core/error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class FileAccess final {
public:
    enum class Mode {
        Read,
        Write,      // created or truncated
        Append,     // created when missing; writes go to the end
        ReadWrite,  // an existing file, not truncated
    };

    FileAccess() = default;
    ~FileAccess();
    FileAccess(const FileAccess &) = delete;
    FileAccess &operator=(const FileAccess &) = delete;
    FileAccess(FileAccess &&other) noexcept;
    FileAccess &operator=(FileAccess &&other) noexcept;

    Error open(std::string_view path, Mode mode);
    bool is_open() const { return _fd >= 0; }

    // Up to `count` bytes from the current position; fewer at the end of the file.
    std::string read(std::size_t count);
    Error write(std::string_view bytes);
    // Writes are unbuffered, so flushing only reports the first error since opening.
    Error flush() const { return _error; }
    // Forces the data to disk.
    Error sync();
    Error seek(std::int64_t position);
    std::int64_t position() const;
    std::int64_t length() const;
    // Closes and reports the first error of the file's life, the close included.
    Error close();

    Error error() const { return _error; }

private:
    int _fd = -1;
    Error _error = OK;
};

}  // namespace engine
