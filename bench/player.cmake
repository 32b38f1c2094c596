# Playback through the player: a synthetic two-layer 1080p composition against
# sequential reading of the same composition in the same process, and the
# playback measurement's heavy timeline through the real build and compositor.
orv_add_bench(player_bench ${CMAKE_CURRENT_SOURCE_DIR}/PlayerBench.cpp orv_platform_media Qt6::Core TBB::tbb)
orv_add_bench(player_timeline_bench ${CMAKE_CURRENT_SOURCE_DIR}/PlayerTimelineBench.cpp
  orv_tools_modes orv_engine orv_engine_delivery orv_platform_media Qt6::Gui)
