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

std::string page_key(const std::string &scene_path) {
    std::string key = scene_path;
    std::replace(key.begin(), key.end(), '\\', '/');
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

bool ends_with(const std::string &text, const std::string &end) {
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
    if (!_player) {
        _player = new engine::AudioStreamPlayer();
        _player->set_name("MusicPlayer");
        _player->set_bus("Music");
        _player->finished.connect(this, &AudioManager::_on_track_finished);
        add_child(_player);
    }
    if (!_settings_connected) {
        if (auto *settings = services().find<GameSettings>()) {
            settings->audio_settings_changed.connect(this, &AudioManager::_apply_bus_settings);
            _settings_connected = true;
        }
    }
    _apply_bus_settings();
    // The first page is set by the time the start-up has run; its music is chosen then.
    call_deferred([this] {
        engine::Node *page = is_inside_tree() ? tree()->current_scene() : nullptr;
        if (page && !page->scene_file_path().empty()) start_for_scene(page->scene_file_path());
    });
}

bool AudioManager::_is_playing() const {
    return _player && _player->is_playing();
}

void AudioManager::enter_menu() {
    if (_mode == "menu" && _is_playing()) return;
    _mode = "menu";
    _player->set_volume_db(MENU_GAIN_DB);
    _play_path(MENU_TRACK_PATH);
}

void AudioManager::start_normal_playlist() {
    if (_mode == "gameplay" && _is_playing()) return;
    _mode = "gameplay";
    _playlist_index = std::uniform_int_distribution<int>(0, 3)(_random);
    _player->set_volume_db(GAMEPLAY_GAIN_DB);
    _play_path(GAMEPLAY_TRACK_PATHS()[_playlist_index]);
}

void AudioManager::start_bonus_music() {
    if (_mode == "bonus" && _is_playing()) return;
    _mode = "bonus";
    _player->set_volume_db(BONUS_GAIN_DB);
    _play_path(BONUS_TRACK_PATH);
}

void AudioManager::start_community_music(const std::string &track) {
    const std::string path = community_music_path(track);
    if (_mode == "community" && _community_track == track && (_is_playing() || path.empty()))
        return;
    _mode = "community";
    _community_track = track;
    _player->set_volume_db(track == "menu" ? MENU_GAIN_DB : GAMEPLAY_GAIN_DB);
    if (path.empty()) {
        _player->stop();
        _player->set_stream(nullptr);
        return;
    }
    _play_path(path);
}

void AudioManager::start_for_scene(const std::string &scene_path) {
    const std::string key = page_key(scene_path);
    if (ends_with(key, "/menu/startup_intro.scn")) {
        _mode = "intro";
        if (_player) _player->stop();
        return;
    }
    if (ends_with(key, "/community/community_level_runtime.scn")) {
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
    static const char *const themes[] = {"theme1", "theme2", "theme3", "theme4"};
    for (int i = 0; i < 4; ++i)
        if (track == themes[i]) return GAMEPLAY_TRACK_PATHS()[i];
    return {};
}

void AudioManager::_play_path(const std::string &path) {
    engine::Error error = engine::OK;
    engine::ResourceRef loaded =
        engine::ResourceLoader::instance().load(path, engine::CacheMode::REUSE, &error);
    std::shared_ptr<engine::AudioStream> stream = loaded.get<engine::AudioStream>();
    if (!stream) {
        // The mode has changed already; a track still playing goes on until the next request.
        engine::log_error("Unable to load music track: %s", path);
        return;
    }
    _player->stop();
    _player->set_stream(stream);
    _player->play();
}

void AudioManager::_on_track_finished() {
    if (_mode == "community") {
        const std::string path = community_music_path(_community_track);
        if (!path.empty()) _play_path(path);
    } else if (_mode == "menu") {
        _play_path(MENU_TRACK_PATH);
    } else if (_mode == "bonus") {
        _play_path(BONUS_TRACK_PATH);
    } else if (_mode == "gameplay") {
        _playlist_index = (_playlist_index + 1) % 4;
        _play_path(GAMEPLAY_TRACK_PATHS()[_playlist_index]);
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
    server->set_bus_mute(index, !enabled || volume <= 0.0001);
    server->set_bus_volume_db(index,
                              static_cast<float>(20.0 * std::log10(std::max(volume, 0.0001))));
}

}  // namespace velmora
