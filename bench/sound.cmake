# Sound: a 10-minute 8-track mix with effects on 1 and 8 threads, and a
# 10-minute AAC decode into the audio cache next to the ffmpeg command.
orv_add_bench(sound_bench ${CMAKE_CURRENT_SOURCE_DIR}/SoundBench.cpp orv_engine orv_platform_media TBB::tbb)
