# Chrome kit: one paint of a knob, a fader, a stereo meter and an eight-strip mixer group.
orv_add_bench(chromekit_bench ${CMAKE_CURRENT_SOURCE_DIR}/ChromeKitBench.cpp orv_chromekit Qt6::Widgets)
