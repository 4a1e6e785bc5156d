/*
 * Turns a named cue into a burst of light with a sound attached. play() checks the owner, cue and
 * vectors, then the cooldown, then the number of bursts, and only then creates nodes. The cooldown
 * is kept as metadata on the owner, while loaded sounds sit in one table for the process, guarded
 * by a mutex. The sound player is a child of the burst, so it goes when the burst frees itself.
 */
#include "game/modules/feedback/special_feedback.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/node_3d.h"
#include "engine/core/scene_tree.h"
#include "engine/resource/resource_loader.h"
#include "game/modules/feedback/special_feedback_burst.h"

namespace velmora {

namespace {

const engine::Color CYAN = engine::Color::from_rgba8(0x48, 0xe2, 0xef);
const engine::Color AMBER = engine::Color::from_rgba8(0xff, 0xbc, 0x63);
const engine::Color BRAKE_AMBER = engine::Color::from_rgba8(0xff, 0xc6, 0x5f);
const engine::Color VIOLET = engine::Color::from_rgba8(0xb2, 0x8a, 0xff);

constexpr float REFERENCE_DISTANCE = 5.0f;
constexpr float MAX_DISTANCE = 28.0f;

bool finite(const engine::Vector3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One entry per cue once asked for: the sound, or null when it could not be loaded, which is
// never tried again.
struct SoundTable {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const engine::AudioStream>> sounds;
};

SoundTable &sound_table() {
    static SoundTable table;
    return table;
}

std::shared_ptr<const engine::AudioStream> sound_for(std::string_view cue) {
    SoundTable &table = sound_table();
    // Held during the load as well, so two threads asking for the same new cue cannot both load
    // it: the second waits and finds the entry.
    std::lock_guard lock(table.mutex);
    auto it = table.sounds.find(std::string(cue));
    if (it != table.sounds.end()) return it->second;
    std::shared_ptr<const engine::AudioStream> sound = engine::ResourceLoader::instance()
                                                           .load(SpecialFeedback::sound_path(cue))
                                                           .get<engine::AudioStream>();
    table.sounds.emplace(std::string(cue), sound);
    return sound;
}

// Looks at direct children only. A burst that has asked to be freed still counts until it is
// really removed.
int bursts_of(const engine::Node3D &owner) {
    int count = 0;
    for (engine::Node *child : owner.children())
        if (dynamic_cast<SpecialFeedbackBurst *>(child)) ++count;
    return count;
}

}  // namespace

bool SpecialFeedback::is_cue(std::string_view cue) {
    for (std::string_view known : CUES)
        if (known == cue) return true;
    return false;
}

double SpecialFeedback::cooldown(std::string_view cue) {
    if (cue == "wind") return 1.0;
    if (cue == "push") return 0.7;
    return 0.18;
}

engine::Color SpecialFeedback::color(std::string_view cue) {
    if (cue == "crack" || cue == "break" || cue == "push" || cue == "cannon") return AMBER;
    if (cue == "brake") return BRAKE_AMBER;
    if (cue == "size") return VIOLET;
    return CYAN;
}

float SpecialFeedback::volume_db(std::string_view cue) {
    // The conditional binds more loosely than ||, so all three comparisons together choose -12.
    return cue == "wind" || cue == "push" || cue == "door" ? -12.0f : -7.0f;
}

std::string SpecialFeedback::sound_path(std::string_view cue) {
    return "Module/Special/Audio/" + std::string(cue) + ".wav";
}

void SpecialFeedback::play(engine::Node3D *owner, std::string_view cue, const engine::Vector3 &at,
                           const engine::Vector3 &normal) {
    if (!owner || !owner->is_inside_tree() || owner->is_queued_for_deletion() || !is_cue(cue))
        return;
    // Stands before the cooldown, so a call with a NaN or infinite vector does not use up the cue.
    if (!finite(at) || !finite(normal)) return;

    // The cooldown starts even when the burst limit refuses the cue below.
    const std::string meta = META_PREFIX + std::string(cue);
    const std::int64_t now = static_cast<std::int64_t>(owner->tree()->clock().ticks_msec());
    if (now < owner->get_meta(meta).as_int(0)) return;
    // Stores the time from which the cue is allowed again, not the time it was played. Wind played
    // at 5000 ms stores 6000: a call at 5999 is refused, one at 6000 passes.
    owner->set_meta(
        meta, engine::Variant(now + static_cast<std::int64_t>(std::floor(cooldown(cue) * 1000.0))));

    if (bursts_of(*owner) >= MAX_BURSTS) return;

    // Cue, colour and direction must be set before add_child, because the burst builds its meshes
    // from them in _ready.
    auto *burst = new SpecialFeedbackBurst();
    burst->set_name(BURST_NAME);
    burst->cue = std::string(cue);
    burst->color = color(cue);
    const engine::Vector3 direction = normal.normalized();
    // A zero normal gives no direction to turn toward, so the burst points up.
    burst->direction = direction == engine::Vector3() ? engine::Vector3::up() : direction;
    // World axes and its own point: the burst stays where it was played while its owner moves.
    burst->set_as_top_level(true);
    owner->add_child(burst);
    // Set after add_child, since a world position needs the node in the tree.
    burst->set_global_position(at);

    std::shared_ptr<const engine::AudioStream> sound = sound_for(cue);
    // Without a sound the burst still shows, just silently.
    if (!sound) return;
    auto *player = new engine::AudioStreamPlayer3D();
    player->set_name(SOUND_NAME);
    player->set_stream(sound);
    player->set_bus("SFX");
    player->set_volume_db(volume_db(cue));
    player->set_max_db(volume_db(cue));
    player->set_unit_size(REFERENCE_DISTANCE);
    player->set_max_distance(MAX_DISTANCE);
    burst->add_child(player);
    player->play();
}

void SpecialFeedback::forget_sounds() {
    SoundTable &table = sound_table();
    std::lock_guard lock(table.mutex);
    // Failed loads are forgotten too, so the next play of such a cue tries its file again.
    table.sounds.clear();
}

}  // namespace velmora
