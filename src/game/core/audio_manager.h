// Plays the game's music and sets the "Music" and "SFX" buses from the player's settings. Pages
// and course objects ask for a mode (menu, gameplay playlist, bonus, a community track); a
// request for the mode already playing leaves the running track alone, so the menu theme runs on
// unbroken from page to page and a course restart keeps its track.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace engine {
class AudioStreamPlayer;
}

namespace velmora {

class AudioManager final : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "AudioManager";
    static constexpr const char *MENU_TRACK_PATH = "Material/Audio/Music/ThemeMenu.mp3";
    static constexpr const char *BONUS_TRACK_PATH = "Material/Audio/Music/ThemeRun.mp3";
    static const std::vector<std::string> &GAMEPLAY_TRACK_PATHS();
    static constexpr float MENU_GAIN_DB = -10.0f;
    static constexpr float GAMEPLAY_GAIN_DB = -4.0f;
    static constexpr float BONUS_GAIN_DB = -4.0f;

    // The random source draws the playlist's first track; tests seed it.
    explicit AudioManager(unsigned seed = std::random_device{}());

    void enter_menu();
    void start_normal_playlist();
    void start_bonus_music();
    void start_community_music(const std::string &track);
    void start_for_scene(const std::string &scene_path);
    // The track of a community music id; empty for silence (and for every unknown id).
    static std::string community_music_path(const std::string &track);

    const std::string &mode() const { return _mode; }
    int playlist_index() const { return _playlist_index; }
    engine::AudioStreamPlayer *player() const { return _player; }

    const char *class_name() const override { return "AudioManager"; }

protected:
    void _enter_tree() override;

private:
    bool _is_playing() const;
    // False when the track could not be loaded; the player then stays as it was.
    bool _play_path(const std::string &path, float gain_db);
    void _on_track_finished();
    void _apply_bus_settings();
    void _apply_bus(const std::string &bus, double volume, bool enabled);

    engine::AudioStreamPlayer *_player = nullptr;
    bool _settings_connected = false;
    std::string _mode;
    int _playlist_index = 0;
    std::string _community_track = "none";
    std::mt19937 _random;
};

}  // namespace velmora
