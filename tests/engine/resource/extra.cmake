# The damaged-body tests recompress mutated scene bodies with zstd.
target_link_libraries(${target} PRIVATE PkgConfig::ZSTD)
