// A fresh folder under the system's temporary folder for one test, removed with its contents.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string that
        // ends in them. When it fails, _path stays empty.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-io-XXXXXX").string();
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The empty check skips the removal when no folder was made, and the error_code overload
        // keeps a failed removal from throwing out of the destructor.
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    // Two copies would both remove the same folder.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return _path; }
    std::string file(const std::string &name) const { return _path + "/" + name; }

    static void write(const std::string &path, const std::string &bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string _path;
};
