# The page: the game built as contort.js/.wasm/.data (the assets and the font preloaded into
# the module's file system), and site/ holding it with the page, manifest, icons and worker.

set(web_font "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
target_link_options(contort PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency','UTF8ToString','ccall']"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/PreJs.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${web_font}@${web_font}")
set_property(TARGET contort APPEND PROPERTY LINK_DEPENDS ${web_assets} ${web_font} "${CMAKE_SOURCE_DIR}/web/PreJs.js")

file(GLOB web_page CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/page/*")
set(web_site "${CMAKE_BINARY_DIR}/site")
add_custom_command(OUTPUT "${web_site}/index.html"
  COMMAND node "${CMAKE_SOURCE_DIR}/web/tools/make_site.js" --page "${CMAKE_SOURCE_DIR}/web/page"
          --bundle "${CMAKE_BINARY_DIR}" --out "${web_site}"
  DEPENDS contort ${web_page} "${CMAKE_SOURCE_DIR}/web/tools/make_site.js" "${CMAKE_SOURCE_DIR}/web/tools/Png.js"
  COMMENT "Putting the page together in site/")
add_custom_target(contort_site ALL DEPENDS "${web_site}/index.html")
