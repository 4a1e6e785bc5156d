// Writes the levels a local community server starts with: each as "NN.velmora" (the level's
// storage form, as a creator's published copy) and "NN.jpg" (its cover: a drawing of the course
// seen from above, 480 x 270).
//
//   velmora_seed_levels FOLDER
//
// The output is the same on every run (fixed dates, no random ids), so the committed copy under
// tools/community_server/seed can be checked against it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/io/json.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"

namespace {

using Definition = velmora::VelmoraLevelDefinition;
using Catalog = velmora::LevelAssetCatalog;

constexpr const char *SEED_DATE = "2026-12-01T12:00:00";
constexpr int COVER_WIDTH = 480;
constexpr int COVER_HEIGHT = 270;
constexpr double COVER_QUALITY = 0.86;

// The catalog scenes these levels place. The tool never loads them; it only needs the catalog
// to count the assets as available, so the stored form keeps every object.
const char *const USED_SCENES[] = {"Dev/map_start_stop", "Dev/checkpoint",
                                   "Module/Special/simple_cube", "Module/Special/trampoline",
                                   "Module/Special/accelerator"};

struct Piece {
    const char *asset_id;
    double x, y, z;      // position
    double sx, sy, sz;   // scale
    double heading = 0;  // degrees about the vertical axis
};

struct SeedLevel {
    const char *title;
    const char *creator;
    int lives;
    const char *music;
    std::vector<Piece> pieces;
};

// Wooden blocks are 1 m cubes centred on their position; a platform's top is y + sy / 2 and the
// portals stand on it.
std::vector<SeedLevel> seed_levels() {
    const char *block = Catalog::CUBE_ID;
    return {
        {"Sky Steps",
         "Aster Vale",
         5,
         "theme1",
         {{Catalog::START_ID, 0, 0.63, 1.5, 1, 1, 1},
          {block, 0, 0, 4, 4, 1, 8},
          {block, 0, 0.6, 10, 3, 1, 4},
          {block, 0, 1.2, 15, 3, 1, 4},
          {Catalog::CHECKPOINT_ID, 0, 1.83, 15, 1, 1, 1},
          {block, 0, 1.8, 20, 3, 1, 4},
          {block, 0, 1.8, 27, 4, 1, 8},
          {Catalog::FINISH_ID, 0, 2.43, 29.5, 1, 1, 1}}},
        {"Trampoline Gap",
         "Mira Holt",
         5,
         "theme2",
         {{Catalog::START_ID, 0, 0.63, 1.5, 1, 1, 1},
          {block, 0, 0, 5, 4, 1, 10},
          {Catalog::TRAMPOLINE_ID, 0, 0.5, 9, 2, 1, 2},
          {block, 0, 2, 19, 4, 1, 8},
          {Catalog::CHECKPOINT_ID, 0, 2.63, 17, 1, 1, 1},
          {block, 0, 2, 25, 2, 1, 4},
          {block, 0, 2, 31, 4, 1, 8},
          {Catalog::FINISH_ID, 0, 2.63, 33.5, 1, 1, 1}}},
        {"Boost Ribbon",
         "Aster Vale",
         3,
         "theme3",
         {{Catalog::START_ID, 0, 0.63, 1.5, 1, 1, 1},
          {block, 0, 0, 10, 3, 1, 20},
          {Catalog::ACCELERATOR_ID, 0, 0.55, 6, 2, 1, 2},
          {block, 3, 0, 24, 9, 1, 2},
          {block, 6, 0, 34, 2, 1, 18},
          {Catalog::ACCELERATOR_ID, 6, 0.55, 30, 1.5, 1, 2},
          {Catalog::CHECKPOINT_ID, 6, 0.63, 27, 1, 1, 1},
          {block, 6, 0, 46, 4, 1, 6},
          {Catalog::FINISH_ID, 6, 0.63, 47.5, 1, 1, 1}}},
        {"Zigzag Bridges",
         "Tomo Reyes",
         10,
         "theme4",
         {{Catalog::START_ID, 0, 0.63, 1.5, 1, 1, 1},
          {block, 0, 0, 3, 4, 1, 6},
          {block, 2.5, 0, 8, 1.2, 1, 6, 30},
          {block, 5, 0, 13, 4, 1, 4},
          {block, 2.5, 0, 18, 1.2, 1, 6, -30},
          {Catalog::CHECKPOINT_ID, 0, 0.63, 23, 1, 1, 1},
          {block, 0, 0, 23, 4, 1, 4},
          {block, -2.5, 0, 28, 1.2, 1, 6, -30},
          {block, -5, 0, 33, 4, 1, 4},
          {Catalog::FINISH_ID, -5, 0.63, 34, 1, 1, 1}}},
    };
}

engine::Json vector_list(double x, double y, double z) {
    return engine::Json::array({x, y, z});
}

engine::Json level_record(const SeedLevel &seed) {
    engine::Json level = Definition::create_empty(seed.title);
    level["creator"] = seed.creator;
    level["lives"] = seed.lives;
    level["music"] = seed.music;
    level["created_at"] = SEED_DATE;
    level["updated_at"] = SEED_DATE;
    int index = 0;
    for (const Piece &piece : seed.pieces) {
        std::string id = "seed-" + std::to_string(index++);
        engine::Json object = Definition::create_object(piece.asset_id, {}, id);
        object["position"] = vector_list(piece.x, piece.y, piece.z);
        object["rotation_degrees"] = vector_list(0, piece.heading, 0);
        object["scale"] = vector_list(piece.sx, piece.sy, piece.sz);
        level["objects"].push_back(std::move(object));
    }
    // Published levels were test-played, and their cover belongs to this geometry.
    level["test_passed"] = true;
    level["thumbnail_hash"] = Definition::geometry_fingerprint(level);
    return level;
}

std::uint32_t rgba(int r, int g, int b) {
    return (std::uint32_t(r) << 24) | (std::uint32_t(g) << 16) | (std::uint32_t(b) << 8) | 0xFFu;
}

std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t) {
    auto channel = [&](int shift) {
        const double from = (a >> shift) & 0xFF, to = (b >> shift) & 0xFF;
        return std::uint32_t(std::lround(from + (to - from) * t)) << shift;
    };
    return channel(24) | channel(16) | channel(8) | 0xFFu;
}

