// The storage form of a level: cleaning any record into a bounded record of the known members,
// the tab-indented canonical text of `.velmora` files, reading and writing them, and the geometry
// fingerprint taken over the cleaned objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/error.h"
#include "engine/io/json.h"

namespace velmora {

class LevelStorage final {
public:
    // Level files are written from bounded records; anything far beyond their size is not read.
    static constexpr std::int64_t MAX_FILE_BYTES = 256LL * 1024 * 1024;

    static engine::Json sanitize(const engine::Json &level);
    // The same record, made from a level the caller gives up: its objects are cleaned where they
    // lie instead of copied, so reading a file allocates (and frees) little beyond the parse.
    static engine::Json sanitize(engine::Json &&level);
    // The two halves of sanitize(), for readers that take the cleaned objects one at a time
    // instead of holding them all: the cleaned record with an empty object list, and each
    // cleaned object in order.
    static engine::Json sanitize_head(const engine::Json &level);
    static void for_each_clean_object(const engine::Json &level,
                                      const std::function<void(engine::Json &&)> &take);
    // One object as for_each_clean_object() cleans it; false (and `out` untouched) for one
    // that the cleaned record leaves out.
    static bool clean_object(const engine::Json &object, engine::Json &out);
    // clean_object() of `object` into `object` itself, keeping its members' storage where it
    // can; false (and `object` untouched) for one that the cleaned record leaves out.
    static bool clean_object_in_place(engine::Json &object);
    // For an object that clean_object() made: whether cleaning it again gives it back exactly
    // (same members, kinds and bits). Cheap, and true for every object the editor writes; a
    // reader that needs the twice-cleaned form can skip the second cleaning when it holds.
    static bool cleans_to_itself(const engine::Json &cleaned);
    // Every object of `list` (an array) cleaned in place, the ones the cleaned record leaves
    // out removed, the order kept; `take` sees each kept object once it is clean.
    static void clean_list_in_place(engine::Json &list,
                                    const std::function<void(const engine::Json &)> &take = {});
    static std::string encode(const engine::Json &level);
    static engine::Json decode(std::string_view text);
    static engine::Error save_file(const std::string &path, const engine::Json &level);
    static engine::Json load_file(const std::string &path);
    static std::string geometry_fingerprint(const engine::Json &level);
};

}  // namespace velmora
