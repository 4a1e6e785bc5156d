// The game's keys in the packaged project settings (assets/project.cfg). The engine reads that
// file into the tree's settings and knows none of these names.
#pragma once

namespace velmora::project_keys {

// The community server's address. Empty in the package: the game stays offline unless the run
// names a server.
inline constexpr const char *API_BASE_URL = "community/api_base_url";
// The level editor's compact layout; off unless the file turns it on.
inline constexpr const char *COMPACT_EDITOR_LAYOUT = "velmora/preview/compact_editor_layout";
inline constexpr const char *SUPPORT_ADDRESS = "application/config/support_address";
inline constexpr const char *PRIVACY_HOST = "application/config/privacy_host";
// The maker's website, opened from the home screen, which shows it by its domain name.
inline constexpr const char *WEBSITE_URL = "application/config/website_url";

}  // namespace velmora::project_keys
