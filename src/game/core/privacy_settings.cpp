/*
 * Keeps the player's privacy switches in memory and writes them to a config file on each accepted
 * change. Entering the tree loads the file once: a missing file is created from the defaults, an
 * unreadable one locks the profile for the run, and one from an older model is converted and saved
 * back. The setters change memory first, then save, and take the change back when the save fails,
 * so privacy_changed goes out only for stored values. The restart notice reuses an open panel from
 * the group before it asks the factory for a new one.
 */
#include "game/core/privacy_settings.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/render/canvas_layer.h"
#include "game/core/config_values.h"

namespace velmora {

using config_values::read_bool;
using config_values::read_int;
using config_values::read_text;

PrivacySettings::PrivacySettings() {
    set_name("PrivacySettings");
}

std::string PrivacySettings::get_privacy_mode() const {
    return _protected_profile ? "child" : "standard";
}

void PrivacySettings::_enter_tree() {
    // The restart notice must come up while a course is paused.
    set_process_mode(ProcessMode::ALWAYS);
    // AndroidServices starts after this service; look for it once this frame's start-up is over.
    call_deferred([this] { _connect_restart_source(); });
    // load_settings sets _loaded, so entering the tree again does not read the file a second time.
    if (!_loaded) load_settings();
}

void PrivacySettings::_connect_restart_source() {
    auto *source = services().find<RestartSource>();
    if (!source) return;
    source->privacy_restart_required.connect(this, &PrivacySettings::_on_privacy_restart_required);
}

void PrivacySettings::load_settings() {
    _loaded = true;
    engine::ConfigFile file;
    const engine::Error error = file.load(SAVE_PATH);
    if (error == engine::ERR_FILE_NOT_FOUND) {
        // The members still hold their defaults on a first start, so this stores an unprotected
        // profile with online services and adverts on.
        _save();
        return;
    }
    if (error != engine::OK) {
        // Fail closed, and leave the file where it is: a fresh file would be the unprotected
        // default, so moving it aside would open online services on the next start.
        _protected_profile = true;
        _online_enabled = false;
        engine::log_warning("Unreadable privacy settings, protected profile for this run: %s",
                            engine::error_name(error));
        return;
    }
    const std::int64_t model = read_int(file, SECTION, "service_model_version", 0);
    if (model >= SERVICE_MODEL_VERSION) {
        // A file without this key counts as protected, which also forces online services off on
        // the next line whatever the file says.
        _protected_profile = read_bool(file, SECTION, "protected_profile", true);
        _online_enabled = !_protected_profile && read_bool(file, SECTION, "online_enabled", true);
        _ads_enabled = read_bool(file, SECTION, "ads_enabled", true);
        return;
    }
    const bool configured = read_bool(file, SECTION, "configured", false);
    const std::string age_group = read_text(file, SECTION, "age_group", "unknown");
    // Once configured, any age group but "adult" is protected. With configured = true and no
    // age_group, the text reads "unknown", so the profile becomes protected and online services go
    // off.
    _protected_profile = configured && age_group != "adult";
    _online_enabled = !_protected_profile;
    _ads_enabled = true;
    // Saving stamps the current model version, so the next start takes the branch above. If the
    // write fails, the old file is converted again then.
    _save();
}

// Starts from an empty ConfigFile, so a save writes just these four keys and drops those of an
// older model.
bool PrivacySettings::_save() const {
    engine::ConfigFile file;
    file.set_value(SECTION, "protected_profile", _protected_profile);
    file.set_value(SECTION, "online_enabled", _online_enabled);
    file.set_value(SECTION, "ads_enabled", _ads_enabled);
    file.set_value(SECTION, "service_model_version", SERVICE_MODEL_VERSION);
    const engine::Error error = file.save(SAVE_PATH);
    if (error != engine::OK) {
        engine::log_error("Unable to save privacy settings: %s", engine::error_text(error));
        return false;
    }
    return true;
}

// Turning online services off turns adverts off too, and turning them on again does not bring
// adverts back: from on/on, false gives off/off, then true gives on/off.
bool PrivacySettings::set_online_enabled(bool enabled) {
    if (enabled && _protected_profile) return false;
    const bool previous_online = _online_enabled;
    const bool previous_ads = _ads_enabled;
    _online_enabled = enabled && !_protected_profile;
    if (!_online_enabled) _ads_enabled = false;
    if (!_save()) {
        _online_enabled = previous_online;
        _ads_enabled = previous_ads;
        return false;
    }
    privacy_changed.emit();
    return true;
}

bool PrivacySettings::set_ads_enabled(bool enabled) {
    const bool previous = _ads_enabled;
    _ads_enabled = enabled;
    if (!_save()) {
        _ads_enabled = previous;
        return false;
    }
    privacy_changed.emit();
    return true;
}

void PrivacySettings::_on_privacy_restart_required() {
    if (!is_inside_tree()) return;
    for (engine::Node *node : tree()->nodes_in_group(PRIVACY_PANEL_GROUP)) {
        // A panel waiting for deletion can still be in the group; refreshing it would show the
        // player nothing.
        if (node->is_queued_for_deletion()) continue;
        if (auto *panel = dynamic_cast<Panel *>(node)) {
            panel->_refresh();
            return;
        }
    }
    if (_restart_layer.get() || !_panel_factory) return;
    engine::Node *panel_node = _panel_factory();
    auto *panel = dynamic_cast<Panel *>(panel_node);
    if (!panel) {
        // Reached for a null node as well as for one that is no Panel; deleting null does nothing.
        delete panel_node;
        engine::log_error("The privacy panel factory made no privacy panel");
        return;
    }
    // The layer stays for the rest of the run, so a second request only refreshes its panel.
    auto *layer = new engine::CanvasLayer();
    layer->set_name("PrivacyRestartLayer");
    layer->set_layer(RESTART_LAYER_ORDER);
    add_child(layer);
    _restart_layer = layer;
    layer->add_child(panel_node);
    panel->open(false);
}

}  // namespace velmora
