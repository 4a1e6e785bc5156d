/*
 * Makes the controls screens reachable by string through two process-wide registries. ClassDB
 * comes first: each class is entered with its methods as lambdas that turn a loose argument array
 * into a typed call and answer with an empty Variant. ResourceLoader comes second: each scene path
 * gets a factory that builds a new screen whenever it runs. The two tables share no state, so a
 * new screen needs an entry in both if callers are to open it by path and also call it by name.
 */
#include "game/setup/setup_scenes.h"

#include "engine/core/node.h"
#include "engine/resource/class_db.h"
#include "engine/resource/resource_loader.h"
#include "game/setup/control_settings_overlay.h"
#include "game/setup/control_setup_art.h"
#include "game/setup/control_setup_overlay.h"
#include "game/setup/control_setup_preview.h"
#include "game/setup/controller_text_entry_overlay.h"
#include "game/setup/device_setup_art.h"
#include "game/setup/device_setup_overlay.h"

namespace velmora {

void register_setup_scenes() {
    engine::ClassDB &classes = engine::ClassDB::instance();
    classes.register_class<ControlSettingsOverlay, engine::Node>("ControlSettingsOverlay")
        .method("open",
                [](ControlSettingsOverlay &overlay, const engine::VariantArray &) {
                    overlay.open();
                    return engine::Variant();
                })
        .method("close",
                [](ControlSettingsOverlay &overlay, const engine::VariantArray &) {
                    overlay.close();
                    return engine::Variant();
                })
        .method("set_device_setup_active",
                [](ControlSettingsOverlay &overlay, const engine::VariantArray &args) {
                    // Without an argument this means false: the && stops before args[0] is read,
                    // so an empty call switches the state off rather than reading past the array.
                    overlay.set_device_setup_active(!args.empty() && args[0].is_truthy());
                    return engine::Variant();
                })
        .signal("closed");
    classes.register_class<DeviceSetupOverlay, engine::Node>("DeviceSetupOverlay")
        .method("open",
                [](DeviceSetupOverlay &sheet, const engine::VariantArray &args) {
                    // Both arguments are optional and each is checked by size before it is read.
                    // An empty call opens for "keyboard" with false, and a call with just
                    // "controller" gives open("controller", false).
                    sheet.open(args.empty() ? "keyboard" : args[0].as_string("keyboard"),
                               args.size() > 1 && args[1].is_truthy());
                    return engine::Variant();
                })
        .method("refresh_connection",
                [](DeviceSetupOverlay &sheet, const engine::VariantArray &) {
                    sheet.refresh_connection();
                    return engine::Variant();
                })
        .signal("finished");
    classes.register_class<DeviceSetupArt, engine::Node>("DeviceSetupArt");
    classes.register_class<ControlSetupOverlay, engine::Node>("ControlSetupOverlay")
        .method("open",
                [](ControlSetupOverlay &wizard, const engine::VariantArray &args) {
                    wizard.open(!args.empty() && args[0].is_truthy());
                    return engine::Variant();
                })
        .signal("closed");
    classes.register_class<ControlSetupPreview, engine::Node>("ControlSetupPreview");
    classes.register_class<ControlSetupArt, engine::Node>("ControlSetupArt");
    // Replaces the input service's stand-in: the entry it makes as its child is this one.
    classes.register_class<ControllerTextEntryOverlay, engine::Node>(
        ControllerTextEntry::CLASS_NAME);

    engine::ResourceLoader &loader = engine::ResourceLoader::instance();
    // The factories capture nothing, so the loader can keep them after this function returns. Each
    // hands out a raw pointer that nothing here keeps or frees.
    loader.register_scene("Menu/control_settings_overlay", [] {
        auto *overlay = new ControlSettingsOverlay();
        overlay->set_name("ControlSettingsOverlay");
        return overlay;
    });
    loader.register_scene("Menu/device_setup_overlay", [] {
        auto *sheet = new DeviceSetupOverlay();
        sheet->set_name("DeviceSetupOverlay");
        return sheet;
    });
    // The node name lacks the "Overlay" of the C++ type, so a lookup by node name has to use the
    // shorter form.
    loader.register_scene("Menu/controller_text_entry", [] {
        auto *entry = new ControllerTextEntryOverlay();
        entry->set_name("ControllerTextEntry");
        return entry;
    });
    // This factory and the next set no name, so the instance keeps the one its constructor leaves
    // it with.
    loader.register_scene("Menu/control_setup_overlay", [] { return new ControlSetupOverlay(); });
    loader.register_scene("Menu/control_setup_preview", [] { return new ControlSetupPreview(); });
    loader.register_scene("Menu/control_setup_art", [] {
        auto *art = new ControlSetupArt();
        art->set_name("ControlSetupArt");
        return art;
    });
    loader.register_scene("Menu/device_setup_art", [] {
        auto *art = new DeviceSetupArt();
        art->set_name("DeviceSetupArt");
        return art;
    });
}

}  // namespace velmora
