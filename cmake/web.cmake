# The browser build (Emscripten): the engine and the game linked into orvanti.js/.wasm with the
# resources packed beside them. The libraries come from scripts/web-deps (ORVANTI_WEB_DEPS);
# the resource directory is a ready one from a desktop build (ORVANTI_RESOURCES_FROM). Tools,
# tests, benchmarks and the server stay desktop-only.
if(NOT ORVANTI_WEB_DEPS OR NOT EXISTS "${ORVANTI_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "ORVANTI_WEB_DEPS must name the libraries built by scripts/web-deps")
endif()
if(NOT ORVANTI_RESOURCES_FROM)
  message(FATAL_ERROR "ORVANTI_RESOURCES_FROM must name a built resource directory")
endif()
set(ORVANTI_WEB_FONTS "" CACHE PATH "Font files packed under /fonts (scripts/web gathers them)")

# C++ exceptions are caught (malformed records and answers are handled, not fatal). They are the
# JavaScript-based kind: the main loop leaves main() by a JavaScript throw, and the WebAssembly
# kind would run the destructors of the app that the loop goes on using.
add_compile_options(-fexceptions -Wno-mismatched-tags)
add_link_options(-fexceptions)
# Emscripten 3.1.6's libc++ lacks two C++20 pieces the code uses; compat/ stands in for them.
set(web_dir "${PROJECT_SOURCE_DIR}/src/engine/platform/web")
include_directories(SYSTEM "${web_dir}/compat")
add_compile_options("SHELL:-include ${web_dir}/compat/jthread.h")

set(deps "${ORVANTI_WEB_DEPS}")
add_library(orvanti_web_sdl INTERFACE)
target_include_directories(orvanti_web_sdl SYSTEM INTERFACE "${deps}/include/SDL2" "${deps}/include")
target_link_libraries(orvanti_web_sdl INTERFACE
  "${deps}/lib/libSDL2_mixer.a" "${deps}/lib/libSDL2_image.a" "${deps}/lib/libSDL2_ttf.a"
  "${deps}/lib/libfreetype.a" "${deps}/lib/libSDL2.a")
add_library(orvanti_web_vorbis INTERFACE)
target_link_libraries(orvanti_web_vorbis INTERFACE
  "${deps}/lib/libvorbisfile.a" "${deps}/lib/libvorbis.a" "${deps}/lib/libogg.a")
add_library(orvanti_web_box2d INTERFACE)
target_link_libraries(orvanti_web_box2d INTERFACE "${deps}/lib/libbox2d.a")

# nlohmann/json is a header library: its folder alone, not the whole of the system's headers.
set(json_include "${CMAKE_BINARY_DIR}/json-include")
find_path(ORVANTI_JSON_HEADER nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY "${json_include}")
file(CREATE_LINK "${ORVANTI_JSON_HEADER}/nlohmann" "${json_include}/nlohmann" SYMBOLIC)
add_library(orvanti_web_json INTERFACE)
target_include_directories(orvanti_web_json SYSTEM INTERFACE "${json_include}")
add_library(nlohmann_json::nlohmann_json ALIAS orvanti_web_json)

# Paths inside the page's file system.
set(ORVANTI_RESOURCE_DIR "/resources")

add_subdirectory(src/engine)
add_subdirectory(src/game)

# Each option with its argument in one SHELL: group (CMake would merge repeated words).
set(pack_args "SHELL:--preload-file ${ORVANTI_RESOURCES_FROM}@/resources"
              "SHELL:--exclude-file *.mp3")
if(ORVANTI_WEB_FONTS)
  list(APPEND pack_args "SHELL:--preload-file ${ORVANTI_WEB_FONTS}@/fonts")
endif()
target_link_options(orvanti PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
  -sEXPORTED_RUNTIME_METHODS=callMain,FS -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -lidbfs.js
  "SHELL:--pre-js ${web_dir}/orvanti_pre.js"
  "SHELL:--js-library ${web_dir}/orvanti_library.js"
  ${pack_args})
set_target_properties(orvanti PROPERTIES SUFFIX ".js" LINK_DEPENDS "${web_dir}/orvanti_pre.js;${web_dir}/orvanti_library.js")
configure_file("${web_dir}/index.html" "${CMAKE_BINARY_DIR}/index.html" COPYONLY)
