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
    float swirl = pow(sin(a * 3.0 + r * 9.0 - TIME * 2.2) * 0.5 + 0.5, 3.0);
    float fine = pow(sin(a * 7.0 - r * 17.0 + TIME * 3.1) * 0.5 + 0.5, 4.0);
    float rings = pow(sin(r * 26.0 - TIME * 4.0) * 0.5 + 0.5, 6.0);
    float core = exp(-r * r * 9.0);
    float rim = smoothstep(0.55, 1.05, r);
    float energy = 0.06 + 0.75 * swirl * (1.0 - 0.45 * r) + 0.35 * fine * rim + 0.3 * rings * core;
    energy += 0.7 * rim * rim + 0.6 * core;
    energy *= 1.0 + 1.6 * charge;
    // The light is drawn in the face's own colour: a deep tint of it between the bright bands.
    float light = clamp(energy, 0.0, 1.0);
    ALBEDO = mix(portal_color.rgb * 0.4, mix(portal_color.rgb, vec3(1.0), 0.35 * core),
                 light) + vec3(0.5 * charge);
    EMISSION = portal_color.rgb * energy * 0.6;
    ALPHA = clamp(0.6 + 0.35 * light, 0.0, 0.95);
}