// The course from above: the direction of travel runs left to right, sideways is up and down.
class CoverPainter {
public:
    explicit CoverPainter(const SeedLevel &seed) : _seed(seed), _image(COVER_WIDTH, COVER_HEIGHT) {
        double min_z = 1e9, max_z = -1e9, min_x = 1e9, max_x = -1e9;
        for (const Piece &piece : seed.pieces) {
            const double reach = std::max(piece.sx, piece.sz) / 2;
            min_z = std::min(min_z, piece.z - reach);
            max_z = std::max(max_z, piece.z + reach);
            min_x = std::min(min_x, piece.x - reach);
            max_x = std::max(max_x, piece.x + reach);
        }
        const double margin = 24;
        _scale = std::min((COVER_WIDTH - 2 * margin) / (max_z - min_z),
                          (COVER_HEIGHT - 2 * margin) / (max_x - min_x));
        _centre_z = (min_z + max_z) / 2;
        _centre_x = (min_x + max_x) / 2;
    }

    engine::Image paint() {
        const std::uint32_t sky_top = rgba(94, 170, 232), sky_bottom = rgba(214, 236, 250);
        for (int y = 0; y < COVER_HEIGHT; ++y)
            for (int x = 0; x < COVER_WIDTH; ++x)
                _image.set_pixel(x, y, mix(sky_top, sky_bottom, double(y) / (COVER_HEIGHT - 1)));
        // Lower pieces first, so a higher platform covers what lies beneath it.
        std::vector<Piece> blocks;
        for (const Piece &piece : _seed.pieces)
            if (std::string(piece.asset_id) == Catalog::CUBE_ID) blocks.push_back(piece);
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](const Piece &a, const Piece &b) { return a.y < b.y; });
        for (const Piece &piece : blocks) {
            // Higher platforms are lighter wood.
            const double lift = std::clamp(piece.y / 3.0, 0.0, 1.0);
            _box(piece, mix(rgba(150, 98, 52), rgba(214, 160, 96), lift), rgba(96, 60, 30));
        }
        for (const Piece &piece : _seed.pieces) {
            const std::string id = piece.asset_id;
            if (id == Catalog::START_ID) _disc(piece, 0.9, rgba(62, 196, 104));
            if (id == Catalog::FINISH_ID) _disc(piece, 0.9, rgba(246, 196, 58));
            if (id == Catalog::CHECKPOINT_ID) _disc(piece, 0.6, rgba(65, 233, 255));
            if (id == Catalog::TRAMPOLINE_ID) _disc(piece, piece.sx / 2, rgba(228, 70, 92));
            if (id == Catalog::ACCELERATOR_ID) _box(piece, rgba(255, 136, 40), rgba(190, 80, 20));
        }
        return std::move(_image);
    }

