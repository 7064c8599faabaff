# Image writers: byte layouts on small fixtures everywhere; on Linux every
# file is also read back by independent decoders (PIL, pngcheck, ImageMagick,
# tiffinfo, tiffdump, giflib, Ghostscript).
tor_test(test_image_writers
  SOURCES writers_frame_test.cpp writers_png_test.cpp writers_gif_test.cpp writers_tiff_test.cpp
          writers_bmp_ppm_ps_test.cpp
  SUBSYSTEMS frame host raster pdf images)
