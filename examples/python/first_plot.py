"""The first plot: a red sine curve over a black axis on a white true-colour
raster, written to first_plot.png; the same calls as the C example, then the
picture as a numpy array."""
# [first-plot]
import math

import tordll

with tordll.Raster(-2970, 2100, white=True) as raster:   # true colour, 853 x 603
    width, height = raster.width, raster.height
    tordll.qqvclr(16777216)                             # 2**24: red, green, blue follow
    tordll.qqvdrw(40, height // 2, 3)                   # 3: move to
    tordll.qqvdrw(width - 40, height // 2, 2)           # 2: draw to
    tordll.qqvclr(16777216 + 255)                       # red
    for i in range(201):
        x = 40 + i * (width - 80) // 200
        y = height // 2 - int(250.0 * math.sin(i * 0.0314159))
        tordll.qqvdrw(x, y, 3 if i == 0 else 2)
    with open("first_plot.png", "wb") as f:
        f.write(raster.png())
    pixels = raster.array()                             # (height, width, 4) uint8
    print("first_plot.png:", pixels.shape, pixels.dtype)
# [first-plot]
