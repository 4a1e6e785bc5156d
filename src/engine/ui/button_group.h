// Toggle buttons of which at most one is pressed (radio choices): pressing one releases the
// others. With `allow_unpress` off (the default) the pressed one cannot be turned off directly.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {

class BaseButton;

class ButtonGroup {
public:
    Signal<BaseButton *> pressed;

    BaseButton *pressed_button() const;
    std::vector<BaseButton *> buttons() const;
    void set_allow_unpress(bool allow) { _allow_unpress = allow; }
    bool allow_unpress() const { return _allow_unpress; }

private:
    friend class BaseButton;
    void _add(BaseButton *button);
    void _remove(BaseButton *button);
    std::vector<WeakRef<BaseButton>> _buttons;
    bool _allow_unpress = false;
};

}  // namespace engine
