// One adjustable setting of a catalog asset: the key an object record carries, its kind, range,
// default and the texts the inspector shows. Members that a row of the settings table leaves out
// stay unset, so the row's own form (`to_json`) is exactly what the table lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"

namespace velmora {

struct SettingsField {
    static constexpr int DEFAULT_MAX_LENGTH = 40;

    std::string key;
    std::optional<std::string> type;  // "float" when unset
    std::string title;
    std::string help;
    std::optional<double> min;
    std::optional<double> max;
    engine::Json default_value;  // a real for number fields, a text otherwise
    std::optional<double> step;
    std::optional<std::string> suffix;
    std::optional<bool> multiline;
    std::optional<int> max_length;
    std::optional<std::string> pattern;
    std::optional<std::vector<std::string>> values;
    std::optional<std::vector<std::string>> labels;

    std::string type_name() const { return type.value_or("float"); }
    bool is_number() const { return type_name() == "float" || type_name() == "int"; }
    bool is_multiline() const { return multiline.value_or(false); }
    int text_max_length() const { return max_length.value_or(DEFAULT_MAX_LENGTH); }

    // The members that are set, under their record names ("default" for `default_value`).
    engine::Json to_json() const;
};

}  // namespace velmora
