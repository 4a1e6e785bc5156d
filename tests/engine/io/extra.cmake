# The image tests make WebP input with libwebp's encoder.
target_link_libraries(${target} PRIVATE PkgConfig::WEBP)
