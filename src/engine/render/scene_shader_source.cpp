/*
 * Assembles GLSL text for the surface, depth-only and sky programs from fixed blocks. Each source
 * starts with a version line and one #define per requested feature bit, and the blocks switch
 * their branches on those names. A surface fragment is a prelude of inputs and plain globals, then
 * a body defining fragment(), then a main() that fills the globals, calls fragment() and lights
 * what it left there. Build both stages of a program from the same features and gles value, or
 * their varyings and depth formula stop agreeing.
 */
#include "engine/render/scene_shader_source.h"

namespace engine {

namespace {

// GLSL wants #version before anything else, so this text has to lead every source. ES fragment
// shaders have no default precision for float or sampler2DShadow, hence the extra lines there.
std::string header(uint32_t features, bool gles) {
    std::string s = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                           "precision highp sampler2DShadow;\n"
                         : "#version 330 core\n";
    // Each bit is tested on its own: ALBEDO_TEXTURE | BLEND is 4 + 32 = 36 and gives two #define
    // lines. A bit without a row here gives none, so its #ifdef branches silently drop out; a new
    // feature needs a row.
    static const std::pair<uint32_t, const char *> names[] = {
        {SceneShaderSource::UNSHADED, "UNSHADED"},
        {SceneShaderSource::VERTEX_COLOR, "VERTEX_COLOR"},
        {SceneShaderSource::ALBEDO_TEXTURE, "ALBEDO_TEXTURE"},
        {SceneShaderSource::TRIPLANAR, "TRIPLANAR"},
        {SceneShaderSource::TRIPLANAR_WORLD, "TRIPLANAR_WORLD"},
        {SceneShaderSource::BLEND, "BLEND"},
        {SceneShaderSource::NO_SHADOW, "NO_SHADOW"},
        {SceneShaderSource::LOG_DEPTH, "LOG_DEPTH"},
        {SceneShaderSource::DEPTH_ONLY, "DEPTH_ONLY"},
        {SceneShaderSource::CUSTOM, "CUSTOM"}};
    for (auto &[bit, name] : names)
        if (features & bit) s += std::string("#define ") + name + "\n";
    return s;
}

// Locations 0 to 3 are the vertex, 4 to 7 the columns of the instance matrix and 8 the instance
// colour; the buffer setup must use the same numbers. With LOG_DEPTH, z is multiplied by w because
// the hardware divides by it afterwards. For u_log_depth = 0.2 and w = 1023 that leaves 10 * 0.2 -
// 1 = 1, the far end. The max() keeps log2 defined for vertices behind the camera.
const char *const VERTEX_BODY = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_color;

uniform mat4 u_view_projection;
uniform mat4 u_light_matrix;
uniform float u_log_depth;

out vec3 v_world;
out vec3 v_local;
out vec3 v_normal;
out vec3 v_local_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_instance;
out vec4 v_light_pos;
out float v_w;

void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_local = a_position;
    // Normals stay perpendicular under non-uniform scale through the inverse transpose; its
    // cofactor form (the columns' cross products) is the same up to a positive factor once the
    // determinant's sign is kept, which the fragment's normalize removes, and costs a fraction of
    // a matrix inverse per vertex.
    mat3 m = mat3(model);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_normal = cofactor * a_normal * (dot(m[0], cofactor[0]) < 0.0 ? -1.0 : 1.0);
    v_local_normal = a_normal;
    v_uv = a_uv;
    v_color = a_color;
    v_instance = i_color;
    v_light_pos = u_light_matrix * world;
    gl_Position = u_view_projection * world;
    v_w = gl_Position.w;
#ifdef LOG_DEPTH
    gl_Position.z = (log2(max(1e-6, 1.0 + gl_Position.w)) * u_log_depth - 1.0) * gl_Position.w;
#endif
}
)";

// The upper-case globals are the contract with fragment(): UV to TIME are its inputs, ALBEDO to
// ROUGHNESS its results. A custom body is pasted after this block, so it can use these names but
// must not declare them again. The light arrays hold four entries, matching the loop in main(). In
// the colour conversions step() picks the linear or power branch per channel; sRGB 0.5 becomes
// about 0.214. Clamping negatives first matters because pow() is undefined for them.
const char *const FRAGMENT_PRELUDE = R"(
in vec3 v_world;
in vec3 v_local;
in vec3 v_normal;
in vec3 v_local_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_instance;
in vec4 v_light_pos;
in float v_w;

out vec4 frag_color;

uniform vec3 u_camera_position;
uniform int u_light_count;
uniform vec3 u_light_direction[4];
uniform vec3 u_light_color[4];
uniform int u_shadow_light;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_bias;
uniform vec2 u_shadow_texel;
uniform vec3 u_ambient;
uniform vec4 u_fog;
uniform float u_time;
uniform float u_log_depth;

vec2 UV;
vec4 COLOR;
vec3 NORMAL;
vec3 VIEW;
vec3 WORLD_POSITION;
vec3 LOCAL_POSITION;
float TIME;
vec3 ALBEDO;
float ALPHA;
vec3 EMISSION;
float METALLIC;
float ROUGHNESS;

