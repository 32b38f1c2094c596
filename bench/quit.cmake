# Quitting the real editor while a 100,000-clip project (pictures, or pictures and sound) is building.
orv_add_bench(quit_bench ${CMAKE_CURRENT_SOURCE_DIR}/QuitBench.cpp orv_engine orv_model orv_platform_media)
