// The file form of the project settings: a section-and-key file read with the io area's parser.
// The settings themselves are core's, which holds no file format; this definition completes
// `ProjectSettings::load` from the area that has one.
#include "engine/core/project_settings.h"
#include "engine/io/config_file.h"

namespace engine {

Error ProjectSettings::load(std::string_view path) {
    ConfigFile file;
    Error error = file.load(path);
    if (error != OK) return error;
    for (const std::string &section : file.get_sections())
        for (const std::string &key : file.get_section_keys(section))
            set_setting(section + "/" + key, file.get_value(section, key));
    return OK;
}

}  // namespace engine
