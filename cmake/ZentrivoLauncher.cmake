# zentrivo_add_launcher(<target> OUTPUT_DIR <dir> POLICY_ADDRESS <object library>
#                       PROCESS_HANDLER_FACTORY <object library> [SOURCES <extra sources...>])
# The launcher program, named zentrivo-launcher, in <dir>: the one build of the
# application and its layers, linked with the given policy address and process handler
# factory (and any extra sources). The product, the demo and the end-to-end tests differ
# only in these pieces; no product source is compiled twice.
function(zentrivo_add_launcher target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;POLICY_ADDRESS;PROCESS_HANDLER_FACTORY" "SOURCES" ${ARGN})
  foreach(required OUTPUT_DIR POLICY_ADDRESS PROCESS_HANDLER_FACTORY)
    if(NOT ARG_${required})
      message(FATAL_ERROR "zentrivo_add_launcher(${target}) needs ${required}")
    endif()
  endforeach()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE zentrivo_launcher_main zentrivo_application
                        ${ARG_POLICY_ADDRESS} ${ARG_PROCESS_HANDLER_FACTORY})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME zentrivo-launcher
                        RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  if(WIN32)
    # A GUI program with its pictures, font, manifest and version in the resource section.
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    target_link_libraries(${target} PRIVATE zentrivo_resources zentrivo_launcher_resources)
  else()
    set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN" BUILD_RPATH_USE_ORIGIN ON)
    target_link_options(${target} PRIVATE "LINKER:--enable-new-dtags")
  endif()
  zentrivo_warnings(${target})
  add_dependencies(${target} Logger)
endfunction()
