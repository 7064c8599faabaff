# Image readers: fixtures built byte by byte everywhere; on Linux also files
# made by PIL, ImageMagick and libtiff's tiffcp, decoded and compared with
# what PIL decodes.
tor_test(test_image_readers
  SOURCES readers_frame_test.cpp readers_png_test.cpp readers_gif_test.cpp readers_tiff_test.cpp
          readers_damaged_test.cpp readers_tools_test.cpp readers_roundtrip_test.cpp
  SUBSYSTEMS frame host raster pdf images)
