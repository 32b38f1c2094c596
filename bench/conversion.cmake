# Our picture conversions (4:2:0 halved into BGRA, BGRA into 4:2:0) against
# swscale with the settings they stand in for, in the same process.
orv_add_bench(picture_conversion_bench ${CMAKE_CURRENT_SOURCE_DIR}/PictureConversionBench.cpp orv_platform_media Qt6::Gui)
