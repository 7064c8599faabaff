/* tordll.h: the public interface of tordll, the device layer of the TORVEK
 * plotting library. Generated from the export table (src/exports/table);
 * do not edit by hand, run the build target update-header instead. */
#ifndef TORDLL_H
#define TORDLL_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#  define TORCALL __stdcall
#else
#  define TORCALL
#endif

#ifdef __cplusplus
#  define TOR_EXTERN_C extern "C"
#else
#  define TOR_EXTERN_C extern
#endif

#if defined(TOR_BUILDING_LIBRARY)
#  if defined(_WIN32)
#    define TORAPI TOR_EXTERN_C
#  else
#    define TORAPI TOR_EXTERN_C __attribute__((visibility("default")))
#  endif
#else
#  if defined(_WIN32)
#    define TORAPI TOR_EXTERN_C __declspec(dllimport)
#  else
#    define TORAPI TOR_EXTERN_C
#  endif
#endif

/* An argument that carries an address: 32 bits on 32-bit Windows,
 * pointer-sized on 64-bit systems. */
typedef intptr_t tor_addr;


/* Library frame and system services: numbered file units */
TORAPI int TORCALL c_openfl(const char *name, int *unit, int *mode, int *status);
TORAPI int TORCALL c_closfl(int *unit, int *status);
TORAPI int TORCALL c_readfl(int *unit, void *buffer, int *count, int *result);
TORAPI int TORCALL c_writfl(int *unit, const void *buffer, int *count, int *result);
TORAPI int TORCALL c_skipfl(int *unit, int *offset, int *result);
TORAPI int TORCALL c_posifl(int *unit, int *offset, int *result);
TORAPI int TORCALL c_tellfl(int *unit, int *result);

/* Installation directory, files, commands, clock and message box */
TORAPI int TORCALL qqgenv(const char *name, char *value);
TORAPI int TORCALL qqrmfl(const char *name);
TORAPI int TORCALL qqsyst(const char *command);
TORAPI int TORCALL qqtime(int *day, int *month, int *year, int *hour, int *minute, int *second);
TORAPI int TORCALL qqwmsg(const char *text, const char *title);

/* Raster device: buffer, colour table and colour selection */
TORAPI int TORCALL qqvini(int page_x, int page_y, int *width, int *height, int explicit_size, int *status);
TORAPI int TORCALL qqvfin(void);
TORAPI int TORCALL qqvers(void);
TORAPI int TORCALL qqvclr(int colour);
TORAPI int TORCALL qqvvlt(int kind, int *table);
TORAPI int TORCALL qqvwin(int *x, int *y, int *w, int *h, int *status);
TORAPI int TORCALL qqvcrp(int *left, int *top, int *right, int *bottom);
TORAPI int TORCALL qqvptr(tor_addr *address);

/* Raster device: lines */
TORAPI int TORCALL qqvdrw(int x, int y, int mode);
TORAPI int TORCALL qqvlin(int x1, int y1, int x2, int y2);

/* Raster device: fills, polygons, symbols and triangles */
TORAPI int TORCALL qqvfll(int x1, int y1, int x2, int y2, int colour);
TORAPI int TORCALL qqvpix(int x, int y, int colour);
TORAPI int TORCALL qqvpol(float *xs, float *ys, int *n, int *status);
TORAPI int TORCALL qqvsym(int symbol, int x, int y, int size);
TORAPI int TORCALL qqvftr(int *xs, int *ys, int colour);

/* Raster device: pixel transfer and snapshot file */
TORAPI int TORCALL qqvwpx(int x, int y, int colour);
TORAPI int TORCALL qqvrpx(int x, int y, int *result);
TORAPI int TORCALL qqvrow(unsigned char *buffer, int x, int y, int count);
TORAPI int TORCALL qqvrdr(unsigned char *buffer, int x, int y, int count, int rows);
TORAPI int TORCALL qqvfil(const char *filename, int mode, int *status);

