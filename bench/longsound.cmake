# Peak memory and time of a long sequence's stem and sound export.
orv_add_bench(long_sound_bench ${CMAKE_CURRENT_SOURCE_DIR}/LongSoundBench.cpp orv_engine_delivery orv_engine orv_model)
