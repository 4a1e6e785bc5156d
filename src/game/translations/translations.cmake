# The built-in translation tables are generated from the per-locale catalogs in data/ at build
# time; the generator runs the form checker first and fails the build when a catalog breaks a rule.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(velmora_translation_data ${CMAKE_CURRENT_LIST_DIR}/data)
set(velmora_translation_tools ${CMAKE_SOURCE_DIR}/tools/translations)
set(velmora_translation_out ${CMAKE_BINARY_DIR}/generated/game/translations)
file(GLOB velmora_translation_inputs CONFIGURE_DEPENDS
    ${velmora_translation_data}/*.po ${velmora_translation_data}/keys.pot)

add_custom_command(
    OUTPUT ${velmora_translation_out}/translation_keys.h
           ${velmora_translation_out}/policy_translation_tables.cpp
    COMMAND Python3::Interpreter ${velmora_translation_tools}/generate_tables.py
            ${velmora_translation_data} ${velmora_translation_out}
    DEPENDS ${velmora_translation_inputs}
            ${velmora_translation_tools}/generate_tables.py
            ${velmora_translation_tools}/check_translations.py
            ${velmora_translation_tools}/translation_data.py
    COMMENT "Checking the built-in translations and generating their tables"
    VERBATIM)

target_sources(velmora_game PRIVATE
    ${velmora_translation_out}/translation_keys.h
    ${velmora_translation_out}/policy_translation_tables.cpp)
target_include_directories(velmora_game PUBLIC ${CMAKE_BINARY_DIR}/generated)
