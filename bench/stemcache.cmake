# The Mix Cache's size under ordinary editing and the rebuild after one edit.
orv_add_bench(stem_cache_bench ${CMAKE_CURRENT_SOURCE_DIR}/StemCacheBench.cpp orv_engine orv_platform_media)
