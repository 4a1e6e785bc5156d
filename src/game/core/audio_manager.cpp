/*
 * Maps page changes and direct requests to a music mode and plays that mode's track on one stream
 * player, routed to the "Music" bus. The mode methods set _mode, call _play_path and put the old
 * mode back when the track cannot be loaded. When a track ends, _on_track_finished reads _mode to
 * repeat the track or step through the playlist. Bus volume and mute are separate from the
 * per-track gain and follow the settings' change signal. The player is created on tree entry, so
 * that must come before a track is played.
 */
#include "game/core/audio_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/resource/resource_loader.h"
#include "game/core/community_run_service.h"
#include "game/core/game_settings.h"

namespace velmora {

namespace {

// Brings a path into one form, so that the tests in start_for_scene work for either slash and any
// letter case: "Scene\Menu\Main.scn" becomes "scene/menu/main.scn".
std::string page_key(const std::string &scene_path) {
    std::string key = scene_path;
    std::replace(key.begin(), key.end(), '\\', '/');
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

bool ends_with(const std::string &text, const std::string &end) {
    // The size test must come first: with a shorter text the unsigned subtraction would wrap and
    // compare would throw std::out_of_range.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const std::vector<std::string> &AudioManager::GAMEPLAY_TRACK_PATHS() {
    static const std::vector<std::string> paths = {
        "Material/Audio/Music/Theme1.mp3", "Material/Audio/Music/Theme2.mp3",
        "Material/Audio/Music/Theme3.mp3", "Material/Audio/Music/Theme4.mp3"};
    return paths;
}

AudioManager::AudioManager(unsigned seed) : _random(seed) {
    set_name(SERVICE_NAME);
    // The track holds while the tree is paused and goes on where it stopped.
    set_process_mode(ProcessMode::PAUSABLE);
}

void AudioManager::_enter_tree() {
    // A node can enter the tree more than once; the player and its finished connection are made on
    // the first entry and then kept.
    if (!_player) {
        _player = new engine::AudioStreamPlayer();
        _player->set_name("MusicPlayer");
        _player->set_bus("Music");
        _player->finished.connect(this, &AudioManager::_on_track_finished);
        add_child(_player);
    }
    // The flag prevents a second connection on re-entry. If the settings service is not found, it
    // stays false and the next entry tries again.
    if (!_settings_connected) {
        if (auto *settings = services().find<GameSettings>()) {
            settings->audio_settings_changed.connect(this, &AudioManager::_apply_bus_settings);
            _settings_connected = true;
        }
    }
    // The signal reports later changes, so the current settings have to be applied once here.
    _apply_bus_settings();
    // The first page is set by the time the start-up has run; its music is chosen then.
    call_deferred([this] {
        // The call runs later, when this node may have left the tree again, so that is checked
        // before the tree is used.
        engine::Node *page = is_inside_tree() ? tree()->current_scene() : nullptr;
        if (page && !page->scene_file_path().empty()) start_for_scene(page->scene_file_path());
    });
}

bool AudioManager::_is_playing() const {
    return _player && _player->is_playing();
}

void AudioManager::enter_menu() {
    if (_mode == "menu" && _is_playing()) return;
    const std::string previous = _mode;
    _mode = "menu";
    if (!_play_path(MENU_TRACK_PATH, MENU_GAIN_DB)) _mode = previous;
}

void AudioManager::start_normal_playlist() {
    if (_mode == "gameplay" && _is_playing()) return;
    const std::string previous = _mode;
    const int previous_index = _playlist_index;
    _mode = "gameplay";
    // Both bounds are included, so the draw is 0 to 3 and matches the four gameplay paths.
    _playlist_index = std::uniform_int_distribution<int>(0, 3)(_random);
    if (!_play_path(GAMEPLAY_TRACK_PATHS()[_playlist_index], GAMEPLAY_GAIN_DB)) {
        _mode = previous;
        // The index goes back together with the mode, so a gameplay track that is still playing is
        // followed by its proper successor.
        _playlist_index = previous_index;
    }
}

void AudioManager::start_bonus_music() {
    if (_mode == "bonus" && _is_playing()) return;
    const std::string previous = _mode;
    _mode = "bonus";
    if (!_play_path(BONUS_TRACK_PATH, BONUS_GAIN_DB)) _mode = previous;
}

void AudioManager::start_community_music(const std::string &track) {
    const std::string path = community_music_path(track);
    // A silent track has nothing playing, so the empty path counts as already in effect; otherwise
    // repeated requests for silence would stop the player each time.
    if (_mode == "community" && _community_track == track && (_is_playing() || path.empty()))
        return;
    const float gain = track == "menu" ? MENU_GAIN_DB : GAMEPLAY_GAIN_DB;
    if (path.empty()) {
        // Silence is a community mode of its own: the id is remembered, and _on_track_finished
        // finds no path for it and starts nothing.
        _mode = "community";
        _community_track = track;
        _player->set_volume_db(gain);
        _player->stop();
        _player->set_stream(nullptr);
        return;
    }
    const std::string previous = _mode;
    const std::string previous_track = _community_track;
    _mode = "community";
    _community_track = track;
    if (!_play_path(path, gain)) {
        _mode = previous;
        _community_track = previous_track;
    }
}

void AudioManager::start_for_scene(const std::string &scene_path) {
    const std::string key = page_key(scene_path);
    // The intro and the community course are tested before the folder tests below, because their
    // paths also contain "/menu/" and "/community/" and would get the menu theme.
    if (ends_with(key, "/menu/startup_intro.scn")) {
        _mode = "intro";
        if (_player) _player->stop();
        return;
    }
    if (ends_with(key, "/community/community_level_runtime.scn")) {
        // Without the service, a level record or a text under "music", the track stays "none",
        // which has no path and so means silence.
        std::string track = "none";
        if (auto *community = services().find<CommunityRunService>()) {
            const engine::Json level = community->active_level();
            if (level.is_object() && level.contains("music") && level["music"].is_string())
                track = level["music"].get<std::string>();
        }
        start_community_music(track);
        return;
    }
    if (key.find("/menu/") != std::string::npos || key.find("/community/") != std::string::npos) {
        enter_menu();
        return;
    }
    if (key.find("/scene/bonus/") != std::string::npos ||
        key.find("zodiravud") != std::string::npos) {
        start_bonus_music();
        return;
    }
    start_normal_playlist();
}

std::string AudioManager::community_music_path(const std::string &track) {
    if (track == "menu") return MENU_TRACK_PATH;
    if (track == "bonus") return BONUS_TRACK_PATH;
    // The position in this list is the index into the gameplay paths: "theme3" is found at i = 2
    // and gives Theme3.mp3.
    static const char *const themes[] = {"theme1", "theme2", "theme3", "theme4"};
    for (int i = 0; i < 4; ++i)
        if (track == themes[i]) return GAMEPLAY_TRACK_PATHS()[i];
    return {};
}

bool AudioManager::_play_path(const std::string &path, float gain_db) {
    engine::Error error = engine::OK;
    engine::ResourceRef loaded =
        engine::ResourceLoader::instance().load(path, engine::CacheMode::REUSE, &error);
    std::shared_ptr<engine::AudioStream> stream = loaded.get<engine::AudioStream>();
    if (!stream) {
        // The player is left as it was, level included: a track still playing goes on, and the
        // caller puts its mode back so that the next request tries again instead of finding its
        // mode "playing" on another mode's track.
        engine::log_error("Unable to load music track: %s", path);
        return false;
    }
    _player->stop();
    _player->set_volume_db(gain_db);
    _player->set_stream(stream);
    _player->play();
    return true;
}

void AudioManager::_on_track_finished() {
    // The next track takes over the level the player has now, so a community course on the menu
    // theme repeats at the menu gain.
    const float gain = _player->volume_db();
    if (_mode == "community") {
        const std::string path = community_music_path(_community_track);
        if (!path.empty()) _play_path(path, gain);
    } else if (_mode == "menu") {
        _play_path(MENU_TRACK_PATH, gain);
    } else if (_mode == "bonus") {
        _play_path(BONUS_TRACK_PATH, gain);
    } else if (_mode == "gameplay") {
        // Wraps after the last track: index 3 gives (3 + 1) % 4 = 0.
        _playlist_index = (_playlist_index + 1) % 4;
        _play_path(GAMEPLAY_TRACK_PATHS()[_playlist_index], gain);
    }
}

void AudioManager::_apply_bus_settings() {
    auto *settings = is_inside_tree() ? services().find<GameSettings>() : nullptr;
    if (!settings) return;
    _apply_bus("Music", settings->music_volume(), settings->music_enabled());
    _apply_bus("SFX", settings->sfx_volume(), settings->sfx_enabled());
}

void AudioManager::_apply_bus(const std::string &bus, double volume, bool enabled) {
    engine::AudioServer *server = engine::AudioServer::get();
    if (!server) return;
    const int index = server->get_bus_index(bus);
    if (index < 0) return;
    // The lowest volumes count as off and mute the bus, since the decibel value below is finite
    // and would not be full silence.
    server->set_bus_mute(index, !enabled || volume <= 0.0001);
    // Converts a linear volume to decibels: 1.0 gives 0 dB, 0.5 about -6 dB. The floor of 0.0001
    // gives -80 dB and keeps log10 away from zero, where it is minus infinity.
    server->set_bus_volume_db(index,
                              static_cast<float>(20.0 * std::log10(std::max(volume, 0.0001))));
}

}  // namespace velmora
