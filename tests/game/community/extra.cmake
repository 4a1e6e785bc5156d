# The community tests need the asset catalog a full package gives.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/level/catalog_fixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/level)
