// Base of the collision shapes: plain data that bodies and queries turn into physics-engine
// shapes. Shapes are shared between bodies; a change bumps version() so every user rebuilds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

class Shape3D {
public:
    enum class Type { Sphere, Box, Cylinder, Capsule, ConvexPolygon, ConcavePolygon };

    virtual ~Shape3D() = default;
    Shape3D(const Shape3D &) = default;
    Shape3D &operator=(const Shape3D &) = default;

    Type type() const { return _type; }
    // Increases on every change of the shape's parameters.
    std::uint64_t version() const { return _version; }
    // Increases on every change of any shape, so users can skip their per-shape checks while
    // nothing changed anywhere.
    static std::uint64_t changes() { return _changes.load(std::memory_order_relaxed); }
    // A private copy: changing it leaves every other user of this shape alone.
    virtual std::shared_ptr<Shape3D> duplicate() const = 0;

protected:
    explicit Shape3D(Type type) : _type(type) {}
    void _changed() {
        ++_version;
        _changes.fetch_add(1, std::memory_order_relaxed);
    }

private:
    Type _type;
    std::uint64_t _version = 0;
    static inline std::atomic<std::uint64_t> _changes{0};
};

}  // namespace engine
