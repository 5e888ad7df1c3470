# The policy server addresses are provided by each program, not by the server exchange:
# comm/PolicyAddress.h declares them, and every program that links the comm layer links
# exactly one translation unit that defines them. The launcher's comes from the build
# settings; the test programs, the end-to-end launcher, the process handler probe and the
# demo each have their own, so one build of the server exchange serves them all.
#
# zentrivo_policy_address(<target> URL <url> [APPROVED_DIGESTS <sha256-hex> <sha256-hex>])
# Makes <target>, an object library with the one generated translation unit. The approved
# digests (of the two texts the server-address file may hold) default to this build's.
# Being an object library, it goes into the program that links it directly; a program
# with two of them fails to link, as does one that uses the server exchange without one.
function(zentrivo_policy_address target)
  cmake_parse_arguments(ARG "" "URL" "APPROVED_DIGESTS" ${ARGN})
  if("${ARG_URL}" STREQUAL "")
    message(FATAL_ERROR "zentrivo_policy_address(${target}) needs a URL")
  endif()
  if("${ARG_URL}" MATCHES "\\)zset\"")
    message(FATAL_ERROR "policy URL of ${target} holds a forbidden sequence")
  endif()
  if(NOT ARG_APPROVED_DIGESTS)
    set(ARG_APPROVED_DIGESTS ${ZENTRIVO_APPROVED_ADDRESS_DIGEST_1} ${ZENTRIVO_APPROVED_ADDRESS_DIGEST_2})
  endif()
  list(LENGTH ARG_APPROVED_DIGESTS count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "zentrivo_policy_address(${target}) takes two approved digests")
  endif()
  foreach(digest IN LISTS ARG_APPROVED_DIGESTS)
    if(NOT digest MATCHES "^[0-9a-fA-F]+$")
      message(FATAL_ERROR "approved digest of ${target} is not hexadecimal: ${digest}")
    endif()
    string(LENGTH "${digest}" digits)
    if(NOT digits EQUAL 64)
      message(FATAL_ERROR "approved digest of ${target} must be 64 hexadecimal digits")
    endif()
  endforeach()
  set(POLICY_ADDRESS_TARGET ${target})
  set(POLICY_ADDRESS_URL "${ARG_URL}")
  list(GET ARG_APPROVED_DIGESTS 0 POLICY_ADDRESS_DIGEST_1)
  list(GET ARG_APPROVED_DIGESTS 1 POLICY_ADDRESS_DIGEST_2)
  string(TOLOWER "${POLICY_ADDRESS_DIGEST_1}" POLICY_ADDRESS_DIGEST_1)
  string(TOLOWER "${POLICY_ADDRESS_DIGEST_2}" POLICY_ADDRESS_DIGEST_2)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/policy_address.cpp.in ${source} @ONLY)
  add_library(${target} OBJECT ${source})
  target_link_libraries(${target} PRIVATE zentrivo_comm)
  zentrivo_warnings(${target})
endfunction()
