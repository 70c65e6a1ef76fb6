# The web page: the program built with Emscripten into kelvano.js and
# kelvano.wasm, beside the page's own index.html and page.js. Configured
# with emcmake (tools/build_web.sh); KELVANO_NATIVE_BUILD is a native build
# folder, whose converted fonts the page takes over.
set(KELVANO_NATIVE_BUILD "" CACHE PATH "Native build folder holding the converted fonts")
set(KELVANO_WEB_OUT "${PROJECT_BINARY_DIR}/page" CACHE PATH "Folder the page is put in")
if(NOT EXISTS "${KELVANO_NATIVE_BUILD}/generated/builtin_font.cpp"
   OR NOT EXISTS "${KELVANO_NATIVE_BUILD}/f1s16x32.bin"
   OR NOT EXISTS "${KELVANO_NATIVE_BUILD}/xray-tables.txt"
   OR NOT EXISTS "${KELVANO_NATIVE_BUILD}/locale/en/LC_MESSAGES/kelvano.mo")
  message(FATAL_ERROR "KELVANO_NATIVE_BUILD must name a built native folder (make build)")
endif()

set(KV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)

# nlohmann/json is header-only; the folder holds nothing else, so that no
# host header reaches the build.
set(KV_WEB_INCLUDE ${PROJECT_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${KV_WEB_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${KV_WEB_INCLUDE}/nlohmann SYMBOLIC)

set(KV_WEB_SRC)
foreach(dir vga platform science toolkit core graphs files analysis app)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND KV_WEB_SRC ${srcs})
endforeach()
list(FILTER KV_WEB_SRC EXCLUDE REGEX "/(sdl_window|window_module|main)\\.cpp$")
# The reference data come from xraylib on the desktop, which has no
# WebAssembly build here: the page reads the tables the native build wrote
# with it (xray-tables.txt; a native test checks they give the same numbers).
list(FILTER KV_WEB_SRC EXCLUDE REGEX "/science/xray_source_xraylib\\.cpp$")
list(APPEND KV_WEB_SRC ${PROJECT_SOURCE_DIR}/web/xray_source_web.cpp)

# What is packed: the demo folder, the title font, the x-ray tables and the
# catalogues of the other languages (locale/LANG/LC_MESSAGES/kelvano.mo).
set(KV_WEB_DATA ${PROJECT_BINARY_DIR}/data)
file(REMOVE_RECURSE ${KV_WEB_DATA})
file(COPY ${PROJECT_SOURCE_DIR}/demo DESTINATION ${KV_WEB_DATA})
file(COPY ${KELVANO_NATIVE_BUILD}/f1s16x32.bin ${KELVANO_NATIVE_BUILD}/xray-tables.txt
          ${KELVANO_NATIVE_BUILD}/locale DESTINATION ${KV_WEB_DATA})

add_executable(kelvano ${KV_WEB_SRC} ${KELVANO_NATIVE_BUILD}/generated/builtin_font.cpp)
target_include_directories(kelvano PRIVATE ${PROJECT_SOURCE_DIR} ${KV_WEB_INCLUDE})
target_compile_options(kelvano PRIVATE -fexceptions)
set_source_files_properties(${KV_WEB_SRC} PROPERTIES COMPILE_OPTIONS "${KV_WARNINGS}")
target_compile_definitions(kelvano PRIVATE KELVANO_DATA_DIR="/kelvano"
                                           KELVANO_VERSION="${PROJECT_VERSION}")
target_link_options(kelvano PRIVATE
  -fexceptions
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_kv_write_report']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency']"
  "--embed-file=${KV_WEB_DATA}@/kelvano")
set_target_properties(kelvano PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${KELVANO_WEB_OUT})
set_property(TARGET kelvano APPEND PROPERTY LINK_DEPENDS ${KV_WEB_DATA}/demo/kelvano.cnf
                                                       ${KV_WEB_DATA}/locale/en/LC_MESSAGES/kelvano.mo)

# Beside every file of the page, a copy compressed ahead for servers that
# send one (nginx's gzip_static, say): .gz always, .br where brotli is
# installed on the build machine.
find_program(KV_GZIP gzip REQUIRED)
find_program(KV_BROTLI brotli)
function(kv_pack_commands file commands outputs)
  set(c COMMAND ${KV_GZIP} -9 -n -k -f ${file})
  set(o ${file}.gz)
  if(KV_BROTLI)
    list(APPEND c COMMAND ${KV_BROTLI} -q 11 -f -o ${file}.br ${file})
    list(APPEND o ${file}.br)
  endif()
  set(${commands} ${c} PARENT_SCOPE)
  set(${outputs} ${o} PARENT_SCOPE)
endfunction()

kv_pack_commands(${KELVANO_WEB_OUT}/kelvano.js pack_js packed_js)
kv_pack_commands(${KELVANO_WEB_OUT}/kelvano.wasm pack_wasm packed_wasm)
add_custom_command(TARGET kelvano POST_BUILD ${pack_js} ${pack_wasm}
                   BYPRODUCTS ${packed_js} ${packed_wasm} VERBATIM)

set(KV_PAGE_FILES)
foreach(f web/index.html web/page.js web/page.css packaging/kelvano.svg)
  get_filename_component(name ${f} NAME)
  set(out ${KELVANO_WEB_OUT}/${name})
  kv_pack_commands(${out} pack packed)
  add_custom_command(OUTPUT ${out} ${packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${f} ${out}
    ${pack}
    DEPENDS ${PROJECT_SOURCE_DIR}/${f} VERBATIM)
  list(APPEND KV_PAGE_FILES ${out} ${packed})
endforeach()
add_custom_target(page_files ALL DEPENDS ${KV_PAGE_FILES})