vec3 srgb_to_linear(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

vec3 linear_to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
)";

// Triplanar weights are divided by their sum so brightness does not depend on the normal: for
// (0.6, 0.8, 0) and sharpness 4 they are 0.13 and 0.41, which become 0.24 and 0.76. The 1e-5 floor
// prevents a division by zero. TRIPLANAR has an effect only together with ALBEDO_TEXTURE, and
// TRIPLANAR_WORLD only together with TRIPLANAR.
const char *const STANDARD_FRAGMENT = R"(
uniform vec4 u_albedo;
uniform sampler2D u_albedo_texture;
uniform float u_metallic;
uniform float u_roughness;
uniform vec3 u_emission;
uniform vec3 u_uv_scale;
uniform vec3 u_uv_offset;
uniform float u_triplanar_sharpness;
// Pictures drawn by an off-screen viewport are stored bottom row first.
uniform int u_albedo_bottom_up;

vec4 albedo_at(vec2 uv) {
    if (u_albedo_bottom_up == 1) uv.y = 1.0 - uv.y;
    return texture(u_albedo_texture, uv);
}

void fragment() {
    vec4 albedo = u_albedo;
#ifdef VERTEX_COLOR
    albedo *= COLOR;
#endif
#ifdef ALBEDO_TEXTURE
#ifdef TRIPLANAR
#ifdef TRIPLANAR_WORLD
    vec3 p = WORLD_POSITION;
    vec3 n = NORMAL;
#else
    vec3 p = LOCAL_POSITION;
    vec3 n = normalize(v_local_normal);
#endif
    p = p * u_uv_scale + u_uv_offset;
    vec3 w = pow(abs(n), vec3(u_triplanar_sharpness));
    w /= max(w.x + w.y + w.z, 1e-5);
    albedo *= albedo_at(p.zy) * w.x + albedo_at(p.xz) * w.y + albedo_at(p.xy) * w.z;
#else
    albedo *= albedo_at(UV * u_uv_scale.xy + u_uv_offset.xy);
#endif
#endif
    ALBEDO = albedo.rgb;
    ALPHA = albedo.a;
    METALLIC = u_metallic;
    ROUGHNESS = u_roughness;
    EMISSION = u_emission;
}
)";

// Results get defaults before fragment() runs, so a custom body may leave some unset. Points
// outside the shadow map count as lit; inside, four comparisons are averaged, so three passing
// fully give 0.75. Light directions point towards the light. The roughness floor keeps a2 above
// zero: roughness 0.5 gives 2 / 0.0625 - 2 = 30 as shininess. Lighting and fog work in linear
// colour, and sRGB encoding comes last. The fragment's log depth repeats the vertex formula per
// pixel, mapped to 0..1, since a logarithm does not interpolate linearly across a triangle.
const char *const FRAGMENT_MAIN = R"(
float shadow_factor() {
    vec3 p = v_light_pos.xyz / v_light_pos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float z = p.z - u_shadow_bias;
    float s = 0.0;
    s += texture(u_shadow_map, vec3(p.xy + vec2(-0.5, -0.5) * u_shadow_texel, z));
    s += texture(u_shadow_map, vec3(p.xy + vec2(0.5, -0.5) * u_shadow_texel, z));
    s += texture(u_shadow_map, vec3(p.xy + vec2(-0.5, 0.5) * u_shadow_texel, z));
    s += texture(u_shadow_map, vec3(p.xy + vec2(0.5, 0.5) * u_shadow_texel, z));
    return s * 0.25;
}

void main() {
    NORMAL = normalize(v_normal);
    if (!gl_FrontFacing) NORMAL = -NORMAL;
    UV = v_uv;
    COLOR = v_color;
    WORLD_POSITION = v_world;
    LOCAL_POSITION = v_local;
    VIEW = normalize(u_camera_position - v_world);
    TIME = u_time;
    ALBEDO = vec3(1.0);
    ALPHA = 1.0;
    EMISSION = vec3(0.0);
    METALLIC = 0.0;
    ROUGHNESS = 1.0;
    fragment();

    vec3 albedo = srgb_to_linear(ALBEDO * v_instance.rgb);
    float alpha = clamp(ALPHA * v_instance.a, 0.0, 1.0);
#ifdef UNSHADED
    vec3 color = albedo;
#else
    float metallic = clamp(METALLIC, 0.0, 1.0);
    float rough = clamp(ROUGHNESS, 0.04, 1.0);
    vec3 diffuse = albedo * (1.0 - metallic);
    vec3 f0 = mix(vec3(0.04), albedo, metallic);
    // Blinn-Phong exponent matching a microfacet lobe of width roughness squared.
    float a2 = rough * rough * rough * rough;
    float shininess = max(2.0 / a2 - 2.0, 1.0);
    vec3 color = u_ambient * (diffuse + f0);
    for (int i = 0; i < 4; ++i) {
        if (i >= u_light_count) break;
        vec3 l = u_light_direction[i];
        float ndl = max(dot(NORMAL, l), 0.0);
        if (ndl <= 0.0) continue;
        float lit = 1.0;
#ifndef NO_SHADOW
        if (i == u_shadow_light) lit = shadow_factor();
#endif
        vec3 h = normalize(l + VIEW);
        vec3 spec = f0 * pow(max(dot(NORMAL, h), 0.0), shininess) * (shininess + 8.0) / 8.0;
        color += (diffuse + spec) * u_light_color[i] * ndl * lit;
    }
    color += EMISSION;
#endif
    if (u_fog.a > 0.0) {
        float f = 1.0 - exp(-u_fog.a * length(v_world - u_camera_position));
        color = mix(color, u_fog.rgb, f);
    }
#ifdef BLEND
    frag_color = vec4(linear_to_srgb(color), alpha);
#else
    frag_color = vec4(linear_to_srgb(color), 1.0);
#endif
#ifdef LOG_DEPTH
    gl_FragDepth = log2(1.0 + v_w) * u_log_depth * 0.5;
#endif
}
)";

