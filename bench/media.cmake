# Frame-exact seeks and sequential decoding through VideoReader, side by side
# with libavcodec driven directly in the same process, on synthetic camera-like
# media (made by tools/media, kept between runs).
orv_add_bench(media_decode_bench ${CMAKE_CURRENT_SOURCE_DIR}/MediaDecodeBench.cpp
  orv_tools_media orv_engine_delivery orv_engine orv_platform_media Qt6::Gui)