private:
    // Course metres to picture pixels.
    double _u(double z) const { return COVER_WIDTH / 2.0 + (z - _centre_z) * _scale; }
    double _v(double x) const { return COVER_HEIGHT / 2.0 - (x - _centre_x) * _scale; }

    // A block's footprint, turned by its heading, with a darker rim.
    void _box(const Piece &piece, std::uint32_t fill, std::uint32_t rim) {
        const double angle = piece.heading * M_PI / 180.0;
        const double c = std::cos(angle), s = std::sin(angle);
        const double half_x = piece.sx / 2, half_z = piece.sz / 2;
        const double rim_width = 1.5 / _scale;
        for (int y = 0; y < COVER_HEIGHT; ++y) {
            for (int x = 0; x < COVER_WIDTH; ++x) {
                // Back from the pixel centre to course space, then into the block's own axes.
                const double z = _centre_z + (x + 0.5 - COVER_WIDTH / 2.0) / _scale - piece.z;
                const double w = _centre_x - (y + 0.5 - COVER_HEIGHT / 2.0) / _scale - piece.x;
                const double local_x = c * w - s * z;
                const double local_z = s * w + c * z;
                if (std::fabs(local_x) > half_x || std::fabs(local_z) > half_z) continue;
                const bool edge = std::fabs(local_x) > half_x - rim_width ||
                                  std::fabs(local_z) > half_z - rim_width;
                _image.set_pixel(x, y, edge ? rim : fill);
            }
        }
    }

    void _disc(const Piece &piece, double radius, std::uint32_t fill) {
        const double cu = _u(piece.z), cv = _v(piece.x), r = std::max(radius * _scale, 3.0);
        for (int y = 0; y < COVER_HEIGHT; ++y) {
            for (int x = 0; x < COVER_WIDTH; ++x) {
                const double d = std::hypot(x + 0.5 - cu, y + 0.5 - cv);
                if (d <= r) _image.set_pixel(x, y, d > r - 1.5 ? rgba(255, 255, 255) : fill);
            }
        }
    }

    const SeedLevel &_seed;
    engine::Image _image;
    double _scale = 1, _centre_z = 0, _centre_x = 0;
};

bool write(const std::string &path, const std::string &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_seed_levels FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    velmora::CatalogPackage package;
    package.list_files = [](const std::string &) { return std::vector<std::string>{}; };
    package.is_packed_scene = [](const std::string &path) {
        return std::find(std::begin(USED_SCENES), std::end(USED_SCENES), path) !=
               std::end(USED_SCENES);
    };
    package.has_file = [](const std::string &) { return false; };
    Catalog::install_package(std::move(package));
    // The catalog names every scene it misses; only the ones used here matter.
    engine::set_log_sink([](engine::LogLevel level, const std::string &line) {
        if (line.starts_with("Level editor asset is missing")) return;
        std::fprintf(stderr, "%s: %s\n", engine::log_level_name(level), line.c_str());
    });

    engine::make_folder(folder);
    int number = 0;
    for (const SeedLevel &seed : seed_levels()) {
        ++number;
        char name[16];
        std::snprintf(name, sizeof name, "%02d", number);
        const engine::Json level = level_record(seed);
        const std::string base = folder + "/" + name;
        // The storage form, except that a save would stamp today's date as the last change.
        engine::Json stored = Definition::sanitize_for_storage(level);
        stored["updated_at"] = SEED_DATE;
        const std::string text =
            engine::canonical_json(stored, engine::JsonForm::Tabs, engine::JsonReals::RoundTrip);
        if (!write(base + Definition::FILE_EXTENSION, text) ||
            !write(base + ".jpg", CoverPainter(seed).paint().encode_jpeg(COVER_QUALITY))) {
            std::fprintf(stderr, "Unable to write %s\n", base.c_str());
            return 1;
        }
    }
    std::printf("%d levels written to %s\n", number, folder.c_str());
    return 0;
}
