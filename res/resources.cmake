# The program's embedded resources: "id|type|file in res/".
# RCDATA holds the PNG pictures; BINARY holds the brand font.
set(ZENTRIVO_RESOURCES
)
