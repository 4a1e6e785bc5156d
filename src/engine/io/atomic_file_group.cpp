#include "engine/io/atomic_file_group.h"

#include "engine/io/atomic_write.h"
#include "engine/io/file_system.h"
#include "engine/io/io_faults.h"
#include "engine/io/json.h"

namespace engine {

namespace {

std::string backup_path(const std::string &path) {
    return path + std::string(AtomicFileGroup::BACKUP_SUFFIX);
}

}  // namespace

AtomicFileGroup::AtomicFileGroup(std::string journal_path, TempPathFor temp_path_for)
    : _journal_path(std::move(journal_path)), _temp_path_for(std::move(temp_path_for)) {}

Error AtomicFileGroup::_write(std::string_view path, std::string_view bytes) const {
    return atomic_write(path, bytes, _temp_path_for ? _temp_path_for(path) : std::string());
}

void AtomicFileGroup::add(std::string_view path, std::string_view bytes) {
    for (File &file : _files) {
        if (file.path == path) {
            file.bytes = std::string(bytes);
            return;
        }
    }
    File file;
    file.path = std::string(path);
    file.bytes = std::string(bytes);
    _files.push_back(std::move(file));
}

Error AtomicFileGroup::commit() {
    _failed_index = static_cast<std::size_t>(-1);
    _unrestored.clear();
    // 1. Back up every old file in memory before anything is written.
    for (File &file : _files) {
        file.existed = file_exists(file.path);
        file.backup.clear();
        if (!file.existed) continue;
        FileReadResult old = read_file(file.path);
        if (old.error != OK) return ERR_FILE_CANT_READ;
        file.backup = std::move(old.bytes);
    }
    // 2. The same backups on disk, then the journal naming them: from here on a crash is undone
    //    by recover().
    Json journal = Json::array();
    for (const File &file : _files) {
        if (file.existed) {
            if (const Error error = _write(backup_path(file.path), file.backup); error != OK) {
                if (!IoFaults::crashed()) _remove_backups();
                return error;
            }
        }
        journal.push_back({{"path", file.path}, {"existed", file.existed}});
    }
    if (const Error error = _write(_journal_path, canonical_json(journal)); error != OK) {
        if (!IoFaults::crashed()) _remove_backups();
        return error;
    }
    // 3. The new files, in order.
    for (std::size_t i = 0; i < _files.size(); ++i) {
        const Error error = _write(_files[i].path, _files[i].bytes);
        if (error == OK) continue;
        _failed_index = i;
        if (IoFaults::crashed()) return error;
        // The failed file still holds its old bytes; the earlier ones are put back. Should that
        // fail too, the journal and disk backups stay for recover().
        if (_restore(i) == OK) {
            remove_file(_journal_path);
            _remove_backups();
        }
        return error;
    }
    // 4. Removing the journal is the commit point.
    remove_file(_journal_path);
    _remove_backups();
    return OK;
}

Error AtomicFileGroup::_restore(std::size_t count) {
    Error result = OK;
    for (std::size_t i = 0; i < count; ++i) {
        const File &file = _files[i];
        const Error error = file.existed ? _write(file.path, file.backup) : remove_file(file.path);
        if (error == OK) continue;
        _unrestored.push_back(file.path);
        if (result == OK) result = error;
    }
    return result;
}

void AtomicFileGroup::_remove_backups() {
    for (const File &file : _files)
        if (file.existed) remove_file(backup_path(file.path));
}

Error AtomicFileGroup::recover(std::string_view journal_path) {
    FileReadResult text = read_file(journal_path);
    if (text.error == ERR_FILE_NOT_FOUND) return OK;
    if (text.error != OK) return text.error;
    const JsonParseResult journal = parse_json(text.bytes);
    // A torn journal cannot exist (it is written atomically); an unreadable one names nothing
    // that could be restored, and no target was touched before it was complete.
    if (!journal.ok || !journal.value.is_array()) return remove_file(journal_path);
    Error result = OK;
    for (const Json &entry : journal.value) {
        if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
        const std::string path = entry["path"].get<std::string>();
        const bool existed = entry.contains("existed") && entry["existed"].is_boolean() &&
                             entry["existed"].get<bool>();
        Error error = OK;
        if (!existed) {
            error = remove_file(path);
        } else if (file_exists(backup_path(path))) {
            error = rename_file(backup_path(path), path);
        }
        if (error != OK && result == OK) result = error;
    }
    if (result == OK) result = remove_file(journal_path);
    return result;
}

}  // namespace engine
