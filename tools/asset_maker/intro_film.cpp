/*
 * Draws a short film of a ball rolling in and raising a name letter by letter, and hands it with
 * its sound to the Ogg encoder. IntroPainter::load does the one-time work: it rasterises the
 * letters, lays them out and paints the sky. After that, paint builds a frame from its number and
 * keeps nothing between frames, to_yuv converts it, and two lambdas in make_intro_film feed
 * picture and sound on request. The INTRO_ moments are shared with make_intro_sound, so changing
 * one moves picture and sound together.
 */
#include "intro_film.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "effect_sounds.h"
#include "image_writer.h"
#include "ogg_writer.h"
#include "sky_picture.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace velmora::asset_maker {

namespace {

// LETTERS must match the length of this string, because the loops index it up to LETTERS.
// make_intro_sound has its own seven taps, so a name of another length needs a change there too.
constexpr const char *NAME = "Velmora";
constexpr int LETTERS = 7;
constexpr float TEXT_HEIGHT = 168.0f;  // font pixel height
// Positions and sizes are absolute pixels and do not scale with INTRO_SIZE; a new frame size needs
// new values here and for the 400s in paint's vignette.
constexpr float BASELINE = 430.0f;
constexpr float BALL_RADIUS = 24.0f;
// make_intro_sound starts its rolling rumble at a literal 0.3, so the two must be changed
// together.
constexpr double BALL_ENTERS = 0.3;
constexpr double LETTER_RISE = 0.38;  // seconds a letter takes to stand up
constexpr double SWEEP_LENGTH = 0.9;
constexpr double FADE_OUT = 5.1;
constexpr int SKY_WIDTH = 1000;
constexpr float SKY_PAN = 140.0f;  // pixels the sky drifts over the film

struct Rgb {
    float r, g, b;
};
Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float smoothstep(float a, float b, float v) {
    const float t = clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}
// Overshoots a little before settling, like a letter sprung upright.
float back_out(float t) {
    // The cubic gives 0 at t = 0 and 1 at t = 1, with a peak of about 1.15 near t = 0.54; a larger
    // s springs higher.
    t = clamp01(t);
    const float s = 2.2f;
    const float u = t - 1;
    return 1 + u * u * ((s + 1) * u + s);
}

struct Glyph {
    int width = 0, height = 0;
    int left = 0, top = 0;  // bitmap offset from the pen position on the baseline
    // A whole pixel when first set, since the fraction is rasterised into the bitmap; load then
    // adds _origin.
    float pen_x = 0;
    std::vector<uint8_t> coverage;
};

// Coverage from 0 to 1 per pixel. `at` does not check its range, while `get` gives 0 outside,
// which lets the shadow be read at an offset up to the frame's edge.
struct Mask {
    int size = INTRO_SIZE;
    std::vector<float> value = std::vector<float>(size_t(INTRO_SIZE) * INTRO_SIZE, 0.0f);
    float &at(int x, int y) { return value[size_t(y) * size_t(size) + size_t(x)]; }
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= size || y >= size) return 0.0f;
        return value[size_t(y) * size_t(size) + size_t(x)];
    }
};

// A box blur run three times along each axis (close to a Gaussian), for the soft shadow.
void blur(Mask &mask, int radius) {
    // Results wait here until a whole line is done, because the running sum still has to subtract
    // unblurred values behind b.
    std::vector<float> line(size_t(mask.size));
    for (int pass = 0; pass < 3; ++pass) {
        for (int axis = 0; axis < 2; ++axis) {
            for (int a = 0; a < mask.size; ++a) {
                auto value = [&](int b) -> float & {
                    return axis == 0 ? mask.at(b, a) : mask.at(a, b);
                };
                float sum = 0;
                // Sums the window around b = 0, which then slides: with radius 5, going from b = 5
                // to 6 drops pixel 0 and adds pixel 11. Pixels outside count as 0 but the divisor
                // stays 11, so coverage thins towards the frame's edges.
                for (int b = -radius; b <= radius; ++b)
                    sum += b >= 0 && b < mask.size ? value(b) : 0.0f;
                for (int b = 0; b < mask.size; ++b) {
                    line[size_t(b)] = sum / float(2 * radius + 1);
                    const int out = b - radius, in = b + radius + 1;
                    if (out >= 0) sum -= value(out);
                    if (in < mask.size) sum += value(in);
                }
                for (int b = 0; b < mask.size; ++b) value(b) = line[size_t(b)];
            }
        }
    }
}

