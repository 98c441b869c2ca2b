# Fails when the application links a library that only the engines, audio
# files, the sound server, calendar files, the phone link's keychain and
# service discovery or the focused element need (those are opened on first
# use, by platform/loader), or Qt Network, which the single-instance guard does
# without: a start loads only what the first window needs. Run as: cmake -DBINARY=<talvero-voice> -DREADELF=<readelf> -P StartLibraries.cmake
set(engine_only onnxruntime avformat avcodec avutil swresample sndfile pulse curl fftw3f openblas fst Qt6Network
  ical secret-1 gio-2.0 gobject-2.0 avahi-client avahi-common atspi)
execute_process(COMMAND ${READELF} --dynamic ${BINARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Cannot read the dynamic section of ${BINARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[lib[^]]+\\]" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "${BINARY} names no libraries: not a dynamically linked program?")
endif()
foreach(entry IN LISTS needed)
  foreach(library IN LISTS engine_only)
    if(entry MATCHES "\\[lib${library}[.-]")
      message(FATAL_ERROR "${BINARY} links lib${library} at start: ${entry}")
    endif()
  endforeach()
endforeach()
