// The special modules built into the game, in catalog order: one line per module folder. Each
// folder defines `std::vector<ModuleDescription> <name>_modules()`, one record per asset.
//
// Included by module_registry.cpp with VELMORA_MODULE defined; not a header of its own.
VELMORA_MODULE(cannon)
VELMORA_MODULE(trampoline)
VELMORA_MODULE(accelerator)
VELMORA_MODULE(fan)
VELMORA_MODULE(teleporter)
VELMORA_MODULE(pressure_switch)
VELMORA_MODULE(switch_door)
VELMORA_MODULE(fragile_tile)
VELMORA_MODULE(pushable_cube)
VELMORA_MODULE(destructible_block)
VELMORA_MODULE(tilting_platform)
VELMORA_MODULE(unfolding_bridge)
VELMORA_MODULE(pneumatic_tube)
VELMORA_MODULE(size_gate)
VELMORA_MODULE(brake_zone)
VELMORA_MODULE(floating_text)
VELMORA_MODULE(simple_cube)
