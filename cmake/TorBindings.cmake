# The Fortran and Python modules, written from the export table at configure
# time by tor_bindings.py. Python rather than CMake for the generator: two
# outputs from one parse, type maps as plain tables, and a stop with a clear
# message on any argument type that has no binding yet.
#
# What differs between targets is passed in, nothing is guessed inside the
# generator: stdcall with decorated names (32-bit Windows only) and the
# library's file name. tor_addr is intptr_t on every target, so a new target
# with plain names and pointer-sized addresses needs no change here.

set(TOR_INSTALL_PYTHONDIR "lib/python3/dist-packages" CACHE PATH
  "Installed directory of the Python module, relative to the prefix")

function(tor_generate_bindings table_dir out_dir library_file)
  find_program(TOR_BINDINGS_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  set(script ${PROJECT_SOURCE_DIR}/cmake/tor_bindings.py)
  set(extras ${PROJECT_SOURCE_DIR}/src/python/conveniences.py)
  file(GLOB tables CONFIGURE_DEPENDS "${table_dir}/*.tbl")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tables} ${script} ${extras})

  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(stdcall 1)
  else()
    set(stdcall 0)
  endif()
  if(WIN32)
    set(library_dir ${CMAKE_INSTALL_FULL_BINDIR})
  else()
    set(library_dir ${CMAKE_INSTALL_FULL_LIBDIR})
  endif()
  # The installed module finds the installed library by this relative path,
  # so an installation moved as a whole (or made with --prefix) still works.
  file(RELATIVE_PATH library_rel ${CMAKE_INSTALL_PREFIX}/${TOR_INSTALL_PYTHONDIR} ${library_dir}/${library_file})

  execute_process(
    COMMAND ${TOR_BINDINGS_PYTHON} ${script} ${table_dir} ${out_dir}
            --stdcall ${stdcall} --library ${library_file} --library-rel ${library_rel}
            --python-extras ${extras}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Writing the Fortran and Python modules failed:\n${err}")
  endif()
endfunction()

# A Fortran compiler for the module's own build and the example, when there
# is one: gfortran on Linux, the cross toolchain's gfortran for Windows.
macro(tor_find_fortran)
  set(TOR_HAVE_FORTRAN OFF)
  if(WIN32 AND NOT CMAKE_Fortran_COMPILER)
    # Only the cross toolchain's own gfortran: never the host's.
    string(REGEX REPLACE "-gcc(-posix|-win32)?$" "-gfortran\\1" fc "${CMAKE_C_COMPILER}")
    if(EXISTS "${fc}" AND NOT fc STREQUAL CMAKE_C_COMPILER)
      set(CMAKE_Fortran_COMPILER "${fc}")
    endif()
  endif()
  if(NOT WIN32 OR CMAKE_Fortran_COMPILER)
    include(CheckLanguage)
    check_language(Fortran)
  endif()
  if(CMAKE_Fortran_COMPILER)
    enable_language(Fortran)
    set(TOR_HAVE_FORTRAN ON)
  else()
    message(STATUS "No Fortran compiler: the Fortran module is written but not built")
  endif()
endmacro()

# The Fortran module is installed as source beside the header (a compiled
# .mod belongs to one compiler version); the CMake package's tordll::fortran
# compiles it into the program that links it. The Python module goes where
# Debian's Python finds it.
function(tor_install_bindings out_dir)
  install(FILES ${out_dir}/tordll.f90 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
  add_library(tordll_fortran INTERFACE)
  set_target_properties(tordll_fortran PROPERTIES EXPORT_NAME fortran)
  target_sources(tordll_fortran INTERFACE
    $<BUILD_INTERFACE:${out_dir}/tordll.f90>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tordll.f90>)
  target_link_libraries(tordll_fortran INTERFACE tordll)
  install(TARGETS tordll_fortran EXPORT tordllTargets COMPONENT dev)
  if(NOT WIN32)
    install(FILES ${out_dir}/python/tordll.py DESTINATION ${TOR_INSTALL_PYTHONDIR} COMPONENT dev)
  endif()
endfunction()
