/*
 * Creates the root node alone and hands it to the caller as a plain pointer.
 */
#include "game/modules/floating_text/floating_text_scene.h"

#include "game/modules/floating_text/floating_text.h"

namespace velmora {

engine::Node *build_floating_text_scene() {
    auto *root = new FloatingText();
    root->set_name("FloatingText");
    return root;
}

}  // namespace velmora