/* Depth buffer, depth-tested lines and blended groups */
TORAPI int TORCALL qqzbuf(int mode, int *status);
TORAPI int TORCALL qqzlin(int *xs, int *ys, int colour, float *zs, int device);
TORAPI int TORCALL qqzlin2(float *xs, float *ys, int colour, float *zs, int device);
TORAPI int TORCALL qqgllin(float *x1, float *y1, float *x2, float *y2);
TORAPI int TORCALL qqwabl(int mode, int *status);

/* Shaded and index-interpolated triangles */
TORAPI int TORCALL qqztri3(float *xs, float *ys, float *zs, float *reds, float *greens, float *blues, int device);
TORAPI int TORCALL qqztri2(float *xs, float *ys, int *colours, float *zs, int device);
TORAPI int TORCALL qqztri(int *xs, int *ys, int *colours, float *zs, int device);
TORAPI int TORCALL qqdtri(int *xs, int *ys, int *colours, int device);

/* Depth-sorted polygon store */
TORAPI int TORCALL qqsini(int mode, int capacity, int *io);
TORAPI int TORCALL qqsput2(float *xs, float *ys, int n, float *key, float colour, int extra, int *status);
TORAPI int TORCALL qqsput(float *xs, float *ys, float *key, float colour, int *io);
TORAPI int TORCALL qqsget2(float *xs, float *ys, int k, float *colour, int *extra, int *n);
TORAPI int TORCALL qqsget(float *xs, float *ys, int k, float *colour, int *n);

/* Delaunay triangulation */
TORAPI int TORCALL qqdlau(float *x, float *y, int n, int *tri1, int *tri2, int *tri3, int m, int *ntri, int *status);

/* Streamline seed grid */
TORAPI int TORCALL qqseed1(float *xmin, float *xmax, float *ymin, float *ymax, float *zmin, float *zmax, float *d, int *dimension, int *mode, int *status);
TORAPI int TORCALL qqseed2(float *xs, float *ys, float *zs, int *n1, int *n2, int *status);
TORAPI int TORCALL qqseed3(float *x, float *y, float *z, float *factor, int *status);
TORAPI int TORCALL qqseed4(float *xs, float *ys, float *zs, int *n1, int *n2, int *first, int *status);

/* Raster image files: output rectangle and writers (PNG also into memory) */
TORAPI int TORCALL qqpclp(const int *x, const int *y, const int *width, const int *height, const int *enabled);
TORAPI int TORCALL qqppng(void *target, const int *device, const int *byte_order, const int *width, const int *height, const int *table, const int *count, int *status);
TORAPI int TORCALL qqpgif(const char *name, const int *device, const int *byte_order, const int *width, const int *height, const int *table, const int *count, const int *background, const int *version, int *status);
TORAPI int TORCALL qqptif(const char *name, const int *device, const int *byte_order, const int *width, const int *height, const int *table, const int *count, int *resolution);
TORAPI int TORCALL qqpbmp(const char *name, const int *device, const int *byte_order, const int *width, const int *height, const int *table, const int *count, int *status);
TORAPI int TORCALL qqpppm(const char *name, const int *device, const int *width, const int *height, const int *unused, int *status);
TORAPI int TORCALL qqpps(const char *name, const int *device, const int *width, const int *height, const int *size_flag, const int *page_width, const int *page_height, const int *offset_flag, const int *offset_x, const int *offset_y, int *status);

/* Raster image files: the picture as a one-page PDF document */
TORAPI int TORCALL qqppdf(const char *name, const int *device, const int *width, const int *height, const int *size_flag, const int *page_width, const int *page_height, const int *offset_flag, const int *offset_x, const int *offset_y, const int *option, int *status);

/* Image readers: BMP, PNG, GIF and TIFF into the current device or the loaded image */
TORAPI int TORCALL qqpibmp(const char *name, int *device, int unused, int *device_width, int *device_height, int *x, int *y, int *status);
TORAPI int TORCALL qqpipng(const char *name, int *device, int unused, int *device_width, int *device_height, int *x, int *y, int *status);
TORAPI int TORCALL qqpigif(const char *name, int *device, int unused, int *device_width, int *device_height, int *x, int *y, int *status);
TORAPI int TORCALL qqpitif(const char *name, int *device, int unused, int *device_width, int *device_height, int *x, int *y, int *status);

