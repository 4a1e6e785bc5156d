/*
 * Resolves characters to faces by walking a font's fallback fonts depth first, and keeps the
 * counters that tell caches when that walk may give another result. Each edit of a font's
 * fallbacks gives the font a fresh version and also moves a process-wide edit count, while a new
 * process-wide fallback font moves only that count. `chain` and `face_for` collect the list anew
 * on each call, so they store nothing that an edit could leave stale.
 */
#include "engine/text/font.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace engine {

namespace {
std::atomic<uint64_t> next_font_id{1};
// Shared by all fonts, so the same version number is not handed out to two fonts or twice to one.
std::atomic<uint64_t> next_font_version{1};
std::atomic<uint64_t> chain_edits{0};
}  // namespace

Font::Font(std::shared_ptr<FontFace> face)
    : _face(std::move(face)), _id(next_font_id.fetch_add(1)), _version(next_font_version++) {}

std::shared_ptr<Font> Font::load(const std::string &path, int index, std::string *error) {
    auto face = FontFace::load(path, index, error);
    if (!face) return nullptr;
    return std::make_shared<Font>(std::move(face));
}

void Font::set_fallbacks(std::vector<std::shared_ptr<const Font>> fallbacks) {
    _fallbacks = std::move(fallbacks);
    _version = next_font_version++;
    note_chain_changed();
}

void Font::add_fallback(std::shared_ptr<const Font> fallback) {
    if (!fallback) return;
    _fallbacks.push_back(std::move(fallback));
    _version = next_font_version++;
    note_chain_changed();
}

uint64_t Font::chain_generation() {
    return chain_edits.load();
}

void Font::note_chain_changed() {
    ++chain_edits;
}

namespace {
std::mutex fallback_mutex;
std::shared_ptr<const Font> fallback_value;
}  // namespace

void Font::set_fallback(std::shared_ptr<const Font> font) {
    {
        std::lock_guard lock(fallback_mutex);
        // Setting the same font again leaves the edit count alone, so nothing is re-measured for
        // it.
        if (fallback_value == font) return;
        fallback_value = std::move(font);
    }
    // Counted only after the new font is stored, so a thread that sees the new count also gets the
    // new font from `fallback()`.
    note_chain_changed();
}

std::shared_ptr<const Font> Font::fallback() {
    std::lock_guard lock(fallback_mutex);
    return fallback_value;
}

void Font::_collect(std::vector<const FontFace *> &out, std::vector<const Font *> &seen) const {
    // A chain may name a font twice or loop back (a base face that is also its own fallback's
    // fallback); each font is searched once.
    if (std::find(seen.begin(), seen.end(), this) != seen.end()) return;
    seen.push_back(this);
    // Two fonts may share a face; it keeps its earliest place in the order.
    if (_face && std::find(out.begin(), out.end(), _face.get()) == out.end())
        out.push_back(_face.get());
    for (const auto &fallback : _fallbacks)
        if (fallback) fallback->_collect(out, seen);
}

std::vector<const FontFace *> Font::chain() const {
    std::vector<const FontFace *> out;
    std::vector<const Font *> seen;
    _collect(out, seen);
    return out;
}

const FontFace *Font::face_for(char32_t code_point) const {
    for (const FontFace *face : chain())
        if (face->has_glyph(code_point)) return face;
    return nullptr;
}

}  // namespace engine
