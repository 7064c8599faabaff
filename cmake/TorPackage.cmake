# Debian packages of the Linux library, made by CPack from this build:
#   libtordll1     the library (SONAME libtordll.so.1) and its data files;
#   libtordll-dev  header, pkg-config file, CMake package, Fortran module
#                  and the Python module.
# `cmake --build build --target package-deb` writes both into the build tree.
if(WIN32)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tordll)
set(CPACK_PACKAGE_VENDOR "TORVEK")
set(CPACK_PACKAGE_CONTACT "tordll developers <tordll@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Device layer of the TORVEK plotting library")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)

set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtordll${TOR_SOVERSION})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Device layer of the TORVEK plotting library
 Raster, image file, PDF, window and widget devices for plotting programs,
 with the fonts and data files they read.")
# Dependencies: dpkg-shlibdeps names the packages of the libraries actually
# linked (freetype, fontconfig, zlib, OSMesa, GLU, libdeflate when used, the
# C and C++ runtimes) with their versions; without it, the list below.
find_program(TOR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TOR_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
else()
  set(tor_depends libc6 libstdc++6 libfreetype6 libfontconfig1 zlib1g libosmesa6 libglu1-mesa)
  if(TOR_USE_LIBDEFLATE)
    list(APPEND tor_depends libdeflate0)
  endif()
  string(JOIN ", " CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS ${tor_depends})
endif()

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtordll-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "Development files of tordll
 The C header, pkg-config file and CMake package, the Fortran module
 (source, compiled into the program) and the Python module.")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "gfortran, python3, python3-numpy")

# CPack's own `package` target packs whatever this build installs; a build
# for another prefix has that prefix's data path built into the library, so
# refuse it there as package-deb does.
set(tor_cpack_check ${PROJECT_BINARY_DIR}/TorCPackCheck.cmake)
file(WRITE ${tor_cpack_check}
  "if(NOT \"${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\" OR NOT \"${TOR_INSTALL_DATADIR}\" STREQUAL \"/usr/share/tordll\")\n"
  "  message(FATAL_ERROR \"configure a build with -DCMAKE_INSTALL_PREFIX=/usr to make its packages (now ${CMAKE_INSTALL_PREFIX}, data in ${TOR_INSTALL_DATADIR})\")\n"
  "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${tor_cpack_check})

include(CPack)

# The paths built into the library and the pkg-config file must be those
# the packages install to.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND TOR_INSTALL_DATADIR STREQUAL "/usr/share/tordll")
  add_custom_target(package-deb
    COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS tordll
    COMMENT "Writing the Debian packages")
else()
  add_custom_target(package-deb
    COMMAND ${CMAKE_COMMAND} -E echo
      "package-deb: configure a build with -DCMAKE_INSTALL_PREFIX=/usr (now ${CMAKE_INSTALL_PREFIX}, data in ${TOR_INSTALL_DATADIR})"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