/* The loaded image: row fetch, scaled drawing, cropping */
TORAPI int TORCALL qqpgrow(unsigned char *buffer, int *x, int *y, int *count);
TORAPI int TORCALL qqpiscl(int *device, int unused, int *width, int *height, int *x, int *y, int *status);
TORAPI int TORCALL qqpiwin(int *x, int *y, int *width, int *height, int *status);

/* TIFF with five 16-bit samples per pixel into a caller's array */
TORAPI int TORCALL qqpltif(const char *name, unsigned short *array, int *capacity, int *mode, int *status);

/* Vector PDF driver: documents, bookmarks and raw output */
TORAPI int TORCALL qqpdf1(const char *name, int width, int height, int option, int *status);
TORAPI int TORCALL qqpdf6(void *buffer, int *size, int *status);
TORAPI int TORCALL qqpdf7(const void *bytes, int count);
TORAPI int TORCALL qqpdf9(const char *title, int *level, int *status);
TORAPI int TORCALL qqpfree(void);

/* Vector PDF driver: page content */
TORAPI int TORCALL qqpdf2(float *x, float *y, int mode);
TORAPI int TORCALL qqpdf3(int red, int green, int blue, int mode);
TORAPI int TORCALL qqpdf4(float *x, float *y, float *width, float *height);
TORAPI int TORCALL qqpdf5(int code, float *matrix, int angle, int font, int size);
TORAPI int TORCALL qqpdf8(const void *content, int *length, float *x, float *y, float *width, float *height, float *place_x, float *place_y, float *target_width, float *target_height, int *compress, int *rotate, int *status);

/* Fonts: BDF bitmap fonts below the installation directory */
TORAPI int TORCALL qqbdf1(int *family, int *size, int *widths, int *status);
TORAPI int TORCALL qqbdf1n(const char *directory, int *directory_flag, int *family, int *size, int *widths, int *status);
TORAPI int TORCALL qqbdf2(int *code, int *x, int *y, int *angle, int *device, int unused);

/* Fonts: TrueType outlines */
TORAPI int TORCALL qqttf1(const char *name, int swap, int *status);
TORAPI int TORCALL qqttf2(int code, float *xs, float *ys, int capacity, int *point_count, int *contour_points, int contour_capacity, int *contour_count, int size, int *status);
TORAPI int TORCALL qqttf3(void);

/* FITS reader: primary header, keywords, data array, header-data units */
TORAPI int TORCALL qqfits1(const char *name, int *status);
TORAPI int TORCALL qqfits2(int *status);
TORAPI int TORCALL qqfits3(const char *keyword, int *ivalue, float *fvalue, int *mode, int *status);
TORAPI int TORCALL qqfits4(void *buffer, int *size, int *status);
TORAPI int TORCALL qqfits5(const char *keyword, char *text, int *size, int *status);
TORAPI int TORCALL qqfits6(int *unit, int *status);

/* PLY writer: coloured polygons collected in memory, written as ASCII PLY */
TORAPI int TORCALL qqply1(const float *x, const float *y, const float *z, const float *red, const float *green, const float *blue, int *n, int *status);
TORAPI int TORCALL qqply2(const char *name, const char *object, int *mode, int *status);

/* Window device: lifecycle */
TORAPI int TORCALL qqwini(int code, int *page_width, int *page_height, int *size_mode, int *x, int *y, int *width, int *height, int *depth, char *resolution, int *client_width, int *buffer_and_client_height, int *options);
TORAPI int TORCALL qqwopn(int code, int *page_width, int *page_height, int *size_mode, int *x, int *y, int *width, int *height, int *client_width, int *client_height);
TORAPI int TORCALL qqwsel(int n);
TORAPI int TORCALL qqwcls(int n);
TORAPI int TORCALL qqwhid(int n, int hide);
TORAPI int TORCALL qqwsta(int n, int *status);
TORAPI int TORCALL qqwtit(const char *title);
TORAPI int TORCALL qqwico(const char *filename, int *status);
TORAPI int TORCALL qqwfree(void);

