# The sample project's export against an ffmpeg render of the same timeline
# from the same media with the same encoder settings (goal: ours / ffmpeg <= 0.7).
orv_add_bench(sample_export_bench ${CMAKE_CURRENT_SOURCE_DIR}/SampleExportBench.cpp
  orv_tools_modes orv_tools_media orv_engine_delivery orv_engine orv_platform_media Qt6::Gui)
