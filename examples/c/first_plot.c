/* The first plot: a red sine curve over a black axis on a white true-colour
 * raster, written to first_plot.png. The Fortran and Python examples make
 * the same calls and so the same file. */
#include <math.h>
#include <stdio.h>

#include <tordll.h>

int main(void) {
  /* [first-plot] */
  int width = 0, height = 0, status = 1;             /* status in: 1 = white background */
  qqvini(-2970, 2100, &width, &height, 0, &status);  /* true colour, 853 x 603 */
  if (status != 0) return 1;

  qqvclr(16777216);                                  /* 2**24: red, green, blue follow */
  qqvdrw(40, height / 2, 3);                         /* 3: move to */
  qqvdrw(width - 40, height / 2, 2);                 /* 2: draw to */
  qqvclr(16777216 + 255);                            /* red */
  for (int i = 0; i <= 200; i++) {
    int x = 40 + i * (width - 80) / 200;
    int y = height / 2 - (int)(250.0 * sin(i * 0.0314159));
    qqvdrw(x, y, i == 0 ? 3 : 2);
  }

  int device = -101;                                 /* the raster, as a true-colour PNG */
  int little_endian = 1, png_width = width, png_height = -height, table[1] = {0}, count = 0;
  qqppng("first_plot.png", &device, &little_endian, &png_width, &png_height, table, &count,
         &status);
  qqvfin();
  /* [first-plot] */
  printf("first_plot.png: %d x %d, status %d\n", width, height, status);
  return status == 0 ? 0 : 1;
}