/* Window device: drawing primitives */
TORAPI int TORCALL qqwclr(int colour);
TORAPI int TORCALL qqwvlt(int kind, int *table);
TORAPI int TORCALL qqwers(void);
TORAPI int TORCALL qqwfll(int x, int y, int width, int height, int colour);
TORAPI int TORCALL qqwpix(int x, int y, int colour);
TORAPI int TORCALL qqwdrw(int x, int y, int pen);
TORAPI int TORCALL qqwpol(int x, int y, int op);
TORAPI int TORCALL qqwpol2(float *xs, float *ys, int *n, int *status);
TORAPI int TORCALL qqwsym(int symbol, int x, int y, int size);
TORAPI int TORCALL qqwftr(int *xs, int *ys, int colour);

/* Window device: events, pages, pauses and callbacks */
TORAPI int TORCALL qqwfin(int code);
TORAPI int TORCALL qqwnnp(void);
TORAPI int TORCALL qqwsbf(void);
TORAPI int TORCALL qqwque(void);
TORAPI int TORCALL qqwmb2(void);
TORAPI int TORCALL qqwsetcb(tor_addr callback, int *flag);
TORAPI int TORCALL qqwprjcb(tor_addr a, tor_addr b);
TORAPI int TORCALL qqspiecb(tor_addr callback);
TORAPI int TORCALL qqwpiecb(tor_addr a1, tor_addr a2, tor_addr a3, tor_addr a4, tor_addr a5, tor_addr a6, tor_addr a7, tor_addr a8, tor_addr a9, tor_addr a10);
TORAPI int TORCALL qqswincb(tor_addr callback, int *flag);
TORAPI int TORCALL qqwwincb(void);

/* Window device: device options and window queries */
TORAPI int TORCALL qqwwid(int option, int *value, int set);
TORAPI int TORCALL qqwwsc(int *a, int *b, int *c, int *mode);

/* Window device: pixel transfer and images */
TORAPI int TORCALL qqwimg(int mode, int *status);
TORAPI int TORCALL qqwwpx(int x, int y, int colour);
TORAPI int TORCALL qqwrpx(int x, int y, int *result);
TORAPI int TORCALL qqwrow(unsigned char *buffer, int x, int y, int count);
TORAPI int TORCALL qqwrdr(unsigned char *buffer, int x, int y, int count, int rows);
TORAPI int TORCALL qqwfil(const char *filename, int mode, int *status);

/* Window device: text in system fonts */
TORAPI int TORCALL qqwfnt(const char *name, int height, int angle, int *widths, int *charset);
TORAPI int TORCALL qqwcha(int code, int x, int y, int unused);
TORAPI int TORCALL qqwcha2(int code, int x, int y, int identity, int unused);
TORAPI int TORCALL qqwcln(int code, int identity, int *width);

/* Window device: cursor and mouse input */
TORAPI int TORCALL qqwcu1(int *xs, int *ys, int *capacity, int *count, int *overflow);
TORAPI int TORCALL qqwcu2(int *xs, int *ys, int *capacity, int *count, int *overflow);
TORAPI int TORCALL qqwcu3(int *x, int *y);
TORAPI int TORCALL qqwcu4(int *x, int *y, int *mode_and_code);
TORAPI int TORCALL qqwcu5(int *x1, int *y1, int *x2, int *y2);
TORAPI int TORCALL qqwcu6(int *x1, int *y1, int *x2, int *y2);

