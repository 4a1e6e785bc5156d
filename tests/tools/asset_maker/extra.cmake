# The generated assets are checked where the build writes them, and the tool is run again to
# compare its bytes.
target_compile_definitions(${target} PRIVATE
    ASSET_MAKER_PROGRAM="$<TARGET_FILE:velmora_asset_maker>"
    PACKAGED_ASSETS="${CMAKE_SOURCE_DIR}/assets"
    INTRO_FONT="/usr/share/fonts/truetype/play/Play-Bold.ttf")
add_dependencies(${target} velmora_generated_assets)
