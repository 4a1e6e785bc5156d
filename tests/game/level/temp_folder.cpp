/*
 * Gives each instance its own randomly named folder, so tests running at the same time do not
 * share files, and resolves names against it.
 */
#include "temp_folder.h"

#include <fstream>

#include "engine/io/secure_random.h"

namespace velmora::test {

TempFolder::TempFolder()
    : _root(std::filesystem::temp_directory_path() /
            ("velmora-level-" + engine::secure_random_hex(16))) {
    std::filesystem::create_directories(_root);
}

TempFolder::~TempFolder() {
    std::error_code error;
    // The error_code overload does not throw filesystem_error, which would end the program if it
    // left a destructor.
    std::filesystem::remove_all(_root, error);
}

std::string TempFolder::path(std::string_view name) const {
    return (_root / name).string();
}

std::string TempFolder::write(std::string_view name, std::string_view bytes) const {
    const std::string file = path(name);
    // An ofstream does not create missing folders.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

}  // namespace velmora::test
