# Delivery: export of the measurement's 600-frame 4K timeline against an ffmpeg
# filter graph with the same x264 settings, proxies against an ffmpeg
# transcode, and the peak memory of a 10-minute export and a 4K reversal.
orv_add_bench(delivery_bench ${CMAKE_CURRENT_SOURCE_DIR}/DeliveryBench.cpp
  orv_tools_modes orv_tools_media orv_engine_delivery orv_engine orv_platform_media Qt6::Gui)
