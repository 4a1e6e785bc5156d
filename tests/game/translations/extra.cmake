# The checker test runs the build's own checker script on the committed catalogs and on broken
# copies of them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
target_compile_definitions(${target} PRIVATE
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMORA_PYTHON="${Python3_EXECUTABLE}")
