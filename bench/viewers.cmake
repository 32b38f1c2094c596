# The Program viewer playing the playback measurement's timeline in a window
# (run under xvfb-run), against the same controller played without a window.
orv_add_bench(viewers_bench ${CMAKE_CURRENT_SOURCE_DIR}/ViewersBench.cpp
  orv_tools_modes orv_views_viewers orv_editor orv_engine_delivery Qt6::Widgets)
