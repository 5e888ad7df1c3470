# The program's embedded resources: "id|type|file in res/".
# RCDATA holds the PNG pictures; BINARY holds the brand font. scripts/make_artwork.py
# makes these files; they are committed, so the build never runs it.
set(ZENTRIVO_RESOURCES
  "101|RCDATA|background.png"
  "102|RCDATA|close_normal.png"
  "103|RCDATA|close_hover.png"
  "104|BINARY|OrvantaTesselLatin-500.ttf"
  "105|RCDATA|title_logo.png"
  "106|RCDATA|title_logo_2x.png"
  "107|RCDATA|background_shown.png"
)

# Splits one entry into its id, its type and the full path of its file, which must exist.
function(zentrivo_resource_parts entry id_var type_var path_var)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 id)
  list(GET parts 1 type)
  list(GET parts 2 file)
  set(path ${CMAKE_SOURCE_DIR}/res/${file})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "Resource ${id} names a missing file: ${path}")
  endif()
  set(${id_var} ${id} PARENT_SCOPE)
  set(${type_var} ${type} PARENT_SCOPE)
  set(${path_var} ${path} PARENT_SCOPE)
endfunction()
