# Application widgets: the theme lookup every paint makes, a window of widgets
# painted at three zoom factors, a zoom change, and a video frame painted
# inside the zoom host against the same widget alone.
orv_add_bench(widgets_bench ${CMAKE_CURRENT_SOURCE_DIR}/WidgetsBench.cpp orv_widgets Qt6::Widgets)
