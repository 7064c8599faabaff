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

