// The build identity of the code that makes scenes and behaviours: one digest per resource made
// in code (a scene built by a factory, a behaviour registered by class), and a build identifier
// made of them all. The table is generated when the program is built (cmake/code_digests.cmake)
// and installed by the program at start-up; data prepared from such code (prepared scenes)
// carries the identifier, so it is made again exactly when that code changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

struct CodeDigest {
    // Resource path below the package root, with extension ("Menu/x.scn"), or a folder ending
    // in "/" for every resource below it without a row of its own.
    const char *path;
    const char *digest;  // SHA-256 of the sources that make it, lower-case hexadecimal
};

struct CodeDigests {
    const char *identifier;  // SHA-256 of every resource's path and digest
    const CodeDigest *table;
    std::size_t count;
};

// Replaces the installed table (the program's own, once at start-up).
void install_code_digests(const CodeDigests &digests);
// The identifier of the installed table; "" when none is installed.
std::string build_identifier();
// The digest of a resource made in code, by any spelling of its packaged path
// ("assets://Menu/x.scn" or "Menu/x.scn"), else of the nearest folder row above it; "" when the
// table covers it with neither.
std::string code_digest(std::string_view path);

}  // namespace engine
