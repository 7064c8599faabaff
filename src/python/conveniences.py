# Conveniences written by hand; the generator appends them to the module,
# behind the routines they use.

class TordllError(RuntimeError):
    """A routine reported a failure status."""

    def __init__(self, routine, status):
        super().__init__(f"{routine} failed with status {status}")
        self.routine = routine
        self.status = status


class Raster:
    """The raster device between qqvini and qqvfin, as a context manager.

    page_x, page_y choose the orientation (page_x < 0: true colour); width,
    height of 0 ask for the default size. Inside the block, width, height and
    true_colour describe the picture.
    """

    def __init__(self, page_x=-2970, page_y=2100, width=0, height=0, white=False):
        self._args = (page_x, page_y, width, height, white)
        self.width = self.height = 0
        self.true_colour = page_x < 0
        self._open = False

    def __enter__(self):
        page_x, page_y, width, height, white = self._args
        w, h, status = _c_int(width), _c_int(height), _c_int(1 if white else 0)
        explicit = 0 if width == 0 and height == 0 else 1
        qqvini(page_x, page_y, w, h, explicit, status)
        if status.value != 0:
            raise TordllError("qqvini", status.value)
        self.width, self.height, self._open = w.value, h.value, True
        return self

    def __exit__(self, *exc):
        if self._open:
            qqvfin()
            self._open = False
        return False

    def crop(self, x, y, width, height):
        """Crops the raster to the rectangle (qqvwin) and keeps its size
        known here, which array() and png() rely on."""
        args = [_c_int(v) for v in (x, y, width, height)]
        status = _c_int(0)
        qqvwin(*args, status)
        if status.value != 0:
            raise TordllError("qqvwin", status.value)
        self.width, self.height = args[2].value, args[3].value

    def _device_height(self):
        # Writers take the height negative for a true-colour device.
        return -self.height if self.true_colour else self.height

    def array(self):
        """The picture as a (height, width, 4) uint8 numpy array of red,
        green, blue and alpha. A true-colour raster is viewed in place (the
        view is valid until the raster is released); an indexed one is
        converted through the colour table into a new array. Crop with
        crop(), not qqvwin, so that the shape follows the raster."""
        import numpy as np
        if not self._open:
            raise TordllError("qqvini", "no raster")
        pixel = _c_int()
        qqvrpx(0, 0, pixel)  # draws the pending polyline first
        if self.true_colour:
            address = _c_addr()
            qqvptr(address)
            size = self.height * self.width * 4
            block = (_ct.c_ubyte * size).from_address(address.value)
            view = np.ctypeslib.as_array(block).reshape(self.height, self.width, 4)
            return view
        rgb = np.empty((self.height, self.width * 3), dtype=np.uint8)
        qqvrdr(rgb, 0, 0, -self.width, self.height)
        out = np.empty((self.height, self.width, 4), dtype=np.uint8)
        out[:, :, :3] = rgb.reshape(self.height, self.width, 3)
        out[:, :, 3] = 255
        return out

    def png(self, transparent=False):
        """The picture as the bytes of a true-colour PNG file (transparent:
        white pixels become transparent)."""
        device, order = _c_int(-101), _c_int(1 if _sys.byteorder == "little" else 0)
        width = _c_int(-self.width if transparent else self.width)
        height, table, count = _c_int(self._device_height()), (_c_int * 256)(), _c_int(-256)
        status = _c_int(0)  # a buffer size of 0 asks for the length
        qqppng(None, device, order, width, height, table, count, status)
        if status.value <= 0:
            raise TordllError("qqppng", status.value)
        data = (_ct.c_ubyte * status.value)()
        qqppng(data, device, order, width, height, table, count, status)
        if status.value != len(data):
            raise TordllError("qqppng", status.value)
        return bytes(data)


class PdfDocument:
    """A vector PDF document made in memory, as a context manager: the block
    draws with the qqpdf routines; on leaving it the document is closed and
    its bytes are in .data."""

    def __init__(self, width=595, height=842, compress=True):
        self._args = (width, height, (1 if compress else 0) + 2)
        self.data = None
        self._open = False

    def __enter__(self):
        width, height, option = self._args
        status = _c_int(0)
        qqpdf1(b"", width, height, option, status)
        if status.value != 0:
            qqpfree()
            raise TordllError("qqpdf1", status.value)
        self._open = True
        return self

    def __exit__(self, exc_type, *exc):
        if not self._open:
            return False
        self._open = False
        try:
            zero = _c_float(0)
            qqpdf2(zero, zero, 1)
            if exc_type is None:
                size, status = _c_int(0), _c_int(0)
                qqpdf6(None, size, status)
                length = status.value
                if length <= 0:
                    raise TordllError("qqpdf6", length)
                data = (_ct.c_ubyte * length)()
                size.value = length
                qqpdf6(data, size, status)
                if status.value != length:
                    raise TordllError("qqpdf6", status.value)
                self.data = bytes(data)
        finally:
            qqpfree()
        return False


__all__ += ["TordllError", "Raster", "PdfDocument"]
