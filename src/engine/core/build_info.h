// What this build is: the engine revision text and whether it is a debug build.
#pragma once

namespace engine {

// Engine revision shown in diagnostics and stored beside prepared data, so data made by another
// engine build can be told apart.
inline constexpr const char *ENGINE_REVISION = "velmora-engine 0.1.0";

#ifdef VELMORA_DEBUG_BUILD
inline constexpr bool IS_DEBUG_BUILD = true;
#else
inline constexpr bool IS_DEBUG_BUILD = false;
#endif

// Folder of the packaged resources in a source checkout; VELMORA_ASSETS overrides it at run time.
const char *source_asset_root();

}  // namespace engine
