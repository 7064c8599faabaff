// Win32 host: OpenGL, GLU and WGL, forwarded to opengl32, glu32 and gdi32 one
// to one. The descriptors have the system's layout (checked below).
#include "host/host.h"
#include "host/win32/pass.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The system's GL headers define the GL names as macros: after the host's.
#include <GL/gl.h>
#include <GL/glu.h>

namespace host {

// Gives the host's OpenGL, GLU, WGL and pixel-format functions their Win32 bodies, each a single
// call to the system function of the same name. The leading :: matters: inside namespace host the
// bare name is the host function itself, so without it the call would recurse forever. Handles and
// descriptor pointers go out through P, returned handles and tessellators are cast with R, and
// plain numbers pass unchanged. No state is kept here; it lives in the system's GL, so its usual
// order holds: pixel format, context, make current, then drawing.
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == sizeof(::PIXELFORMATDESCRIPTOR));
// Equal size alone would miss two fields that swapped places, so one field's offset is compared
// too: cDepthBits sits at byte 23 of the system's 40.
static_assert(offsetof(PIXELFORMATDESCRIPTOR, cDepthBits) == offsetof(::PIXELFORMATDESCRIPTOR, cDepthBits));
static_assert(sizeof(GLYPHMETRICSFLOAT) == sizeof(::GLYPHMETRICSFLOAT));

using win32::Any;
using win32::P;
using win32::R;

// ---------------------------------------------------------------- WGL and pixel formats

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) { return ::ChoosePixelFormat(P(dc), P(pfd)); }
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
  return ::SetPixelFormat(P(dc), format, P(pfd));
}
int GetPixelFormat(HDC dc) { return ::GetPixelFormat(P(dc)); }
// The system writes straight into the caller's struct, since P only retypes the pointer. The
// result is the highest format index of the dc, or 0 on failure, so it can serve as the limit of a
// loop.
int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
  return ::DescribePixelFormat(P(dc), format, bytes, P(pfd));
}
BOOL SwapBuffers(HDC dc) { return ::SwapBuffers(P(dc)); }
HGLRC wglCreateContext(HDC dc) { return R<HGLRC>(::wglCreateContext(P(dc))); }
BOOL wglDeleteContext(HGLRC rc) { return ::wglDeleteContext(P(rc)); }
// The current context belongs to the calling thread, and the gl functions below act on it. A null
// rc releases the thread's context.
BOOL wglMakeCurrent(HDC dc, HGLRC rc) { return ::wglMakeCurrent(P(dc), P(rc)); }
HGLRC wglGetCurrentContext() { return R<HGLRC>(::wglGetCurrentContext()); }
HDC wglGetCurrentDC() { return R<HDC>(::wglGetCurrentDC()); }
// Makes count display lists from list_base on, one per character, so glListBase and glCallLists
// can draw text with them. The list numbers should be reserved first, for example with glGenLists,
// and metrics, if not null, needs room for count entries.
BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD list_base, FLOAT deviation, FLOAT extrusion,
                         int format, GLYPHMETRICSFLOAT* metrics) {
  return ::wglUseFontOutlinesA(P(dc), first, count, list_base, deviation, extrusion, format, P(metrics));
}

// ---------------------------------------------------------------- OpenGL 1.1