/* Windows metafile output */
TORAPI int TORCALL qqwmf1(const char *filename, int width, int height);
TORAPI int TORCALL qqwmf1b(const char *filename, int width, int height, int placeable, int *status);
TORAPI int TORCALL qqwmf2(void);
TORAPI int TORCALL qqwmf3(int r, int g, int b);
TORAPI int TORCALL qqwmf31(int r, int g, int b, int width);
TORAPI int TORCALL qqwmf4(int x, int y, int pen);
TORAPI int TORCALL qqwmf5(int x, int y, int width, int height, int r, int g, int b);
TORAPI int TORCALL qqwmf6(int x, int y, int op);

/* Widget toolkit: registry and lifecycle */
TORAPI int TORCALL qqdini(int arrangement, int *id);
TORAPI int TORCALL qqdbas(int parent, int arrangement, int *id);
TORAPI int TORCALL qqdfin(void);
TORAPI int TORCALL qqdrea(void);
TORAPI int TORCALL qqdque(void);
TORAPI int TORCALL qqdsok(void);
TORAPI int TORCALL qqdfree(void);
TORAPI int TORCALL qqdpos(int x, int y);
TORAPI int TORCALL qqdsiz(int width, int height);
TORAPI int TORCALL qqdwth(int width);
TORAPI int TORCALL qqsspc(float *horizontal, float *vertical);
TORAPI int TORCALL qqdoff(int value, int index);
TORAPI int TORCALL qqdtit(const char *title);
TORAPI int TORCALL qqdpop(int code);
TORAPI int TORCALL qqdhlp(const char *help);
TORAPI int TORCALL qqwgerr(const char *message, const char *title);

/* Widget toolkit: callbacks */
TORAPI int TORCALL qqdacb(int id, tor_addr routine, tor_addr argument);
TORAPI int TORCALL qqdacbk(int id, tor_addr routine);
TORAPI int TORCALL qqdacb2(int id, tor_addr routine);
TORAPI int TORCALL qqdacb3(int id, tor_addr routine);

/* Widget toolkit: options, colours, fonts and attributes */
TORAPI int TORCALL qqdopt(int value, int index);
TORAPI int TORCALL qqdtyp(int value, int index);
TORAPI int TORCALL qqdjus(int value, int index);
TORAPI int TORCALL qqsbfgd(int red, int green, int blue, int index);
TORAPI int TORCALL qqdmix(int character, int index);
TORAPI int TORCALL qqdfnt(const char *name);
TORAPI int TORCALL qqsbgd(int id, int red, int green, int blue);
TORAPI int TORCALL qqsfgd(int id, int red, int green, int blue);
TORAPI int TORCALL qqdatt(int id, const void *value, int selector);
TORAPI int TORCALL qqgatt(int id, int *value, int selector);
TORAPI int TORCALL qqgxid(int id, int *handle);

/* Widget toolkit: labels, icons, images, buttons, menus and separators */
TORAPI int TORCALL qqdlab(int parent, const char *text, int *id);
TORAPI int TORCALL qqdicon(int parent, const char *tooltip, int width, int height, const char *file, int *id);
TORAPI int TORCALL qqdimg(int parent, const char *tooltip, const unsigned char *pixels, int width, int height, int *id);
TORAPI int TORCALL qqdbut(int parent, const char *text, int state, int *id);
TORAPI int TORCALL qqdpbut(int parent, const char *text, int *id);
TORAPI int TORCALL qqdpicon(int parent, const char *tooltip, int width, int height, const char *file, int *id);
TORAPI int TORCALL qqdpimg(int parent, const char *tooltip, const unsigned char *pixels, int width, int height, int *id);
TORAPI int TORCALL qqdok(int parent, int *id);
TORAPI int TORCALL qqdquit(int parent, int *id);
TORAPI int TORCALL qqdcmd(int parent, const char *label, const char *command, int *id);
TORAPI int TORCALL qqdpup(int parent, const char *label, int *id);
TORAPI int TORCALL qqdpopb(int parent, const unsigned char *pixels, int width, int height, int *id);
TORAPI int TORCALL qqdapp(int parent, const char *label, int *id);
TORAPI int TORCALL qqdappb(int parent, const unsigned char *pixels, int width, int height, int *id);
TORAPI int TORCALL qqdsep(int parent, int *id);
TORAPI int TORCALL qqgbut(int id, int *state);
TORAPI int TORCALL qqsbut(int id, int state);
TORAPI int TORCALL qqsfoc(int id);

