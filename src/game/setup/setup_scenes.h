// The controls setup and settings screens under the resource paths other screens open them by,
// and their classes with the operations callers reach by name. Called once at start-up.
#pragma once

namespace velmora {

void register_setup_scenes();

}  // namespace velmora