void glBegin(GLenum mode) { ::glBegin(mode); }
void glEnd() { ::glEnd(); }
void glVertex2i(GLint x, GLint y) { ::glVertex2i(x, y); }
void glVertex2f(GLfloat x, GLfloat y) { ::glVertex2f(x, y); }
void glVertex2d(GLdouble x, GLdouble y) { ::glVertex2d(x, y); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { ::glVertex3f(x, y, z); }
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) { ::glVertex3d(x, y, z); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { ::glColor3f(r, g, b); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { ::glColor4f(r, g, b, a); }
void glColor3ub(GLubyte r, GLubyte g, GLubyte b) { ::glColor3ub(r, g, b); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { ::glNormal3f(x, y, z); }
void glClear(GLbitfield mask) { ::glClear(mask); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { ::glClearColor(r, g, b, a); }
void glClearDepth(GLclampd depth) { ::glClearDepth(depth); }
void glEnable(GLenum cap) { ::glEnable(cap); }
void glDisable(GLenum cap) { ::glDisable(cap); }
GLboolean glIsEnabled(GLenum cap) { return ::glIsEnabled(cap); }
void glDepthFunc(GLenum func) { ::glDepthFunc(func); }
void glDepthMask(GLboolean flag) { ::glDepthMask(flag); }
void glBlendFunc(GLenum source, GLenum destination) { ::glBlendFunc(source, destination); }
void glShadeModel(GLenum mode) { ::glShadeModel(mode); }
void glLineWidth(GLfloat width) { ::glLineWidth(width); }
void glPointSize(GLfloat size) { ::glPointSize(size); }
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) { ::glViewport(x, y, width, height); }
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) { ::glScissor(x, y, width, height); }
void glMatrixMode(GLenum mode) { ::glMatrixMode(mode); }
void glLoadIdentity() { ::glLoadIdentity(); }
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) { ::glOrtho(l, r, b, t, n, f); }
void glPushMatrix() { ::glPushMatrix(); }
void glPopMatrix() { ::glPopMatrix(); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { ::glTranslatef(x, y, z); }
void glTranslated(GLdouble x, GLdouble y, GLdouble z) { ::glTranslated(x, y, z); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { ::glScalef(x, y, z); }
void glScaled(GLdouble x, GLdouble y, GLdouble z) { ::glScaled(x, y, z); }
void glRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) { ::glRotatef(a, x, y, z); }
void glPushAttrib(GLbitfield mask) { ::glPushAttrib(mask); }
void glPopAttrib() { ::glPopAttrib(); }
GLuint glGenLists(GLsizei range) { return ::glGenLists(range); }
void glDeleteLists(GLuint list, GLsizei range) { ::glDeleteLists(list, range); }
GLboolean glIsList(GLuint list) { return ::glIsList(list); }
void glNewList(GLuint list, GLenum mode) { ::glNewList(list, mode); }
void glEndList() { ::glEndList(); }
void glCallList(GLuint list) { ::glCallList(list); }
// Each element of lists has the glListBase value added before it is called: with base 1000, the
// byte 65 runs list 1065.
void glCallLists(GLsizei n, GLenum type, const GLvoid* lists) { ::glCallLists(n, type, lists); }
void glListBase(GLuint base) { ::glListBase(base); }
void glRasterPos2i(GLint x, GLint y) { ::glRasterPos2i(x, y); }
void glRasterPos2f(GLfloat x, GLfloat y) { ::glRasterPos2f(x, y); }
void glDrawPixels(GLsizei w, GLsizei h, GLenum format, GLenum type, const GLvoid* pixels) {
  ::glDrawPixels(w, h, format, type, pixels);
}
// Writes into the caller's buffer, with rows padded to the pack alignment set by glPixelStorei. At
// the default of 4, a row of 5 RGB byte pixels takes 16 bytes, not 15, so a buffer sized without
// the padding can be overrun.
void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels) {
  ::glReadPixels(x, y, w, h, format, type, pixels);
}
void glCopyPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum type) { ::glCopyPixels(x, y, w, h, type); }
void glPixelStorei(GLenum name, GLint value) { ::glPixelStorei(name, value); }
void glDrawBuffer(GLenum mode) { ::glDrawBuffer(mode); }
void glReadBuffer(GLenum mode) { ::glReadBuffer(mode); }
void glFlush() { ::glFlush(); }
void glFinish() { ::glFinish(); }
GLenum glGetError() { return ::glGetError(); }
// The caller's array must fit what name yields, which no argument states: 4 values for
// GL_VIEWPORT, 16 for a matrix.
void glGetIntegerv(GLenum name, GLint* values) { ::glGetIntegerv(name, values); }
void glGetFloatv(GLenum name, GLfloat* values) { ::glGetFloatv(name, values); }
void glGetBooleanv(GLenum name, GLboolean* values) { ::glGetBooleanv(name, values); }
const GLubyte* glGetString(GLenum name) { return ::glGetString(name); }

// ---------------------------------------------------------------- GLU

GLUtesselator* gluNewTess() { return R<GLUtesselator*>(::gluNewTess()); }
void gluDeleteTess(GLUtesselator* t) { ::gluDeleteTess(R<::GLUtesselator*>(t)); }
// R casts the callback to the system's no-argument type whatever its real signature, so the
// compiler checks neither its parameters nor its calling convention. The function must use
// CALLBACK and take the arguments GLU passes for which.
void gluTessCallback(GLUtesselator* t, GLenum which, GLUtessCallback callback) {
  ::gluTessCallback(R<::GLUtesselator*>(t), which, R<void(CALLBACK*)()>(callback));
}
void gluTessProperty(GLUtesselator* t, GLenum which, GLdouble value) {
  ::gluTessProperty(R<::GLUtesselator*>(t), which, value);
}
void gluTessNormal(GLUtesselator* t, GLdouble x, GLdouble y, GLdouble z) {
  ::gluTessNormal(R<::GLUtesselator*>(t), x, y, z);
}
void gluTessBeginPolygon(GLUtesselator* t, GLvoid* data) { ::gluTessBeginPolygon(R<::GLUtesselator*>(t), data); }
void gluTessBeginContour(GLUtesselator* t) { ::gluTessBeginContour(R<::GLUtesselator*>(t)); }
// GLU hands data back to the vertex callback, possibly not before gluTessEndPolygon, so what it
// points to must live until then. Calls belong between gluTessBeginContour and gluTessEndContour.
void gluTessVertex(GLUtesselator* t, GLdouble* location, GLvoid* data) {
  ::gluTessVertex(R<::GLUtesselator*>(t), location, data);
}
void gluTessEndContour(GLUtesselator* t) { ::gluTessEndContour(R<::GLUtesselator*>(t)); }
void gluTessEndPolygon(GLUtesselator* t) { ::gluTessEndPolygon(R<::GLUtesselator*>(t)); }

}  // namespace host