/* Widget toolkit: scales, progress bars, lists, drop-down lists, boxes and scrolled texts */
TORAPI int TORCALL qqdscl(int parent, const char *label, const char *minimum, const char *maximum, const char *value, int decimals, int vertical, int *id);
TORAPI int TORCALL qqdpbar(int parent, const char *minimum, const char *maximum, const char *step, int *id);
TORAPI int TORCALL qqdlis(int parent, const char *entries, int selected, int *id);
TORAPI int TORCALL qqddlis(int parent, const char *entries, int selected, int *id);
TORAPI int TORCALL qqdbox(int parent, const char *entries, int selected, int *id);
TORAPI int TORCALL qqdstxt(int parent, int rows, int maximum, int *id);
TORAPI int TORCALL qqgscl(int id, int *value, int *decimals);
TORAPI int TORCALL qqsscl(int id, const char *value);
TORAPI int TORCALL qqsval(int id, const char *value);
TORAPI int TORCALL qqglis(int id, int *selected);
TORAPI int TORCALL qqslis(int id, int selected);
TORAPI int TORCALL qqgbox(int id, int *selected);
TORAPI int TORCALL qqsbox(int id, int selected);
TORAPI int TORCALL qqsstp(float *step);
TORAPI int TORCALL qqgdlis(int id, int *value);
TORAPI int TORCALL qqsdlis(int id, int value);

/* Widget toolkit: tables */
TORAPI int TORCALL qqdtbl(int parent, int rows, int columns, int *id);
TORAPI int TORCALL qqsray(float *values, int n, int selector);
TORAPI int TORCALL qqstbs(int id, const char *text, int row, int column, int option, int value);
TORAPI int TORCALL qqstbf(int id, float *value, int decimals, int row, int column, int option);
TORAPI int TORCALL qqstbi(int id, int value, int row, int column, int option);
TORAPI int TORCALL qqstbl(int id, float *values, int n, int index, int mode, int decimals);
TORAPI int TORCALL qqgtbs(int id, int row, int column, char *text);
TORAPI int TORCALL qqgtbf(int id, int row, int column, float *value);
TORAPI int TORCALL qqgtbi(int id, int row, int column, int *value);
TORAPI int TORCALL qqgtbl(int id, float *values, int n, int index, int mode);

/* Widget toolkit: draw widgets */
TORAPI int TORCALL qqddraw(int parent, int *id);
TORAPI int TORCALL qqsdrw(float *factor);
TORAPI int TORCALL qqddcxid(int window, int unused1, int unused2, int unused3, int *flag);

/* Widget toolkit: standalone dialogs */
TORAPI int TORCALL qqdmsg(const char *text);
TORAPI int TORCALL qqddms(const char *text);
TORAPI int TORCALL qqddbt(const char *text, int *answer);
TORAPI int TORCALL qqddls(const char *label, const char *entries, int *selected);
TORAPI int TORCALL qqddfl(const char *title, char *file, const char *mask);
TORAPI int TORCALL qqddtx(const char *label, char *text);
TORAPI int TORCALL qqgdwg(int *status);

/* Widget toolkit: text fields and file fields */
TORAPI int TORCALL qqdtxt(int parent, const char *text, int *id);
TORAPI int TORCALL qqdltxt(int parent, const char *label, const char *text, int percent, int *id);
TORAPI int TORCALL qqdfil(int parent, const char *label, const char *file, const char *mask, int *id);
TORAPI int TORCALL qqgtxt(int id, char *text);
TORAPI int TORCALL qqgnum(int id, int *ivalue, float *fvalue, int mode);
TORAPI int TORCALL qqgfil(int id, char *file);
TORAPI int TORCALL qqstxt(int id, const char *text);
TORAPI int TORCALL qqsfil(int id, const char *file);

#endif /* TORDLL_H */
