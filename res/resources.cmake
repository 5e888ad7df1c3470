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
