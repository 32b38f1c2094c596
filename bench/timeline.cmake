# The timeline canvas: a full redraw at three zooms and one move-drag step on a large project.
orv_add_bench(timeline_bench ${CMAKE_CURRENT_SOURCE_DIR}/TimelineBench.cpp orv_views_timeline)
