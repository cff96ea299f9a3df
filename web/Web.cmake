# The browser build's libraries: SDL2, Bullet and SQLite built for WebAssembly by scripts/web.sh
# (folders given as CONTORT_WEB_*), and the header-only libraries taken from the machine's
# Debian packages through a folder of links, so that no host system header reaches emscripten.

# Without a folder given (the `web` preset), the newest finished build of each in the library
# cache that scripts/web.sh fills.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(web_cache "$ENV{XDG_CACHE_HOME}/contort-web")
else()
  set(web_cache "$ENV{HOME}/.cache/contort-web")
endif()
function(contort_web_cached var prefix)
  file(GLOB builds LIST_DIRECTORIES true "${web_cache}/${prefix}-*/done")
  list(SORT builds COMPARE NATURAL ORDER DESCENDING)
  set(found "")
  if(builds)
    list(GET builds 0 newest)
    get_filename_component(found "${newest}" DIRECTORY)
  endif()
  set(${var} "${found}" PARENT_SCOPE)
endfunction()
contort_web_cached(web_sdl2_cached sdl2)
contort_web_cached(web_bullet_cached bullet)
contort_web_cached(web_sqlite_cached sqlite)
set(CONTORT_WEB_SDL2 "${web_sdl2_cached}" CACHE PATH "SDL2 built for the web (prefix)")
set(CONTORT_WEB_BULLET "${web_bullet_cached}" CACHE PATH "Bullet built for the web (lib/, include/bullet)")
set(CONTORT_WEB_SQLITE "${web_sqlite_cached}" CACHE PATH "SQLite built for the web (lib/, include/)")
foreach(dir CONTORT_WEB_SDL2 CONTORT_WEB_BULLET CONTORT_WEB_SQLITE)
  if(NOT EXISTS "${${dir}}/done")
    message(FATAL_ERROR "${dir} (\"${${dir}}\") holds no finished build: run scripts/web.sh")
  endif()
endforeach()

set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}")
foreach(entry glm nlohmann CLI stb tiny_gltf.h simde)
  if(NOT EXISTS "/usr/include/${entry}")
    message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/deps.sh")
  endif()
  if(NOT EXISTS "${host_headers}/${entry}")
    file(CREATE_LINK "/usr/include/${entry}" "${host_headers}/${entry}" SYMBOLIC)
  endif()
endforeach()

# libc++ of this emscripten keeps the coroutine library under experimental/.
set(web_headers "${CMAKE_SOURCE_DIR}/web/include")

add_library(web_host_headers INTERFACE)
target_include_directories(web_host_headers SYSTEM INTERFACE "${host_headers}" "${web_headers}")
add_library(glm::glm ALIAS web_host_headers)
add_library(nlohmann_json::nlohmann_json ALIAS web_host_headers)
add_library(CLI11::CLI11 ALIAS web_host_headers)

add_library(web_sqlite INTERFACE)
target_include_directories(web_sqlite SYSTEM INTERFACE "${CONTORT_WEB_SQLITE}/include")
target_link_libraries(web_sqlite INTERFACE "${CONTORT_WEB_SQLITE}/lib/libsqlite3.a")
add_library(SQLite::SQLite3 ALIAS web_sqlite)

add_library(web_sdl2 INTERFACE)
target_include_directories(web_sdl2 SYSTEM INTERFACE "${CONTORT_WEB_SDL2}/include/SDL2")
target_link_libraries(web_sdl2 INTERFACE "${CONTORT_WEB_SDL2}/lib/libSDL2.a")
add_library(SDL2::SDL2 ALIAS web_sdl2)

# Nothing to link for these in a page: WebGL comes with the runtime, and there are no threads.
add_library(web_nothing INTERFACE)
add_library(Threads::Threads ALIAS web_nothing)
add_library(GLEW::GLEW ALIAS web_nothing)
add_library(OpenGL::GL ALIAS web_nothing)

set(BULLET_INCLUDE_DIRS "${CONTORT_WEB_BULLET}/include/bullet")
set(BULLET_COLLISION_LIB "${CONTORT_WEB_BULLET}/lib/libBulletCollision.a")
set(BULLET_LINEARMATH_LIB "${CONTORT_WEB_BULLET}/lib/libLinearMath.a")
set(STB_INCLUDE_DIR "${host_headers}/stb")
set(TINYGLTF_INCLUDE_DIR "${host_headers}")

# Debian ships stb's code compiled for the host only: compile it for the page.
add_library(web_stb STATIC "${CMAKE_SOURCE_DIR}/web/StbLibrary.c")
target_include_directories(web_stb SYSTEM PRIVATE "${STB_INCLUDE_DIR}")
set(STB_LIBRARY web_stb)

# Exceptions are caught and logged by the engine, so they must work in the page too: as
# WebAssembly's own exceptions, which cost nothing until one is thrown (the JavaScript-based kind
# leaves every call that may throw through a JavaScript wrapper: a sixth of the game step). Code
# that throws none (SDL, SQLite, Bullet) needs no such flag. Coroutines hand over to each other by
# tail calls, which WebAssembly has as a feature of its own.
add_compile_options(-fwasm-exceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions -mtail-call)
