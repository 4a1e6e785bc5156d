// The start-up of a run: the long-lived services made under the tree's root and registered by
// name, in the order in which they rely on one another. A service that this build does not have
// yet is simply absent; screens and course objects probe for it before use.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {
class AudioServer;
class InputMap;
class SceneTree;
}  // namespace engine

namespace velmora {

struct GameStartupOptions {
    // The map the gameplay actions are rebuilt into (the one the window's input reads); without
    // one GameSettings keeps its own.
    engine::InputMap *input_map = nullptr;
    // Where the platform bridge mutes the game's sound while an advert shows; none mutes nothing.
    engine::AudioServer *audio = nullptr;
    // Replaces the packaged community address for this run (a local community server). The
    // client's own address rule still decides whether it may be used.
    std::optional<std::string> community_url;

    // Takes what it knows from the game's own command-line arguments (those after "--"):
    // `--community-url URL`. Others are left to the parts that read them. False, with the reason
    // in `error`, when an argument lacks its value.
    bool read_user_arguments(const std::vector<std::string> &arguments, std::string &error);
};

class GameStartup final {
public:
    // Every long-lived service in start-up order, as registered. Settings come first (fonts,
    // translations and the input map), privacy before the platform bridge, the community
    // service last, after everything it connects to.
    static const std::vector<std::string> &service_order();

    // Creates the services of `service_order` that exist in this build, each a child of the
    // root named as registered. Returns the names registered, in order. Call once per tree.
    static std::vector<std::string> start(engine::SceneTree &tree,
                                          const GameStartupOptions &options = {});
};

}  // namespace velmora
