// Where files live. Engine paths carry a scheme: "userdata://CommunityLevels/library.json" is in
// the per-user data folder, "assets://Menu/start_screen.scn" in the packaged resources; a path
// without a scheme is a plain file-system path.
#pragma once

#include <string>
#include <string_view>

namespace engine {

inline constexpr std::string_view USERDATA_SCHEME = "userdata://";
inline constexpr std::string_view ASSETS_SCHEME = "assets://";

// The per-user data folder: $VELMORA_USER_DIR when set (tests point it at a temporary folder),
// else $XDG_DATA_HOME/velmora, else ~/.local/share/velmora. Created when missing.
std::string user_data_dir();

// The packaged resource root: $VELMORA_ASSETS when set, else the source checkout's assets.
std::string asset_root();

// The file-system path of an engine path. "." segments and repeated "/" are dropped. A scheme
// path whose ".." segments would leave its root gives "" (every file function then fails with
// ERR_FILE_BAD_PATH), so a name taken from outside data can never reach another folder.
std::string globalize_path(std::string_view path);

// "assets://Menu/x.jpg" and "Menu/x.jpg" both name the packaged resource "Menu/x.jpg"; the
// canonical form is "assets://Menu/x.jpg" with "/" separators, so one resource always has one
// name. "" when the path leaves the root.
std::string canonical_resource_path(std::string_view path);

}  // namespace engine
