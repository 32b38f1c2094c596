# Sequential decode + BGRA conversion and frame-exact seeks, side by side with
# the ffmpeg command's own decode speed on the same files.
orv_add_bench(media_decode_bench ${CMAKE_CURRENT_SOURCE_DIR}/MediaDecodeBench.cpp orv_platform_media)
