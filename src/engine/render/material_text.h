// Materials described in a small text form of our own, authored under assets/ and loaded by
// path like any resource ("Material/Wood/oak" finds "Material/Wood/oak.material"):
//
//   {
//     "class": "StandardMaterial",
//     "albedo_color": [0.74, 0.52, 0.31],
//     "albedo_texture": "Material/Textures/wood_planks",
//     "roughness": 0.8
//   }
//
//   { "class": "ShaderMaterial", "shader": "Material/Shaders/glow",
//     "shader_parameters": { "glow_color": [1.0, 0.6, 0.1, 1.0], "strength": 2.5 } }
//
// "class" names a registered material class; every other member sets the stored property of
// that name: numbers, true/false, text, [x, y] and [x, y, z] vectors, colours as [r, g, b],
// [r, g, b, a] or "#rrggbb" / "#rrggbbaa", resources by their path. In a dictionary (shader
// parameters) arrays of two, three and four numbers are vectors and colours, and
// {"resource": "path"} is a resource. Properties are applied in the class's order, so a shader is
// set before its parameters. An unknown class, an unknown member or a value of the wrong kind
// fails the load with ERR_PARSE_ERROR and a developer message naming the file and the member.
//
// Shader sources (".shader" files) load as Shader resources.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/error.h"
#include "engine/core/resource_ref.h"

namespace engine {

Error load_material_text(std::string_view bytes, const std::string &path, ResourceRef &out);
Error load_shader_source(std::string_view bytes, const std::string &path, ResourceRef &out);

}  // namespace engine