class IntroPainter {
public:
    bool load(const std::string &font_file, std::string &error) {
        std::ifstream in(font_file, std::ios::binary);
        // stb_truetype reads the font in place, so this buffer must stay unchanged while `font` is
        // in use. A file that cannot be opened leaves it empty, which the next test catches.
        _font_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (_font_bytes.empty()) {
            error = "cannot read the font " + font_file;
            return false;
        }
        const auto *data = reinterpret_cast<const unsigned char *>(_font_bytes.data());
        stbtt_fontinfo font;
        if (!stbtt_InitFont(&font, data, stbtt_GetFontOffsetForIndex(data, 0))) {
            error = "not a font: " + font_file;
            return false;
        }
        const float scale = stbtt_ScaleForPixelHeight(&font, TEXT_HEIGHT);
        float pen = 0;
        for (int i = 0; i < LETTERS; ++i) {
            Glyph &g = _glyphs[size_t(i)];
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, NAME[i], &advance, &bearing);
            // The pen's fraction goes into the bitmap as a shift and its whole part into pen_x: a
            // pen at 103.6 gives a shift of 0.6 at pixel 103. _origin later adds the same amount
            // to each letter, so cutting off the fraction in stamp leaves the spacing intact while
            // pen_x is positive.
            unsigned char *bitmap =
                stbtt_GetCodepointBitmapSubpixel(&font, scale, scale, pen - std::floor(pen), 0,
                                                 NAME[i], &g.width, &g.height, &g.left, &g.top);
            g.coverage.assign(bitmap, bitmap + size_t(g.width) * size_t(g.height));
            stbtt_FreeBitmap(bitmap, nullptr);
            g.pen_x = std::floor(pen);
            pen += float(advance) * scale;
            if (i + 1 < LETTERS)
                pen += float(stbtt_GetCodepointKernAdvance(&font, NAME[i], NAME[i + 1])) * scale;
            // A little extra air between the letters of a wordmark.
            pen += 4.0f;
        }
        // The word and its full stop, centred together.
        const float width = pen + BALL_RADIUS * 2;
        // pen already holds the 4 pixels added after the last letter, so the ball rests with its
        // left edge that far from the word's advance and its centre one radius further.
        _origin = (float(INTRO_SIZE) - width) * 0.5f;
        for (Glyph &g : _glyphs) g.pen_x += _origin;
        _ball_rest = _origin + pen + BALL_RADIUS;
        SkyView view;
        view.width = SKY_WIDTH;
        view.height = INTRO_SIZE;
        view.yaw = -0.12f;
        // Painted once; paint only shifts where it samples this picture.
        _sky = paint_sky(view);
        return true;
    }

    // The ball's centre along the baseline: it passes the middle of letter i at its tap time,
    // enters from the left and slows into its place after the word.
    float ball_x(double t) const {
        // Knots are two for the entry, one per letter and one for the rest position. The first
        // lies at -0.1 s and x = -152, before the film starts, so the ball is already moving when
        // it reaches the left edge at 0.3 s.
        std::array<double, LETTERS + 3> times{}, xs{};
        times[0] = BALL_ENTERS - 0.4;
        xs[0] = -3 * BALL_RADIUS - 80;
        times[1] = BALL_ENTERS;
        xs[1] = -BALL_RADIUS;
        for (int i = 0; i < LETTERS; ++i) {
            times[size_t(i) + 2] = INTRO_FIRST_LETTER + INTRO_LETTER_STEP * i;
            xs[size_t(i) + 2] = letter_centre(i);
        }
        times[LETTERS + 2] = INTRO_CHIME;
        xs[LETTERS + 2] = _ball_rest;
        if (t >= INTRO_CHIME) return _ball_rest;
        // Catmull-Rom through the knots; the last span eases to rest.
        size_t k = 0;
        while (k + 2 < times.size() && t > times[k + 1]) ++k;
        // At t = 1.0 the search stops at k = 2, between 0.95 and 1.15 s, so u = 0.25. At u = 1 the
        // curve gives exactly xs[k + 1], which puts the ball over a letter's middle at its tap.
        const double u = std::clamp((t - times[k]) / (times[k + 1] - times[k]), 0.0, 1.0);
        // The first span has no knot before it, so one is mirrored from the next.
        const double p0 = k > 0 ? xs[k - 1] : 2 * xs[k] - xs[k + 1];
        const double p1 = xs[k], p2 = xs[k + 1];
        const double p3 = k + 2 < xs.size() ? xs[k + 2] : p2;  // zero speed at rest
        const double m1 = (p2 - p0) * 0.5, m2 = (p3 - p1) * 0.5;
        const double u2 = u * u, u3 = u2 * u;
        return float((2 * u3 - 3 * u2 + 1) * p1 + (u3 - 2 * u2 + u) * m1 + (-2 * u3 + 3 * u2) * p2 +
                     (u3 - u2) * m2);
    }

    void paint(int frame, RgbImage &image) {
        const double t = double(frame) / INTRO_FPS;
        image.width = image.height = INTRO_SIZE;
        image.pixels.resize(size_t(INTRO_SIZE) * INTRO_SIZE * 3);
        const float fade_in = smoothstep(0.0f, 0.45f, float(t));
        // From 5.1 to 5.85 s this takes name, ball and trail back to the bare sky, which then
        // fills the remaining 0.15 s.
        const float presence =
            1 - smoothstep(float(FADE_OUT), float(INTRO_SECONDS) - 0.15f, float(t));

        Mask text;
        for (int i = 0; i < LETTERS; ++i) {
            // Letter 2 starts at 1.35 s; at 1.54 s its rise is 0.5, so it stands at 1.15 of its
            // height and is fully opaque. A rise lasts longer than the step between letters, so
            // neighbours move at the same time.
            const float rise =
                float((t - (INTRO_FIRST_LETTER + INTRO_LETTER_STEP * i)) / LETTER_RISE);
            if (rise <= 0) continue;
            stamp(text, _glyphs[size_t(i)], back_out(rise), smoothstep(0.0f, 0.35f, rise));
        }
        // Blurs a copy, as the sharp mask is still needed for the letters.
        Mask shadow = text;
        blur(shadow, 5);

        const float bx = ball_x(t);
        // Seconds since the ball came to rest, negative before that; it times the hop, the trail's
        // fade and the ring of light.
        const float settle = float(t - INTRO_CHIME);
        // A small hop as the ball drops into its place.
        const float hop =
            settle > 0 && settle < 0.3f ? 10.0f * std::sin(3.14159f * settle / 0.3f) : 0;
        const float by = BASELINE - BALL_RADIUS - hop;
        // Distance over radius is the angle of rolling without slipping: one turn every 151 pixels
        // or so.
        const float roll = bx / BALL_RADIUS;
        const float sweep_t = float((t - INTRO_SWEEP) / SWEEP_LENGTH);
        // The light is a slanted line where x + 0.45y equals sweep_at. Halfway, at 3.55 s,
        // sweep_at is 450, so at y = 400 the line crosses x = 270.
        const float sweep_at = -300.0f + 1500.0f * sweep_t;
        const float pan = SKY_PAN * float(t / INTRO_SECONDS);

        for (int y = 0; y < INTRO_SIZE; ++y) {
            for (int x = 0; x < INTRO_SIZE; ++x) {
                Rgb c = sky(float(x) + pan, y);
                // A gentle vignette holds the eye on the name.
                const float dx = (float(x) - 400) / 400, dy = (float(y) - 400) / 400;
                c = mix(c, Rgb{0.16f, 0.28f, 0.52f},
                        0.28f * smoothstep(0.5f, 1.6f, dx * dx + dy * dy));
                // c stays the plain background while scene gathers everything in front of it, so
                // that presence can fade one into the other.
                Rgb scene = c;
                // The ball's trail along the baseline, fading behind it.
                const float trail_y = std::fabs(float(y) - (BASELINE + 3));
                if (trail_y < 2.5f && float(x) < bx && bx > 0) {
                    // Measured in pixels behind the ball, not in time: the trail drops to about
                    // 37% after 168 pixels.
                    const float age = (bx - float(x)) / 420.0f;
                    const float a = (1 - smoothstep(1.5f, 2.5f, trail_y)) * 0.55f *
                                    std::exp(-age * 2.5f) * (1 - smoothstep(0.0f, 1.0f, settle));
                    scene = mix(scene, Rgb{1.0f, 0.86f, 0.5f}, clamp01(a));
                }
                // The name: a soft shadow, then deep blue letters lit from above.
                const float s = shadow.get(x - 5, y - 8);
                scene = mix(scene, Rgb{0.05f, 0.1f, 0.25f}, 0.45f * s);
                const float m = text.get(x, y);
                if (m > 0) {
                    const float up = clamp01((BASELINE - float(y)) / TEXT_HEIGHT);
                    Rgb letter = mix(Rgb{0.05f, 0.14f, 0.38f}, Rgb{0.16f, 0.34f, 0.7f}, up);
                    if (sweep_t > 0 && sweep_t < 1) {
                        const float d = (float(x) + 0.45f * float(y) - sweep_at) / 46.0f;
                        letter = mix(letter, Rgb{1.0f, 0.95f, 0.82f}, 0.92f * std::exp(-d * d));
                    }
                    scene = mix(scene, letter, m);
                }
                if (sweep_t > 0 && sweep_t < 1) {
                    const float d = (float(x) + 0.45f * float(y) - sweep_at) / 140.0f;
                    // The sine brings this wide glow to zero at both ends of the sweep, so it does
                    // not pop in or out.
                    const float g = 0.1f * std::exp(-d * d) * std::sin(3.14159f * sweep_t);
                    scene = mix(scene, Rgb{1, 1, 1}, g);
                }
                // Comes after the letters, so the ball passes in front of them.
                scene = ball(scene, float(x), float(y), bx, by, roll, settle);
                c = mix(c, scene, presence);
                c = mix(Rgb{1, 1, 1}, c, fade_in);
                // Shifts the rounding by at most half an 8-bit step to break up bands in smooth
                // gradients. It depends on x and y alone, so the pattern does not flicker from
                // frame to frame.
                const float dither = (float((x * 7 + y * 13) % 16) / 16.0f - 0.5f) / 255.0f;
                uint8_t *px = &image.pixels[(size_t(y) * INTRO_SIZE + size_t(x)) * 3];
                px[0] = uint8_t(std::lround(clamp01(c.r + dither) * 255));
                px[1] = uint8_t(std::lround(clamp01(c.g + dither) * 255));
                px[2] = uint8_t(std::lround(clamp01(c.b + dither) * 255));
            }
        }
    }

