# CPU pixel pipeline: graded, scaled, crossfaded and reframed 1080p frames.
orv_add_bench(image_bench ${CMAKE_CURRENT_SOURCE_DIR}/ImageBench.cpp orv_platform_image orv_engine)
