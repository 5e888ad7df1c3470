# zentrivo_use_policy_url(<target> <url>)
# Gives the target its own copy of the server exchange built with another policy server
# address; every other setting stays this build's. The demo and the end-to-end tests
# talk to the reference policy server on loopback this way, while the product build keeps
# its configured address. The copy takes the place of the one in zentrivo_core.
function(zentrivo_use_policy_url target url)
  set(ZENTRIVO_POLICY_URL "${url}")
  if("${ZENTRIVO_POLICY_URL}" MATCHES "\\)zset\"")
    message(FATAL_ERROR "policy URL of ${target} holds a forbidden sequence")
  endif()
  set(settings_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_settings)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/build_config.h.in ${settings_dir}/build_config.h @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/comm/COMM.cpp)
  target_include_directories(${target} BEFORE PRIVATE ${settings_dir})
endfunction()

# zentrivo_add_launcher_copy(<target> OUTPUT_DIR <dir> POLICY_URL <url>
#                            [SOURCES <extra sources...>] [DEFINITIONS <defs...>])
# The launcher program, named zentrivo-launcher, in its own folder, built from the same
# sources with the given policy server address (and any extra sources, which replace
# their namesakes of zentrivo_core).
function(zentrivo_add_launcher_copy target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;POLICY_URL" "SOURCES;DEFINITIONS" ${ARGN})
  add_executable(${target} ${CMAKE_SOURCE_DIR}/app/main.cpp ${ARG_SOURCES})
  zentrivo_use_policy_url(${target} "${ARG_POLICY_URL}")
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  target_link_libraries(${target} PRIVATE zentrivo_core)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME zentrivo-launcher
                        RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
                        BUILD_RPATH "$ORIGIN" BUILD_RPATH_USE_ORIGIN ON)
  target_link_options(${target} PRIVATE "LINKER:--enable-new-dtags")
  zentrivo_warnings(${target})
  add_dependencies(${target} Logger)
endfunction()
