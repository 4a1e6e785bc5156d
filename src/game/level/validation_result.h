// The outcome of a level check: `valid` exactly when `errors` is empty; the messages are for the
// player, in the order they were found.
#pragma once

#include <string>
#include <vector>

namespace velmora {

struct ValidationResult {
    bool valid = true;
    std::vector<std::string> errors;

    void add(std::string message) {
        errors.push_back(std::move(message));
        valid = false;
    }
};

}  // namespace velmora
