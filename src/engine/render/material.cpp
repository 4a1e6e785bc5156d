/*
 * Gives each material, newly made or copied, its own resource id; a copy keeps the render
 * priority.
 */
#include "engine/render/material.h"

#include "engine/render/render_resource_id.h"

namespace engine {

Material::Material() : _resource_id(next_render_resource_id()) {}

Material::Material(const Material &other)
    : _render_priority(other._render_priority), _resource_id(next_render_resource_id()) {}

}  // namespace engine
