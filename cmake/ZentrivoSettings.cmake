# Build settings: the values a deployment may change, each with the project's default.
# The policy address and the approved digests reach the launcher through its policy
# address translation unit (cmake/ZentrivoPolicyAddress.cmake); the others through the
# generated header "build_config.h".

set(ZENTRIVO_POLICY_URL "https://policy.orvanta.example/channel/policy"
    CACHE STRING "Built-in policy server address")
set(ZENTRIVO_APPROVED_ADDRESS_DIGEST_1
    "84fc6e86b60055113d613abe82ab87bb225461c9a168c2914c7c8112682f171a"
    CACHE STRING "SHA-256 (hex) of the first approved server-address text (default: \"https://policy.orvanta.example/channel/policy\")")
set(ZENTRIVO_APPROVED_ADDRESS_DIGEST_2
    "fda5e8ad91496278c52cadb79e8dd29bd2fd80e6f0946441988e39499d095db4"
    CACHE STRING "SHA-256 (hex) of the second approved server-address text (default: \"https://policy2.orvanta.example/channel/policy\")")
set(ZENTRIVO_KEY_PIECES
    "4d84abfaed2c6d158e7c7c6bacf6de5b4865f66f9e66a31bfeddca192cf0e756ee12e8cc55b13b264b5933b36f73666978f2b855046fdc5c0d84f1cee273c0ba"
    CACHE STRING "The 64 sealing key pieces, 128 hex digits")
set(ZENTRIVO_KEY_MIX "uk9f6/YBbGaGSKIMxcJ#C41g@=nM.GNt"
    CACHE STRING "The 32-character sealing mix string")
set(ZENTRIVO_DOWNLOAD_PAGE_HOST "www.orvanta.example"
    CACHE STRING "Host of the product download page")

function(zentrivo_require_hex name digits)
  string(LENGTH "${${name}}" len)
  if(NOT len EQUAL ${digits} OR NOT "${${name}}" MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${name} must be ${digits} hexadecimal digits")
  endif()
endfunction()
zentrivo_require_hex(ZENTRIVO_APPROVED_ADDRESS_DIGEST_1 64)
zentrivo_require_hex(ZENTRIVO_APPROVED_ADDRESS_DIGEST_2 64)
zentrivo_require_hex(ZENTRIVO_KEY_PIECES 128)
string(LENGTH "${ZENTRIVO_KEY_MIX}" _mix_len)
if(NOT _mix_len EQUAL 32 OR NOT ZENTRIVO_KEY_MIX MATCHES "^[!-~]+$")
  message(FATAL_ERROR "ZENTRIVO_KEY_MIX must be 32 printable ASCII characters")
endif()

# C++ initialisers for the byte-valued settings, so no text escaping is involved.
function(zentrivo_hex_to_bytes hex out)
  string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "0x\\1," bytes "${hex}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()
zentrivo_hex_to_bytes("${ZENTRIVO_KEY_PIECES}" ZENTRIVO_KEY_PIECES_BYTES)
set(ZENTRIVO_KEY_MIX_BYTES "")
foreach(i RANGE 31)
  string(SUBSTRING "${ZENTRIVO_KEY_MIX}" ${i} 1 ch)
  string(HEX "${ch}" code)
  string(APPEND ZENTRIVO_KEY_MIX_BYTES "0x${code},")
endforeach()

# Strings are emitted as C++ raw literals; a setting holding the delimiter is refused.
if("${ZENTRIVO_DOWNLOAD_PAGE_HOST}" MATCHES "\\)zset\"")
  message(FATAL_ERROR "ZENTRIVO_DOWNLOAD_PAGE_HOST holds a forbidden sequence")
endif()

set(ZENTRIVO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_config.h.in
               ${ZENTRIVO_GENERATED_DIR}/build_config/build_config.h @ONLY)
# For the few sources that read a setting (the sealing key, the download page).
add_library(zentrivo_build_config INTERFACE)
target_include_directories(zentrivo_build_config INTERFACE ${ZENTRIVO_GENERATED_DIR}/build_config)
