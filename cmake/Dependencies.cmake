# Third-party libraries, as imported targets. Heavy ones (ONNX Runtime,
# FFmpeg, OpenFst, Qt) are linked privately by the one module that wraps them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
# The user interface (TalveroVoice/uikit, pages, ui, app) and its tests.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg DBus Network Test)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
pkg_check_modules(XI REQUIRED IMPORTED_TARGET xi)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(OPENBLAS REQUIRED IMPORTED_TARGET openblas)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# GLib is loaded with Qt anyway; what needs more of GNOME's stack opens it on first use.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBICAL REQUIRED IMPORTED_TARGET libical)

# Standalone Asio is header-only; used without Boost.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio::asio INTERFACE IMPORTED)
set_target_properties(asio::asio PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ASIO_INCLUDE_DIR}
  INTERFACE_COMPILE_DEFINITIONS "ASIO_STANDALONE;ASIO_NO_DEPRECATED"
  INTERFACE_LINK_LIBRARIES Threads::Threads)

# OpenFst ships no CMake or pkg-config files.
find_library(FST_LIBRARY fst REQUIRED)
add_library(openfst::fst UNKNOWN IMPORTED)
set_target_properties(openfst::fst PROPERTIES IMPORTED_LOCATION ${FST_LIBRARY})

# ONNX Runtime comes from scripts/setup into .deps/onnxruntime. Only its headers
# are built against: platform/ml opens the library when the first model loads
# (TV_ONNXRUNTIME_LIBRARY), so programs that never run a model never load it.
set(TV_ONNXRUNTIME_DIR ${CMAKE_SOURCE_DIR}/.deps/onnxruntime CACHE PATH "ONNX Runtime folder")
set(TV_ONNXRUNTIME_LIBRARY ${TV_ONNXRUNTIME_DIR}/lib/libonnxruntime.so.1)
if(NOT EXISTS ${TV_ONNXRUNTIME_LIBRARY})
  message(FATAL_ERROR "ONNX Runtime is missing from ${TV_ONNXRUNTIME_DIR}: run scripts/setup")
endif()
add_library(onnxruntime::headers INTERFACE IMPORTED)
set_target_properties(onnxruntime::headers PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${TV_ONNXRUNTIME_DIR}/include
  INTERFACE_INCLUDE_DIRECTORIES ${TV_ONNXRUNTIME_DIR}/include)

find_package(Python3 COMPONENTS Interpreter)
