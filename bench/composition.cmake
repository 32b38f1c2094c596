# Composition builds of long timelines, with colour clips (the reference) and media clips.
orv_add_bench(composition_build_bench ${CMAKE_CURRENT_SOURCE_DIR}/CompositionBuildBench.cpp orv_engine orv_platform_media)
