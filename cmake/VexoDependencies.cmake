# Outside libraries, all from Debian packages (scripts/setup.sh installs them).
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS log log_setup filesystem thread system date_time)
find_package(PkgConfig REQUIRED)

# rapidxml is header-only.
find_path(RAPIDXML_INCLUDE_DIR rapidxml/rapidxml.hpp REQUIRED)
add_library(vexo_rapidxml INTERFACE)
target_include_directories(vexo_rapidxml SYSTEM INTERFACE ${RAPIDXML_INCLUDE_DIR})
# g++ 12 misreads rapidxml's static memory pool as uninitialised once inlined.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vexo_rapidxml INTERFACE -Wno-maybe-uninitialized)
endif()

# GLib's gio: the freedesktop trash (src/os).
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(LIBUSB IMPORTED_TARGET libusb-1.0)
pkg_check_modules(UMOCKDEV IMPORTED_TARGET umockdev-1.0)

if(VEXO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VEXO_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
