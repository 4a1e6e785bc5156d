// Lists of vectors as stored properties: an array of Vector3 values, read back only when every
// item is one, so damaged data is refused rather than half-read.
#pragma once

#include <vector>

#include "engine/core/variant.h"
#include "engine/math/vector3.h"

namespace engine {

inline VariantArray vector3s(const std::vector<Vector3> &values) {
    VariantArray out;
    out.reserve(values.size());
    for (const Vector3 &v : values) out.emplace_back(v);
    return out;
}

// False when an item is of another kind.
inline bool read_vector3s(const Variant &value, std::vector<Vector3> &out) {
    out.clear();
    auto *array = value.get_if<VariantArray>();
    if (!array) return value.is_null();
    out.reserve(array->size());
    for (const Variant &item : *array) {
        auto *v = item.get_if<Vector3>();
        if (!v) return false;
        out.push_back(*v);
    }
    return true;
}

}  // namespace engine