private:
    float letter_centre(int i) const {
        const Glyph &g = _glyphs[size_t(i)];
        return g.pen_x + float(g.left) + float(g.width) * 0.5f;
    }

    // A letter standing `rise` of its height (springing past 1), `alpha` opaque.
    void stamp(Mask &mask, const Glyph &g, float rise, float alpha) {
        // Also keeps the division below away from zero, where back_out starts.
        if (rise <= 0.01f) return;
        for (int y = 0; y < mask.size; ++y) {
            // Rows map back into the glyph about the baseline.
            const float gy = (float(y) - BASELINE) / rise - float(g.top);
            // top is negative for ink above the baseline. With top = -120 and rise = 0.5, y = 370
            // gives -60 / 0.5 + 120 = 0, the glyph's first row, so the letter is 60 pixels tall.
            // Only rows are scaled; the width stays fixed.
            if (gy < 0 || gy >= float(g.height)) continue;
            const int row = int(gy);
            for (int col = 0; col < g.width; ++col) {
                const int x = int(g.pen_x) + g.left + col;
                if (x < 0 || x >= mask.size) continue;
                const float v =
                    float(g.coverage[size_t(row) * size_t(g.width) + size_t(col)]) / 255.0f;
                float &m = mask.at(x, y);
                // Takes the larger value, so overlapping letters do not add up past full coverage.
                m = std::max(m, v * alpha);
            }
        }
    }

    Rgb sky(float x, int y) const {
        // The upper limit leaves room for the right-hand neighbour b; beyond it f is clamped to 1
        // and the last column repeats.
        const int x0 = std::clamp(int(std::floor(x)), 0, SKY_WIDTH - 2);
        const float f = clamp01(x - float(x0));
        const uint8_t *a = &_sky.pixels[(size_t(y) * SKY_WIDTH + size_t(x0)) * 3];
        const uint8_t *b = a + 3;
        return {(float(a[0]) * (1 - f) + float(b[0]) * f) / 255.0f,
                (float(a[1]) * (1 - f) + float(b[1]) * f) / 255.0f,
                (float(a[2]) * (1 - f) + float(b[2]) * f) / 255.0f};
    }

    // A glossy golden ball with a white band, so its roll reads; a contact shadow below and a
    // ring of light when it settles.
    static Rgb ball(Rgb under, float x, float y, float bx, float by, float roll, float settle) {
        const float dx = (x - bx) / BALL_RADIUS, dy = (y - by) / BALL_RADIUS;
        // Contact shadow on the baseline.
        const float sx = (x - bx) / (BALL_RADIUS * 1.3f), sy = (y - BASELINE - 2) / 5.0f;
        // Placed from BASELINE and not from by, so the shadow stays on the ground during the hop.
        const float shadow = std::exp(-(sx * sx + sy * sy) * 1.5f) * 0.35f;
        under = mix(under, Rgb{0.08f, 0.12f, 0.25f}, shadow);
        if (settle > 0 && settle < 0.9f) {
            const float r = std::sqrt(dx * dx + dy * dy);
            // In ball radii: the ring grows from 1.4 to 5.9, about 34 to 142 pixels, while its
            // strength falls to zero at 0.9 s.
            const float ring = 1.4f + settle * 5.0f;
            const float w = (r - ring) / 0.35f;
            under =
                mix(under, Rgb{1.0f, 0.93f, 0.7f}, 0.6f * std::exp(-w * w) * (1 - settle / 0.9f));
        }
        const float rr = dx * dx + dy * dy;
        // Turns the distance to the rim into pixel coverage: 0.5 exactly on the rim, reaching 0
        // and 1 half a pixel to either side.
        const float edge = clamp01((1.0f - std::sqrt(rr)) * BALL_RADIUS + 0.5f);
        if (edge <= 0) return under;
        // Pixels on the soft rim can have rr just above 1, which would otherwise put a negative
        // number under the root.
        const float nz = std::sqrt(std::max(0.0f, 1 - rr));
        // The surface point in the ball's own frame, turned by the roll about the view axis.
        const float c = std::cos(roll), s = std::sin(roll);
        const float px = dx * c + dy * s, py = -dx * s + dy * c;
        // Distance from a tilted plane through the ball's centre. A point at px = -0.8, nz = 0.6
        // gives 0 and is white; the middle of the disc gives 0.8 and is golden.
        const float band = std::fabs(px * 0.6f + nz * 0.8f);
        Rgb surface = band < 0.16f ? Rgb{1.0f, 0.97f, 0.9f} : Rgb{1.0f, 0.62f, 0.16f};
        (void)py;
        // Uses the unturned dx and dy, so light and highlight stay at the upper left while the
        // band rolls.
        const float light = clamp01(-0.45f * dx - 0.6f * dy + 0.66f * nz);
        Rgb lit = mix(Rgb{surface.r * 0.45f, surface.g * 0.32f, surface.b * 0.3f}, surface, light);
        const float spec = std::pow(clamp01(-0.35f * dx - 0.45f * dy + 0.82f * nz), 40.0f);
        lit = mix(lit, Rgb{1, 1, 1}, spec * 0.85f);
        return mix(under, lit, edge);
    }

    std::string _font_bytes;
    std::array<Glyph, LETTERS> _glyphs;
    float _origin = 0;
    float _ball_rest = 0;
    RgbImage _sky;
};

