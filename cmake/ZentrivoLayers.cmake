# The program is built in layers, one static library each. Sources include every header as
# "<folder>/<File>.h", but the source root is on no include path: each layer library
# exports an include root of its own in the build folder that shows only its own headers
# (a link to its folder, or links to single headers where layers share a folder or a
# folder keeps some headers to itself). A source therefore sees the headers of the layers
# its target links and nothing else, and an include that crosses the layers the wrong
# way fails to compile.
set(ZENTRIVO_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# zentrivo_expose(<target> <folder or header>...)
# Paths are relative to the source root ("platform", "app/Log.h").
function(zentrivo_expose target)
  zentrivo_link_include_root(${ZENTRIVO_INCLUDE_ROOTS}/${target} ${target} ${ARGN})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${ZENTRIVO_INCLUDE_ROOTS}/${target}>)
endfunction()

# zentrivo_expose_privately(<target> <folder or header>...)
# Headers that only the target's own sources see, never a library that links it.
function(zentrivo_expose_privately target)
  set(root ${ZENTRIVO_INCLUDE_ROOTS}/${target}-private)
  zentrivo_link_include_root(${root} ${target} ${ARGN})
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# An include root made of links to the items, replacing what the folder held before.
function(zentrivo_link_include_root root target)
  file(REMOVE_RECURSE ${root})
  foreach(item IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${item})
      message(FATAL_ERROR "${target} exposes ${item}, which does not exist")
    endif()
    get_filename_component(parent ${root}/${item} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${item} ${root}/${item} SYMBOLIC)
  endforeach()
endfunction()

# zentrivo_layer(<target> EXPOSE <folder or header>... SOURCES <source>...)
# A layer library; its dependencies follow with target_link_libraries, PUBLIC only where
# one of its headers needs them.
function(zentrivo_layer target)
  cmake_parse_arguments(ARG "" "" "EXPOSE;SOURCES" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  zentrivo_expose(${target} ${ARG_EXPOSE})
  zentrivo_warnings(${target})
endfunction()
