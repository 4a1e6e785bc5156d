/*
 * Collects vertices with the attributes current at the time, derives normals, UVs and an index
 * list from them, and hands the arrays to a mesh. An attribute array is kept either empty or as
 * long as the vertex array, which the mesh demands on commit. Generate normals before UVs, since
 * the projection is chosen from them, and index after both, since merging compares the attributes
 * present.
 */
#include "engine/render/mesh_builder.h"

#include <cmath>
#include <map>
#include <tuple>

namespace engine {

void MeshBuilder::begin(PrimitiveType primitive) {
    *this = MeshBuilder();
    _primitive = primitive;
}

void MeshBuilder::set_normal(const Vector3 &normal) {
    // Vertices added before the first normal get the up normal, so the array catches up: after two
    // plain vertices it holds two, and the next add_vertex() appends the third. set_uv() and
    // set_color() do likewise.
    if (!_has_normal) _arrays.normals.assign(_arrays.vertices.size(), Vector3(0, 1, 0));
    _has_normal = true;
    _normal = normal;
}

void MeshBuilder::set_uv(const Vector2 &uv) {
    if (!_has_uv) _arrays.uvs.assign(_arrays.vertices.size(), Vector2());
    _has_uv = true;
    _uv = uv;
}

void MeshBuilder::set_color(const Color &color) {
    if (!_has_color) _arrays.colors.assign(_arrays.vertices.size(), Color(1, 1, 1, 1));
    _has_color = true;
    _color = color;
}

void MeshBuilder::add_vertex(const Vector3 &position) {
    _arrays.vertices.push_back(position);
    if (_has_normal) _arrays.normals.push_back(_normal);
    if (_has_uv) _arrays.uvs.push_back(_uv);
    if (_has_color) _arrays.colors.push_back(_color);
}

void MeshBuilder::add_index(uint32_t index) {
    _arrays.indices.push_back(index);
}

void MeshBuilder::add_triangle_fan(const std::vector<Vector3> &points) {
    // Five points give triangles 0-1-2, 0-2-3 and 0-3-4, nine vertices in all; fewer than three
    // points give none.
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        add_vertex(points[0]);
        add_vertex(points[i]);
        add_vertex(points[i + 1]);
    }
}

namespace {

using Key = std::tuple<float, float, float>;
// Compared exactly: corners that differ by a rounding error count as separate positions and are
// not smoothed together.
Key key_of(const Vector3 &v) {
    return {v.x, v.y, v.z};
}

template <typename F>
void for_each_triangle(const MeshArrays &a, F &&f) {
    size_t count = a.indices.empty() ? a.vertices.size() : a.indices.size();
    for (size_t t = 0; t + 2 < count; t += 3) {
        uint32_t i0 = a.indices.empty() ? t : a.indices[t];
        uint32_t i1 = a.indices.empty() ? t + 1 : a.indices[t + 1];
        uint32_t i2 = a.indices.empty() ? t + 2 : a.indices[t + 2];
        // add_index() checks nothing, so a triangle with an index out of range is skipped here.
        if (i0 < a.vertices.size() && i1 < a.vertices.size() && i2 < a.vertices.size())
            f(i0, i1, i2);
    }
}

}  // namespace

void MeshBuilder::generate_normals() {
    if (_primitive != PrimitiveType::Triangles) return;
    std::map<Key, Vector3> sums;
    for_each_triangle(_arrays, [&](uint32_t a, uint32_t b, uint32_t c) {
        const auto &v = _arrays.vertices;
        // The cross product's length is twice the area: larger faces weigh more.
        Vector3 n = (v[b] - v[a]).cross(v[c] - v[a]);
        for (uint32_t i : {a, b, c}) sums[key_of(v[i])] += n;
    });
    _arrays.normals.resize(_arrays.vertices.size());
    for (size_t i = 0; i < _arrays.vertices.size(); ++i) {
        Vector3 n = sums[key_of(_arrays.vertices[i])];
        float len = n.length();
        // The sum is zero for a vertex in no triangle or where opposite faces cancel; the up
        // normal avoids dividing by zero.
        _arrays.normals[i] = len > 0 ? n / len : Vector3(0, 1, 0);
    }
    _has_normal = true;
}

void MeshBuilder::generate_uvs(float scale) {
    _arrays.uvs.resize(_arrays.vertices.size());
    for (size_t i = 0; i < _arrays.vertices.size(); ++i) {
        Vector3 p = _arrays.vertices[i];
        Vector3 n = i < _arrays.normals.size() ? _arrays.normals[i].abs() : Vector3(0, 1, 0);
        // Ties favour x, then y. With a normal of (0, 0, 1) and scale 0.5, the point (2, 1, 5)
        // projects to (2, -1) and gets (1, -0.5).
        Vector2 uv = n.x >= n.y && n.x >= n.z ? Vector2(p.z, -p.y)
                     : n.y >= n.z             ? Vector2(p.x, p.z)
                                              : Vector2(p.x, -p.y);
        _arrays.uvs[i] = uv * scale;
    }
    _has_uv = true;
}

void MeshBuilder::index() {
    if (!_arrays.indices.empty()) return;
    MeshArrays out;
    std::map<std::vector<float>, uint32_t> seen;
    for (size_t i = 0; i < _arrays.vertices.size(); ++i) {
        std::vector<float> key;
        auto push = [&](const float *p, int n) { key.insert(key.end(), p, p + n); };
        push(&_arrays.vertices[i].x, 3);
        if (_has_normal) push(&_arrays.normals[i].x, 3);
        if (_has_uv) push(&_arrays.uvs[i].x, 2);
        if (_has_color) push(&_arrays.colors[i].r, 4);
        // Offers the index of the next output vertex; if the key is already there, emplace keeps
        // the earlier one. A quad of six vertices with two repeated corners ends as four vertices
        // and six indices.
        auto [it, added] = seen.emplace(std::move(key), static_cast<uint32_t>(out.vertices.size()));
        if (added) {
            out.vertices.push_back(_arrays.vertices[i]);
            if (_has_normal) out.normals.push_back(_arrays.normals[i]);
            if (_has_uv) out.uvs.push_back(_arrays.uvs[i]);
            if (_has_color) out.colors.push_back(_arrays.colors[i]);
        }
        out.indices.push_back(it->second);
    }
    _arrays = std::move(out);
}

std::shared_ptr<Mesh> MeshBuilder::commit(std::shared_ptr<Mesh> mesh,
                                          std::shared_ptr<Material> material) {
    if (!mesh) mesh = std::make_shared<Mesh>();
    // The arrays are copied, so the builder can commit them again.
    if (!mesh->add_surface_from_arrays(_primitive, _arrays, std::move(material))) return nullptr;
    return mesh;
}

}  // namespace engine