void to_yuv(const RgbImage &image, media::YuvFrame &frame) {
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // A frame may be larger than the picture; the last column and row are then repeated.
            const int sx = std::min(x, image.width - 1), sy = std::min(y, image.height - 1);
            const uint8_t *p = &image.pixels[(size_t(sy) * size_t(image.width) + size_t(sx)) * 3];
            const float luma = 0.299f * float(p[0]) + 0.587f * float(p[1]) + 0.114f * float(p[2]);
            // Video range: black becomes 16 and white 235.
            frame.y[size_t(y) * size_t(frame.width) + size_t(x)] =
                uint8_t(std::lround(16.0f + luma * 219.0f / 255.0f));
        }
    }
    const int cw = frame.width / 2;
    for (int y = 0; y < frame.height / 2; ++y) {
        for (int x = 0; x < cw; ++x) {
            float r = 0, g = 0, b = 0;
            // Averages a 2 x 2 block, since the colour planes have half the width and height; k's
            // low bit picks the column and its high bit the row.
            for (int k = 0; k < 4; ++k) {
                const int sx = std::min(2 * x + (k & 1), image.width - 1);
                const int sy = std::min(2 * y + (k >> 1), image.height - 1);
                const uint8_t *p =
                    &image.pixels[(size_t(sy) * size_t(image.width) + size_t(sx)) * 3];
                r += float(p[0]) * 0.25f;
                g += float(p[1]) * 0.25f;
                b += float(p[2]) * 0.25f;
            }
            const float luma = 0.299f * r + 0.587f * g + 0.114f * b;
            const size_t at = size_t(y) * size_t(cw) + size_t(x);
            // Pure red has luma 76.2, which gives u = 90 and v = 240, the top of the chroma range.
            frame.u[at] = uint8_t(
                std::clamp(std::lround(128.0f + (b - luma) * 0.564f * 224.0f / 255.0f), 16L, 240L));
            frame.v[at] = uint8_t(
                std::clamp(std::lround(128.0f + (r - luma) * 0.713f * 224.0f / 255.0f), 16L, 240L));
        }
    }
}

}  // namespace

