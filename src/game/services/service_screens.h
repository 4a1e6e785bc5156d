// The platform-service screens under the resource paths other screens open them by, their
// classes with the operations callers reach by name, and the privacy panel that PrivacySettings
// makes when a restart request finds no panel open.
#pragma once

namespace velmora {

class PrivacySettings;

// Registers the advert diagnostics panel, the times and rankings overlay, the connection
// prompt, the world top-ten overlay and the privacy panel. Called once at start-up.
void register_service_screens();
// Lets `privacy` make privacy panels of its own.
void install_privacy_panel_factory(PrivacySettings &privacy);

}  // namespace velmora