// Depth comes from the rasterised position alone, so an empty main() is enough.
const char *const DEPTH_FRAGMENT = R"(
void main() {}
)";

}  // namespace

// LOG_DEPTH is the one feature that changes this stage; custom code never reaches it.
std::string SceneShaderSource::vertex(uint32_t features, bool gles) {
    return header(features, gles) + VERTEX_BODY;
}

std::string SceneShaderSource::fragment(uint32_t features, bool gles, const std::string &custom) {
    // DEPTH_ONLY wins over the other bits, CUSTOM included, so neither textures nor alpha affect
    // what such a pass writes.
    if (features & DEPTH_ONLY) return header(features, gles) + DEPTH_FRAGMENT;
    std::string s = header(features, gles) + FRAGMENT_PRELUDE;
    // GLSL needs names declared before use: the body relies on the prelude's globals, and main()
    // calls the body's fragment(). Without the CUSTOM bit the custom text is ignored.
    s += (features & CUSTOM) ? custom : std::string(STANDARD_FRAGMENT);
    s += FRAGMENT_MAIN;
    return s;
}

// Needs no vertex buffer: vertex ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle
// that covers the whole screen. As w is 1, u_far_depth is the depth after the divide and must suit
// the depth mode in use.
std::string SceneShaderSource::sky_vertex(bool gles) {
    return header(0, gles) + R"(
out vec2 v_ndc;
// The far end of the depth range: the sky fills only what no surface covers.
uniform float u_far_depth;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, u_far_depth, 1.0);
}
)";
}

// A perspective ray goes through v_ndc * u_half on the plane z = -1 and is turned by the basis; an
// orthographic view has one direction for all pixels. In the gradient, e is the elevation as a
// fraction of a right angle: 45 degrees up with curve 0.5 gives t = 1 - 0.5 * 0.5 = 0.75. In the
// panorama, -z lands in the middle column and straight up on v = 0. Here u_fog.a is the mix factor
// itself, not a density as in the surface shader.
std::string SceneShaderSource::sky_fragment(bool gles) {
    return header(0, gles) + R"(
in vec2 v_ndc;
out vec4 frag_color;
uniform mat3 u_basis;
uniform vec2 u_half;
uniform int u_ortho;
uniform int u_mode;  // 0 flat colour, 1 gradient, 2 panorama
uniform vec3 u_color;
uniform vec3 u_sky_top;
uniform vec3 u_sky_horizon;
uniform vec3 u_ground_bottom;
uniform vec3 u_ground_horizon;
uniform float u_sky_curve;
uniform float u_ground_curve;
uniform float u_energy;
uniform sampler2D u_panorama;
uniform vec4 u_fog;
uniform float u_alpha;

vec3 linear_to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

void main() {
    vec3 dir = u_ortho != 0 ? -u_basis[2] : u_basis * vec3(v_ndc * u_half, -1.0);
    dir = normalize(dir);
    vec3 c = u_color;
    if (u_mode == 1) {
        const float HALF_PI = 1.57079632679;
        float e = asin(clamp(dir.y, -1.0, 1.0)) / HALF_PI;
        if (e >= 0.0) {
            float t = clamp(1.0 - pow(1.0 - e, 1.0 / max(u_sky_curve, 1e-4)), 0.0, 1.0);
            c = mix(u_sky_horizon, u_sky_top, t);
        } else {
            float t = clamp(1.0 - pow(1.0 + e, 1.0 / max(u_ground_curve, 1e-4)), 0.0, 1.0);
            c = mix(u_ground_horizon, u_ground_bottom, t);
        }
        c *= u_energy;
    } else if (u_mode == 2) {
        const float PI = 3.14159265359;
        vec2 uv = vec2(atan(dir.x, -dir.z) / (2.0 * PI) + 0.5, acos(clamp(dir.y, -1.0, 1.0)) / PI);
        vec3 s = texture(u_panorama, uv).rgb;
        s = mix(s / 12.92, pow((s + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), s));
        c = s * u_energy;
    }
    c = mix(c, u_fog.rgb, u_fog.a);
    frag_color = vec4(linear_to_srgb(c), u_alpha);
}
)";
}

}  // namespace engine
