// The window layer, continued: OpenGL 1.1, GLU tessellation and WGL, with the
// platform's names and values. Included by host.h; see there.
//
// The gl* and glu* calls are host functions like every other platform call
// (host::glBegin, ...): on Win32 they forward to opengl32 and glu32, on the
// soft host to an offscreen renderer that draws into the windows' pixels.
#pragma once

namespace host {

using HGLRC = HGLRC__*;

using GLenum = uint32_t;
using GLboolean = uint8_t;
using GLbitfield = uint32_t;
using GLbyte = int8_t;
using GLshort = int16_t;
using GLint = int32_t;
using GLsizei = int32_t;
using GLubyte = uint8_t;
using GLushort = uint16_t;
using GLuint = uint32_t;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;
using GLvoid = void;
using FLOAT = float;

// ---------------------------------------------------------------- WGL structures

struct PIXELFORMATDESCRIPTOR {
  // Win32 callers store sizeof(PIXELFORMATDESCRIPTOR), which is 40, here and 1 in nVersion before
  // passing the structure on.
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift, cAlphaBits, cAlphaShift;
  BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
};
// The sum is 8 bytes up to dwFlags, 20 single-byte fields and three 4-byte masks. The masks start
// at offset 28, a multiple of 4, so no padding appears. Adding or widening a field breaks the
// layout that the platform expects.
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

struct POINTFLOAT {
  FLOAT x, y;
};

// Sizes are fractions of the font's em square, not pixels, so a cell increment of 0.5 moves the
// next glyph half an em along. The scale in the modelview matrix sets the drawn size.
struct GLYPHMETRICSFLOAT {
  FLOAT gmfBlackBoxX, gmfBlackBoxY;
  POINTFLOAT gmfptGlyphOrigin;
  FLOAT gmfCellIncX, gmfCellIncY;
};

// The PFD flags up to PFD_STEREO_DONTCARE are single bits, ORed together into dwFlags. Double
// buffering, window drawing and OpenGL support give 0x01 | 0x04 | 0x20 = 0x25.
inline constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr DWORD PFD_STEREO = 0x00000002;
inline constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
inline constexpr DWORD PFD_DRAW_TO_BITMAP = 0x00000008;
inline constexpr DWORD PFD_SUPPORT_GDI = 0x00000010;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr DWORD PFD_GENERIC_FORMAT = 0x00000040;
inline constexpr DWORD PFD_NEED_PALETTE = 0x00000080;
inline constexpr DWORD PFD_SWAP_COPY = 0x00000400;
inline constexpr DWORD PFD_GENERIC_ACCELERATED = 0x00001000;
// The DONTCARE bits are requests to ChoosePixelFormat that loosen its matching; they do not
// describe a property of a finished format.
inline constexpr DWORD PFD_DEPTH_DONTCARE = 0x20000000;
inline constexpr DWORD PFD_DOUBLEBUFFER_DONTCARE = 0x40000000;
inline constexpr DWORD PFD_STEREO_DONTCARE = 0x80000000;
inline constexpr BYTE PFD_TYPE_RGBA = 0;
inline constexpr BYTE PFD_TYPE_COLORINDEX = 1;
inline constexpr BYTE PFD_MAIN_PLANE = 0;

// These two go in the format argument of wglUseFontOutlinesA and decide whether glyph lists hold
// line segments or filled polygons.
inline constexpr DWORD WGL_FONT_LINES = 0;
inline constexpr DWORD WGL_FONT_POLYGONS = 1;

// Errors the WGL calls leave for GetLastError.
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

// ---------------------------------------------------------------- OpenGL constants

inline constexpr GLboolean GL_FALSE = 0;
inline constexpr GLboolean GL_TRUE = 1;

// Primitives.
inline constexpr GLenum GL_POINTS = 0x0000;
// Vertices are taken in separate pairs, so five vertices give two segments and the fifth is
// dropped. With the same five, GL_LINE_STRIP gives four segments and GL_LINE_LOOP five, the last
// one closing the figure.
inline constexpr GLenum GL_LINES = 0x0001;
inline constexpr GLenum GL_LINE_LOOP = 0x0002;
inline constexpr GLenum GL_LINE_STRIP = 0x0003;
inline constexpr GLenum GL_TRIANGLES = 0x0004;
inline constexpr GLenum GL_TRIANGLE_STRIP = 0x0005;
inline constexpr GLenum GL_TRIANGLE_FAN = 0x0006;
inline constexpr GLenum GL_QUADS = 0x0007;
inline constexpr GLenum GL_QUAD_STRIP = 0x0008;
// The outline must be convex to fill predictably. Concave shapes or shapes with holes go through
// the GLU tessellator, which breaks them into triangles.
inline constexpr GLenum GL_POLYGON = 0x0009;

// Buffers and attribute bits.
inline constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
inline constexpr GLbitfield GL_STENCIL_BUFFER_BIT = 0x00000400;
// The three buffer bits serve both glClear and glPushAttrib. The other attribute bits below are
// for glPushAttrib, and glClear rejects them with GL_INVALID_VALUE.
inline constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;
inline constexpr GLbitfield GL_CURRENT_BIT = 0x00000001;
inline constexpr GLbitfield GL_ENABLE_BIT = 0x00002000;
inline constexpr GLbitfield GL_LIST_BIT = 0x00020000;
inline constexpr GLbitfield GL_ALL_ATTRIB_BITS = 0x000FFFFF;
inline constexpr GLenum GL_NONE = 0;
inline constexpr GLenum GL_FRONT_LEFT = 0x0400;
inline constexpr GLenum GL_FRONT_RIGHT = 0x0401;
inline constexpr GLenum GL_BACK_LEFT = 0x0402;
inline constexpr GLenum GL_BACK_RIGHT = 0x0403;
inline constexpr GLenum GL_FRONT = 0x0404;
inline constexpr GLenum GL_BACK = 0x0405;
inline constexpr GLenum GL_LEFT = 0x0406;
inline constexpr GLenum GL_RIGHT = 0x0407;
inline constexpr GLenum GL_FRONT_AND_BACK = 0x0408;

// Capabilities and tests.
inline constexpr GLenum GL_DEPTH_TEST = 0x0B71;
inline constexpr GLenum GL_BLEND = 0x0BE2;
inline constexpr GLenum GL_SCISSOR_TEST = 0x0C11;
inline constexpr GLenum GL_LINE_SMOOTH = 0x0B20;
inline constexpr GLenum GL_POINT_SMOOTH = 0x0B10;
inline constexpr GLenum GL_CULL_FACE = 0x0B44;
inline constexpr GLenum GL_DITHER = 0x0BD0;
// The low three bits of the comparisons stand for less (1), equal (2) and greater (4). GL_LEQUAL
// is therefore 0x0200 + 1 + 2 = 0x0203, and GL_ALWAYS has all three set. The incoming depth is the
// left operand and the stored depth the right.
inline constexpr GLenum GL_NEVER = 0x0200;
inline constexpr GLenum GL_LESS = 0x0201;
inline constexpr GLenum GL_EQUAL = 0x0202;
inline constexpr GLenum GL_LEQUAL = 0x0203;
inline constexpr GLenum GL_GREATER = 0x0204;
inline constexpr GLenum GL_NOTEQUAL = 0x0205;
inline constexpr GLenum GL_GEQUAL = 0x0206;
inline constexpr GLenum GL_ALWAYS = 0x0207;
// Small values are shared: 0 is also GL_NONE, GL_POINTS and GL_NO_ERROR, and 1 is also GL_LINES.
// The parameter that receives the value decides its meaning.
inline constexpr GLenum GL_ZERO = 0;
inline constexpr GLenum GL_ONE = 1;
inline constexpr GLenum GL_SRC_COLOR = 0x0300;
inline constexpr GLenum GL_ONE_MINUS_SRC_COLOR = 0x0301;
inline constexpr GLenum GL_SRC_ALPHA = 0x0302;
inline constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr GLenum GL_DST_ALPHA = 0x0304;
inline constexpr GLenum GL_ONE_MINUS_DST_ALPHA = 0x0305;

// Pixel transfer.
inline constexpr GLenum GL_COLOR = 0x1800;
// GL_COLOR, GL_DEPTH and GL_STENCIL name what glCopyPixels copies. glReadPixels and glDrawPixels
// take a format such as GL_DEPTH_COMPONENT instead, and the two sets are not interchangeable.
inline constexpr GLenum GL_DEPTH = 0x1801;
inline constexpr GLenum GL_STENCIL = 0x1802;
inline constexpr GLenum GL_DEPTH_COMPONENT = 0x1902;
inline constexpr GLenum GL_RED = 0x1903;
inline constexpr GLenum GL_RGB = 0x1907;
inline constexpr GLenum GL_RGBA = 0x1908;
inline constexpr GLenum GL_BYTE = 0x1400;
inline constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
inline constexpr GLenum GL_SHORT = 0x1402;
inline constexpr GLenum GL_UNSIGNED_SHORT = 0x1403;
inline constexpr GLenum GL_INT = 0x1404;
inline constexpr GLenum GL_UNSIGNED_INT = 0x1405;
inline constexpr GLenum GL_FLOAT = 0x1406;
inline constexpr GLenum GL_PACK_ALIGNMENT = 0x0D05;
// Pack applies to glReadPixels and unpack to glDrawPixels; both start at 4. A row of five GL_RGB
// byte pixels is 15 bytes but then occupies 16, so tightly packed rows need an alignment of 1.
inline constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;

// Matrices, lists, shading.
inline constexpr GLenum GL_MODELVIEW = 0x1700;
inline constexpr GLenum GL_PROJECTION = 0x1701;
inline constexpr GLenum GL_COMPILE = 0x1300;
inline constexpr GLenum GL_COMPILE_AND_EXECUTE = 0x1301;
inline constexpr GLenum GL_FLAT = 0x1D00;
inline constexpr GLenum GL_SMOOTH = 0x1D01;

// Queries and errors.
inline constexpr GLenum GL_CURRENT_COLOR = 0x0B00;
inline constexpr GLenum GL_CURRENT_RASTER_POSITION = 0x0B07;
// A raster position that is clipped becomes invalid, and glDrawPixels then draws nothing without
// raising an error.
inline constexpr GLenum GL_CURRENT_RASTER_POSITION_VALID = 0x0B08;
inline constexpr GLenum GL_LIST_BASE = 0x0B32;
inline constexpr GLenum GL_DEPTH_FUNC = 0x0B74;
inline constexpr GLenum GL_MATRIX_MODE = 0x0BA0;
inline constexpr GLenum GL_VIEWPORT = 0x0BA2;
// Matrix queries write 16 values in column order, so the translation sits at indices 12 to 14.
// GL_VIEWPORT and GL_SCISSOR_BOX write four values; the caller's array must have room.
inline constexpr GLenum GL_MODELVIEW_MATRIX = 0x0BA6;
inline constexpr GLenum GL_PROJECTION_MATRIX = 0x0BA7;
inline constexpr GLenum GL_BLEND_DST = 0x0BE0;
inline constexpr GLenum GL_BLEND_SRC = 0x0BE1;
inline constexpr GLenum GL_DRAW_BUFFER = 0x0C01;
inline constexpr GLenum GL_READ_BUFFER = 0x0C02;
inline constexpr GLenum GL_SCISSOR_BOX = 0x0C10;
inline constexpr GLenum GL_COLOR_CLEAR_VALUE = 0x0C22;
inline constexpr GLenum GL_DOUBLEBUFFER = 0x0C32;
inline constexpr GLenum GL_DEPTH_BITS = 0x0D56;
inline constexpr GLenum GL_VENDOR = 0x1F00;
inline constexpr GLenum GL_RENDERER = 0x1F01;
inline constexpr GLenum GL_VERSION = 0x1F02;
inline constexpr GLenum GL_EXTENSIONS = 0x1F03;
inline constexpr GLenum GL_NO_ERROR = 0;
inline constexpr GLenum GL_INVALID_ENUM = 0x0500;
inline constexpr GLenum GL_INVALID_VALUE = 0x0501;
inline constexpr GLenum GL_INVALID_OPERATION = 0x0502;
inline constexpr GLenum GL_STACK_OVERFLOW = 0x0503;
inline constexpr GLenum GL_STACK_UNDERFLOW = 0x0504;
inline constexpr GLenum GL_OUT_OF_MEMORY = 0x0505;

// ---------------------------------------------------------------- GLU tessellator

struct GLUtesselator;
using GLUtessCallback = void(HOST_CALLBACK*)();

inline constexpr GLenum GLU_TESS_BEGIN = 100100;
inline constexpr GLenum GLU_TESS_VERTEX = 100101;
inline constexpr GLenum GLU_TESS_END = 100102;
inline constexpr GLenum GLU_TESS_ERROR = 100103;
inline constexpr GLenum GLU_TESS_EDGE_FLAG = 100104;
// This callback supplies a vertex where contours cross or points merge. Without it, such input
// ends in an error callback rather than a filled shape.
inline constexpr GLenum GLU_TESS_COMBINE = 100105;
// The _DATA variants receive, as an extra last argument, the data pointer given to
// gluTessBeginPolygon, and take precedence over the plain callback of the same kind.
inline constexpr GLenum GLU_TESS_BEGIN_DATA = 100106;
inline constexpr GLenum GLU_TESS_VERTEX_DATA = 100107;
inline constexpr GLenum GLU_TESS_END_DATA = 100108;
inline constexpr GLenum GLU_TESS_ERROR_DATA = 100109;
inline constexpr GLenum GLU_TESS_EDGE_FLAG_DATA = 100110;
inline constexpr GLenum GLU_TESS_COMBINE_DATA = 100111;
// For two nested contours drawn in the same direction, the inner region has winding number 2: the
// odd rule leaves it as a hole, the nonzero rule fills it.
inline constexpr GLenum GLU_TESS_WINDING_ODD = 100130;
inline constexpr GLenum GLU_TESS_WINDING_NONZERO = 100131;
inline constexpr GLenum GLU_TESS_WINDING_POSITIVE = 100132;
inline constexpr GLenum GLU_TESS_WINDING_NEGATIVE = 100133;
inline constexpr GLenum GLU_TESS_WINDING_ABS_GEQ_TWO = 100134;
inline constexpr GLenum GLU_TESS_WINDING_RULE = 100140;
inline constexpr GLenum GLU_TESS_BOUNDARY_ONLY = 100141;
inline constexpr GLenum GLU_TESS_TOLERANCE = 100142;

// ---------------------------------------------------------------- WGL and pixel formats

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
// A window's pixel format can be set once, and it must be set before wglCreateContext is called on
// its device context.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC dc);
int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd);
BOOL SwapBuffers(HDC dc);
HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC rc);
// A context is current for one thread at a time, and gl* calls act on the calling thread's
// context. Passing a null rc releases it.
BOOL wglMakeCurrent(HDC dc, HGLRC rc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// Needs a current context, because the glyphs are compiled into display lists list_base to
// list_base + count - 1. A non-null metrics array must hold count entries.
BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD list_base, FLOAT deviation, FLOAT extrusion,
                         int format, GLYPHMETRICSFLOAT* metrics);

