/*
 * Makes the front end reachable without compile-time links: each class is entered in the ClassDB
 * under its name, and each page's path in the ResourceLoader gets a factory that builds the node
 * in code. Callers then load a page by path and drive it through named methods and signals. The
 * method wrappers translate between the untyped argument array and the typed C++ methods, so a
 * missing argument must be given a default here.
 */
#include "game/frontend/frontend_registration.h"

#include "engine/core/variant.h"
#include "engine/resource/class_db.h"
#include "engine/resource/resource_loader.h"
#include "game/frontend/course_menu/course_menu.h"
#include "game/frontend/course_menu/level_card.h"
#include "game/frontend/home/start_screen.h"
#include "game/frontend/intro/startup_intro.h"
#include "game/frontend/language_picker/language_picker.h"
#include "game/frontend/stand_ins/community_browser_stand_in.h"
#include "game/frontend/stand_ins/player_guide_stand_in.h"

namespace velmora {

void register_frontend_resources(engine::ClassDB &classes, engine::ResourceLoader &loader) {
    classes.register_class<StartupIntro, engine::Control>("StartupIntro");
    // The factory allocates a new page on each run, so two loads of the path do not share one
    // node.
    loader.register_scene(StartupIntro::PATH, [] { return new StartupIntro(); });

    // The player guide reaches the home screen's handlers by name.
    classes.register_class<StartScreen, engine::Control>("StartScreen")
        .method("home_guide_closed",
                [](StartScreen &home, const engine::VariantArray &) {
                    // The handler has no result, but a bound method must return a Variant, so an
                    // empty one is returned here and in the other wrappers without a result.
                    home.home_guide_closed();
                    return engine::Variant();
                })
        .method("home_guide_setup_requested",
                [](StartScreen &home, const engine::VariantArray &args) {
                    // The array is checked before it is indexed, so a call without arguments
                    // passes an empty device name.
                    home.home_guide_setup_requested(args.empty() ? "" : args[0].as_string(""));
                    return engine::Variant();
                });
    loader.register_scene(StartScreen::PATH, [] { return new StartScreen(); });
    classes.register_class<LevelCard, engine::Button>("LevelCard");
    loader.register_scene(LevelCard::PATH, [] { return new LevelCard(); });
    classes.register_class<CourseMenu, engine::Control>("CourseMenu");
    loader.register_scene(CourseMenu::PATH, [] { return new CourseMenu(); });

    // The settings overlay opens the picker by path and talks to it by name.
    classes.register_class<LanguagePicker, engine::Control>("LanguagePicker")
        .method("open",
                [](LanguagePicker &picker, const engine::VariantArray &args) {
                    // A missing argument counts as false, the same as an argument that is not
                    // truthy.
                    picker.open(!args.empty() && args[0].is_truthy());
                    return engine::Variant();
                })
        .method("close",
                [](LanguagePicker &picker, const engine::VariantArray &) {
                    picker.close();
                    return engine::Variant();
                })
        .method("choose_language",
                [](LanguagePicker &picker, const engine::VariantArray &args) {
                    picker.choose_language(args.empty() ? "" : args[0].as_string(""));
                    return engine::Variant();
                })
        .method("confirm_selection",
                [](LanguagePicker &picker, const engine::VariantArray &) {
                    picker.confirm_selection();
                    return engine::Variant();
                })
        .signal("confirmed")
        .signal("closed");
    loader.register_scene(LanguagePicker::PATH, [] { return new LanguagePicker(); });

    // Until their own screens exist, the player guide and the community browser are stand-ins
    // that close at once, reached by path and by name as the real screens will be.
    classes.register_class<PlayerGuideStandIn, engine::Control>("PlayerGuideStandIn")
        .method("open",
                [](PlayerGuideStandIn &guide, const engine::VariantArray &args) {
                    // Both arguments are optional and are checked by position: with no arguments
                    // the guide opens on "contents" with an empty second argument, and with one
                    // argument only the second takes its default. The home screen passes a topic
                    // and "HOME".
                    guide.open(args.size() > 0 ? args[0].as_string("contents") : "contents",
                               args.size() > 1 ? args[1].as_string("") : "");
                    return engine::Variant();
                })
        .method("current_topic",
                [](PlayerGuideStandIn &guide, const engine::VariantArray &) {
                    // This wrapper does return a value: the home screen asks for the topic before
                    // a device setup so that it can reopen the guide there.
                    return engine::Variant(guide.current_topic());
                })
        .signal("closed", &PlayerGuideStandIn::closed)
        .signal("setup_requested", &PlayerGuideStandIn::setup_requested);
    loader.register_scene(PlayerGuideStandIn::PATH, [] { return new PlayerGuideStandIn(); });
    classes.register_class<CommunityBrowserStandIn, engine::Control>("CommunityBrowserStandIn");
    loader.register_scene(CommunityBrowserStandIn::PATH,
                          [] { return new CommunityBrowserStandIn(); });
}

}  // namespace velmora
