/*
 * Keeps the group's members as weak references, so a freed button is skipped by the queries and
 * swept out of the list at the next add or remove.
 */
#include "engine/ui/button_group.h"

#include <algorithm>

#include "engine/ui/base_button.h"

namespace engine {

BaseButton *ButtonGroup::pressed_button() const {
    for (const auto &ref : _buttons)
        if (BaseButton *b = ref.get(); b && b->is_pressed()) return b;
    return nullptr;
}

std::vector<BaseButton *> ButtonGroup::buttons() const {
    std::vector<BaseButton *> out;
    for (const auto &ref : _buttons)
        if (BaseButton *b = ref.get()) out.push_back(b);
    return out;
}

void ButtonGroup::_add(BaseButton *button) {
    // Removing first keeps a button that is added twice from being listed twice.
    _remove(button);
    _buttons.emplace_back(button);
}

void ButtonGroup::_remove(BaseButton *button) {
    std::erase_if(_buttons, [button](const WeakRef<BaseButton> &ref) {
        return !ref.get() || ref.get() == button;
    });
}

}  // namespace engine
