// The glowing face of a linked teleporter: a slow swirl of light drawn into the centre of the
// arch, brighter toward the rim, in the portal's status colour; a send flashes it ("charge").
render_mode unshaded, blend_mix, cull_disabled, shadows_disabled;

uniform vec4 portal_color = vec4(0.08, 0.86, 0.98, 1.0);
uniform float charge = 0.0;

void fragment() {
    // The face's UV spans the arch (0..1 across, 0 at the top); its centre sits at the middle of
    // the round head, 1.55 m up a 3.1 m face.
    vec2 p = vec2((UV.x - 0.5) * 2.5, (0.5 - UV.y) * 3.1);
    float r = length(p) / 1.6;
    float a = atan(p.y, p.x);
    float swirl = sin(a * 3.0 + r * 9.0 - TIME * 2.2) * 0.5 + 0.5;
    float fine = sin(a * 7.0 - r * 17.0 + TIME * 3.1) * 0.5 + 0.5;
    float rings = sin(r * 26.0 - TIME * 4.0) * 0.5 + 0.5;
    float core = exp(-r * r * 5.0);
    float rim = smoothstep(0.45, 1.05, r);
    float energy = 0.25 + 0.45 * swirl * (1.0 - 0.4 * r) + 0.2 * fine * rim + 0.12 * rings * core;
    energy += 0.55 * rim + 0.35 * core;
    energy *= 1.0 + 1.6 * charge;
    vec3 tint = mix(portal_color.rgb, vec3(1.0), clamp(0.25 * core + 0.45 * charge, 0.0, 1.0));
    ALBEDO = tint;
    EMISSION = portal_color.rgb * energy * 1.4;
    ALPHA = clamp(0.55 + 0.3 * energy, 0.0, 0.95);
}
