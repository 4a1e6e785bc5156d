// Several files replaced together or not at all. Each old file is kept as a backup (in memory
// and beside it on disk) until every new file is in place; when a step fails the old files come
// back, and a commit that a crash interrupted is undone by recover() at the next start.
#pragma once

#include "engine/core/error.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AtomicFileGroup final {
public:
    static constexpr std::string_view BACKUP_SUFFIX = ".group-backup";

    // Names the temporary file of one atomic write of `path`; it must lie in the same folder.
    using TempPathFor = std::function<std::string(std::string_view path)>;

    // `journal_path` is where a commit notes what it is changing (one per kind of group, such as
    // "userdata://CommunityLevels/commit.journal"); recover() reads it. `temp_path_for` names
    // the temporary files of the commit's writes where the owner's format fixes their names;
    // without it they get the default of atomic_write().
    explicit AtomicFileGroup(std::string journal_path, TempPathFor temp_path_for = {});

    // Files are written in the order added; a path added twice keeps its last bytes.
    void add(std::string_view path, std::string_view bytes);
    bool empty() const { return _files.empty(); }
    std::size_t size() const { return _files.size(); }
    // After a failed commit: the position (in the order added) of the file whose new bytes
    // could not be written, or npos when the commit failed before writing any new file.
    std::size_t failed_index() const { return _failed_index; }
    // After a failed commit: the files whose old state could not be put back (their disk
    // backups and the journal then stay for recover()).
    const std::vector<std::string> &unrestored() const { return _unrestored; }

    // OK when every file holds its new bytes. Otherwise every file holds its old bytes again (a
    // file that did not exist is removed) and the error of the first failure is returned:
    // ERR_FILE_CANT_READ when an old file could not be backed up (nothing was written), else the
    // failed write's error.
    Error commit();

    // Puts back the old files of a commit interrupted by a crash; OK when there was none. When a
    // step fails the journal stays, so a later call can finish the work.
    static Error recover(std::string_view journal_path);

private:
    struct File {
        std::string path;
        std::string bytes;
        bool existed = false;
        std::string backup;
    };

    Error _restore(std::size_t count);
    void _remove_backups();
    Error _write(std::string_view path, std::string_view bytes) const;

    std::string _journal_path;
    TempPathFor _temp_path_for;
    std::vector<File> _files;
    std::size_t _failed_index = static_cast<std::size_t>(-1);
    std::vector<std::string> _unrestored;
};

}  // namespace engine
