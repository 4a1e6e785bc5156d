/*
 * Writes a field as a JSON object: key, title, help and default go in unconditionally, optional
 * members only when set, so a row without a minimum stays distinct from one whose minimum is 0.
 */
#include "game/level/settings_field.h"

namespace velmora {

engine::Json SettingsField::to_json() const {
    engine::Json json = engine::Json::object();
    json["key"] = key;
    if (type) json["type"] = *type;
    json["title"] = title;
    json["help"] = help;
    if (min) json["min"] = *min;
    if (max) json["max"] = *max;
    json["default"] = default_value;
    if (step) json["step"] = *step;
    if (suffix) json["suffix"] = *suffix;
    if (multiline) json["multiline"] = *multiline;
    if (max_length) json["max_length"] = *max_length;
    if (pattern) json["pattern"] = *pattern;
    if (values) json["values"] = *values;
    if (labels) json["labels"] = *labels;
    return json;
}

}  // namespace velmora
