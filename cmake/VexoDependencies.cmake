# Outside libraries, all from Debian packages (scripts/setup.sh installs them).
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS system)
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
# RtMidi (ALSA and JACK back ends) for MIDI control (src/midi).
pkg_check_modules(RTMIDI IMPORTED_TARGET rtmidi)
# libjack for the MIDI tests' own sources (tests/support/jack).
pkg_check_modules(JACK IMPORTED_TARGET jack)

if(VEXO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VEXO_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# libcurl (OpenSSL back end) for the update check and the installer download.
pkg_check_modules(LIBCURL IMPORTED_TARGET libcurl)
find_package(OpenSSL)

# wxWidgets 3.2 (GTK 3). CMake 3.25 has no wx target: one INTERFACE target
# carries what FindwxWidgets reports. Only the window libraries link it.
find_package(wxWidgets 3.2 COMPONENTS html core base)
if(wxWidgets_FOUND)
  add_library(vexo_wx INTERFACE)
  target_include_directories(vexo_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(vexo_wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(vexo_wx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(vexo_wx INTERFACE ${wxWidgets_LIBRARIES})
endif()
# The native window calls of the wx programs (X11 window ids, properties).
pkg_check_modules(GTK3 IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(X11 IMPORTED_TARGET x11)
# The plug-in editor window's vector drawing and text (cairo on Xlib, pango).
pkg_check_modules(PANGOCAIRO IMPORTED_TARGET pangocairo cairo-xlib)