bool make_intro_film(const std::string &font_file, std::vector<uint8_t> &out, std::string &error) {
    IntroPainter painter;
    if (!painter.load(font_file, error)) return false;
    media::FilmFormat format;
    format.width = format.height = INTRO_SIZE;
    format.fps = INTRO_FPS;
    format.frames = int(INTRO_SECONDS * INTRO_FPS);
    format.theora_quality = 56;
    format.audio_rate = EFFECT_RATE;
    format.audio_channels = EFFECT_CHANNELS;
    format.vorbis_quality = 0.4f;
    const std::vector<float> sound = make_intro_sound(INTRO_SECONDS);
    RgbImage picture;
    // The picture buffer is reused from frame to frame, as paint overwrites each pixel.
    const auto draw = [&](int n, media::YuvFrame &frame) {
        painter.paint(n, picture);
        to_yuv(picture, frame);
    };
    // Samples are interleaved, so frame 10 of channel 1 is at index 21. A request past the end
    // gets silence.
    const auto samples = [&](int64_t frame, int channel) {
        const size_t at = size_t(frame) * EFFECT_CHANNELS + size_t(channel);
        return at < sound.size() ? sound[at] : 0.0f;
    };
    if (!media::encode_ogg_film(format, draw, samples, out)) {
        error = "the film encoder refused its settings";
        return false;
    }
    return true;
}

// For looking at single frames while tuning the film.
bool write_intro_frame(const std::string &font_file, int frame, const std::string &path) {
    IntroPainter painter;
    std::string error;
    // The reason for a failed load is dropped here; the caller learns only that it failed.
    if (!painter.load(font_file, error)) return false;
    RgbImage picture;
    // Works for a lone frame because paint needs no earlier ones. The number is not checked
    // against the film's length, and frame 0 comes out white because the fade-in starts there.
    painter.paint(frame, picture);
    return write_png(path, picture);
}

}  // namespace velmora::asset_maker
