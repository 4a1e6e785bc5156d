# Every resource the game makes in code (scenes built by a factory, behaviours registered by
# class), with the sources that make it, relative to this folder. Each gets a digest of those
# sources at build time, and the build identifier changes with any of them, so data prepared
# from this code (prepared scenes) is made again after a change. A path ending in "/" stands for
# every code resource below that folder that has no line of its own. A subsystem that registers
# a new resource adds its line here; a test checks that every registered one is covered.
#
#   velmora_code_resource(<path with extension> <source globs>...)

velmora_code_resource("Menu/startup_intro.scn" frontend/intro/*)
velmora_code_resource("Menu/start_screen.scn" frontend/home/* frontend/sky_backdrop.*)
velmora_code_resource("Menu/language_picker.scn" frontend/language_picker/* frontend/sky_backdrop.*)
# The course menu and its cards share their look and the drawn stand-in for a missing preview.
velmora_code_resource("Menu/menu.scn" frontend/course_menu/* frontend/sky_backdrop.*)
velmora_code_resource("Menu/level_card.scn" frontend/course_menu/*)
# Stand-ins for the player guide and the community browser until those screens exist.
velmora_code_resource("Menu/game_guide_overlay.scn" frontend/stand_ins/player_guide_stand_in.*)
velmora_code_resource("Community/community_level_browser.scn"
                      frontend/stand_ins/community_browser_stand_in.* frontend/sky_backdrop.*)
velmora_code_resource("Menu/loading_overlay.scn" play/loading_overlay.* core/loading_panel.h)
velmora_code_resource("Menu/level_complete_overlay.scn" play/results/* core/community_votes.h
                      core/run_result.h)

# Course play: the player, portals, checkpoints, effects, environment and the test course share
# their builders and materials.
foreach(scene Ball+Camera map_start_stop checkpoint gameplay_vfx world_environment test_course
              lives_display)
    velmora_code_resource("Dev/${scene}.scn" play/* play/hud/*)
endforeach()

foreach(screen control_settings_overlay device_setup_overlay controller_text_entry
               control_setup_overlay control_setup_preview control_setup_art device_setup_art)
    velmora_code_resource("Menu/${screen}.scn" setup/*)
endforeach()

foreach(screen ad_diagnostics_panel leaderboard_overlay map_rankings_overlay
               play_games_connection_prompt privacy_panel)
    velmora_code_resource("Menu/${screen}.scn" services/* core/community_world_times.h
                          core/community_data_requests.h)
endforeach()

# The special modules and the course pieces made in code, with their shared contract.
velmora_code_resource("Module/" modules/* modules/*/*)

# Community courses: the runtime page, and the builder, motion wrapper and prepared-scene cache
# whose code shapes every prepared course (their digests enter the cache's signature).
velmora_code_resource("Community/community_level_runtime.scn" level/community_level_runtime.*
                      level/community_level_builder.* level/community_object_motion.*
                      level/prepared_level_cache.*)
velmora_code_resource("Community/" level/community_level_builder.* level/community_object_motion.*
                      level/prepared_level_cache.*
                      community/download_cache_worker.*)
