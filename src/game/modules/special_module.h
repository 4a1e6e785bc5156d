// The root of every special module's scene: it takes its preview flag and its settings by key
// before it enters the tree, applies them once it is set up, and is registered with the class
// registry with one property per setting of its description.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_3d.h"
#include "engine/core/variant.h"
#include "engine/resource/class_db.h"
#include "game/level/settings_field.h"

namespace engine {
class Area3D;
}

namespace velmora {

class SpecialModule : public engine::Node3D {
public:
    // Stores the flag; a module already set up applies it at once, one not yet in the tree
    // applies it at the end of its setup.
    void set_preview_mode(bool preview);
    bool is_preview() const { return _preview; }

    // A setting by its key, with the value already in the catalog's type; false for a key the
    // module does not have or a value of the wrong kind.
    virtual bool set_setting(std::string_view key, const engine::Variant &value) = 0;
    virtual engine::Variant get_setting(std::string_view key) const = 0;

    const char *class_name() const override { return "SpecialModule"; }

protected:
    // True once the module's own setup has run in the tree.
    bool is_set_up() const { return _set_up; }
    // Ends the module's setup: from here on, a new preview flag applies at once.
    void finish_setup();
    // Puts the module in its live or preview state (sensors, physics step, held balls).
    virtual void _apply_mode() = 0;
    // Switches a sensor at the end of the frame, never inside the physics step that reports it.
    void _monitor_later(engine::Area3D *sensor, bool monitoring);

private:
    bool _preview = false;
    bool _set_up = false;
};

// Registers T under `name` with one property per setting (a real for numbers, a text for the
// other kinds, with the setting's default and range) and the `set_preview_mode` operation; the
// returned builder takes the module's own operations and signals.
template <class T>
engine::ClassBuilder<T> register_module_class(engine::ClassDB &db, const std::string &name,
                                              const std::vector<SettingsField> &settings) {
    if (!db.class_exists("SpecialModule"))
        db.register_class<SpecialModule, engine::Node3D>("SpecialModule");
    engine::ClassBuilder<T> builder = db.register_class<T, SpecialModule>(name);
    builder.method("set_preview_mode", [](T &module, const engine::VariantArray &args) {
        module.set_preview_mode(args.empty() || args[0].as_bool());
    });
    for (const SettingsField &field : settings) {
        const std::string key = field.key;
        engine::Variant fallback = field.is_number()
                                       ? engine::Variant(field.default_value.get<double>())
                                       : engine::Variant(field.default_value.get<std::string>());
        if (field.is_number()) {
            builder.property(
                key, [key](const T &module) { return module.get_setting(key).as_real(); },
                [key](T &module, double value) { module.set_setting(key, engine::Variant(value)); },
                fallback);
            if (field.min && field.max) builder.range(*field.min, *field.max);
        } else {
            builder.property(
                key, [key](const T &module) { return module.get_setting(key).as_string(); },
                [key](T &module, std::string value) {
                    module.set_setting(key, engine::Variant(std::move(value)));
                },
                fallback);
        }
    }
    return builder;
}

}  // namespace velmora
