! The first plot: a red sine curve over a black axis on a white true-colour
! raster, written to first_plot.png; the same calls as the C example.
program first_plot
  use tordll
  implicit none
  integer(c_int) :: width, height, status, ierr, i, x, y
  integer(c_int) :: table(1), png_width, png_height
  ! [first-plot]
  width = 0
  height = 0
  status = 1                                           ! status in: 1 = white background
  ierr = qqvini(-2970, 2100, width, height, 0, status) ! true colour, 853 x 603
  if (status /= 0) stop 1

  ierr = qqvclr(16777216)                              ! 2**24: red, green, blue follow
  ierr = qqvdrw(40, height / 2, 3)                     ! 3: move to
  ierr = qqvdrw(width - 40, height / 2, 2)             ! 2: draw to
  ierr = qqvclr(16777216 + 255)                        ! red
  do i = 0, 200
    x = 40 + i * (width - 80) / 200
    y = height / 2 - int(250.0d0 * sin(i * 0.0314159d0))
    ierr = qqvdrw(x, y, merge(3, 2, i == 0))
  end do

  table = 0
  png_width = width
  png_height = -height
  ! Device -101: the raster, as a true-colour PNG; 1: little-endian host.
  ierr = qqppng('first_plot.png' // c_null_char, -101, 1, png_width, png_height, table(1), 0, status)
  ierr = qqvfin()
  ! [first-plot]
  print '(a, i0, a, i0, a, i0)', 'first_plot.png: ', width, ' x ', height, ', status ', status
  if (status /= 0) stop 1
end program first_plot
