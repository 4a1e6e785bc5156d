// The field inside a size gate: bands of light that run in toward the centre of the arch for a
// gate that shrinks (direction -1) and out toward its rim for one that grows (+1), in the gate's
// colour, over a faint veil; a request flashes it ("charge").
render_mode unshaded, blend_mix, cull_disabled, shadows_disabled;

uniform vec4 field_color = vec4(0.28, 0.89, 0.94, 1.0);
uniform float direction = 1.0;
uniform float charge = 0.0;

void fragment() {
    vec2 p = vec2((UV.x - 0.5) * 2.5, (0.5 - UV.y) * 3.1);
    float r = length(p) / 1.6;
    float a = atan(p.y, p.x);
    float flow = TIME * 1.4 * direction;
    float bands = smoothstep(0.55, 1.0, sin((r - flow) * 18.0) * 0.5 + 0.5);
    float sparks = smoothstep(0.8, 1.0, sin(a * 12.0 + r * 6.0 - flow * 2.0) * 0.5 + 0.5);
    float rim = smoothstep(0.5, 1.05, r);
    float veil = 0.12 + 0.18 * rim;
    float energy = veil + 0.5 * bands * (0.35 + 0.65 * r) + 0.25 * sparks * bands;
    energy *= 1.0 + 1.8 * charge;
    ALBEDO = mix(field_color.rgb, vec3(1.0), 0.35 * charge);
    EMISSION = field_color.rgb * energy * 1.5;
    ALPHA = clamp(0.18 + 0.6 * energy, 0.0, 0.85);
}
