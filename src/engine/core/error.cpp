/*
 * Expands the list that also makes the enum into a table of names and texts, so an error's value
 * is its index.
 */
#include "engine/core/error.h"

namespace engine {

namespace {
struct ErrorInfo {
    const char *name;
    const char *text;
};
constexpr ErrorInfo ERROR_INFO[] = {
#define VELMORA_ERROR_INFO(name, text) {#name, text},
    VELMORA_ERROR_LIST(VELMORA_ERROR_INFO)
#undef VELMORA_ERROR_INFO
};
constexpr int ERROR_COUNT = sizeof(ERROR_INFO) / sizeof(ERROR_INFO[0]);
// Holds because the enumerators count up from 0 and ERR_MAX follows the last one.
static_assert(ERROR_COUNT == ERR_MAX);
}  // namespace

const char *error_name(Error error) {
    int index = static_cast<int>(error);
    // Negative values, ERR_MAX and anything above it get the fallback.
    return index >= 0 && index < ERROR_COUNT ? ERROR_INFO[index].name : "ERR_UNKNOWN";
}

const char *error_text(Error error) {
    int index = static_cast<int>(error);
    return index >= 0 && index < ERROR_COUNT ? ERROR_INFO[index].text : "Unknown error.";
}

}  // namespace engine