// ---------------------------------------------------------------- OpenGL 1.1

void glBegin(GLenum mode);
void glEnd();
void glVertex2i(GLint x, GLint y);
void glVertex2f(GLfloat x, GLfloat y);
void glVertex2d(GLdouble x, GLdouble y);
void glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void glVertex3d(GLdouble x, GLdouble y, GLdouble z);
void glColor3f(GLfloat r, GLfloat g, GLfloat b);
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void glColor3ub(GLubyte r, GLubyte g, GLubyte b);
void glNormal3f(GLfloat x, GLfloat y, GLfloat z);
void glClear(GLbitfield mask);
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void glClearDepth(GLclampd depth);
void glEnable(GLenum cap);
void glDisable(GLenum cap);
GLboolean glIsEnabled(GLenum cap);
void glDepthFunc(GLenum func);
// A GL_FALSE mask also stops glClear from resetting depth, so writing must be on again before the
// depth buffer is cleared.
void glDepthMask(GLboolean flag);
void glBlendFunc(GLenum source, GLenum destination);
void glShadeModel(GLenum mode);
void glLineWidth(GLfloat width);
void glPointSize(GLfloat size);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void glMatrixMode(GLenum mode);
void glLoadIdentity();
// Multiplies the current matrix instead of replacing it, so repeated calls accumulate unless
// glLoadIdentity comes first. Equal left and right, or any other equal pair, raises
// GL_INVALID_VALUE.
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_plane, GLdouble far_plane);
void glPushMatrix();
void glPopMatrix();
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void glTranslated(GLdouble x, GLdouble y, GLdouble z);
void glScalef(GLfloat x, GLfloat y, GLfloat z);
void glScaled(GLdouble x, GLdouble y, GLdouble z);
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glPushAttrib(GLbitfield mask);
void glPopAttrib();
// Returns the first of range consecutive names, or 0 when none could be reserved.
GLuint glGenLists(GLsizei range);
void glDeleteLists(GLuint list, GLsizei range);
GLboolean glIsList(GLuint list);
void glNewList(GLuint list, GLenum mode);
void glEndList();
void glCallList(GLuint list);
// Each element is added to the glListBase value: with base 1000, the byte 'A' (65) calls list
// 1065. This is how a string is drawn with font lists.
void glCallLists(GLsizei n, GLenum type, const GLvoid* lists);
void glListBase(GLuint base);
void glRasterPos2i(GLint x, GLint y);
void glRasterPos2f(GLfloat x, GLfloat y);
void glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels);
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels);
void glCopyPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type);
void glPixelStorei(GLenum name, GLint value);
void glDrawBuffer(GLenum mode);
void glReadBuffer(GLenum mode);
void glFlush();
void glFinish();
// Reading an error also clears it, so a check placed after several calls cannot tell which of them
// failed.
GLenum glGetError();
void glGetIntegerv(GLenum name, GLint* values);
void glGetFloatv(GLenum name, GLfloat* values);
void glGetBooleanv(GLenum name, GLboolean* values);
const GLubyte* glGetString(GLenum name);

// ---------------------------------------------------------------- GLU

GLUtesselator* gluNewTess();
void gluDeleteTess(GLUtesselator* tess);
// Callbacks have different parameter lists, so they are cast to GLUtessCallback here and must
// really have the signature that which calls for. Null removes a callback.
void gluTessCallback(GLUtesselator* tess, GLenum which, GLUtessCallback callback);
void gluTessProperty(GLUtesselator* tess, GLenum which, GLdouble value);
void gluTessNormal(GLUtesselator* tess, GLdouble x, GLdouble y, GLdouble z);
void gluTessBeginPolygon(GLUtesselator* tess, GLvoid* data);
void gluTessBeginContour(GLUtesselator* tess);
// location points to three doubles. They and data must stay alive and unchanged until
// gluTessEndPolygon, so a loop must not reuse one temporary array for all vertices.
void gluTessVertex(GLUtesselator* tess, GLdouble* location, GLvoid* data);
void gluTessEndContour(GLUtesselator* tess);
// Triangulation happens here, so the vertex callbacks may run during this call, after every
// contour has been closed with gluTessEndContour.
void gluTessEndPolygon(GLUtesselator* tess);

}  // namespace host
