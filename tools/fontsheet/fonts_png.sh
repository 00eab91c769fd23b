#!/bin/sh
# Renders docs/fonts.png from the six glyph sheets.  Run from the repository root.
exec python3 tools/fontsheet/sheet2png.py -o docs/fonts.png \
  "BMCHARS0.DAT: ASCII karakterkészlet / Az eredeti karakterek=issue/fonts/BMCHARS0.txt" \
  "BMCHARS1.DAT: Pellow-féle charset=issue/fonts/BMCHARS1.txt" \
  "BMCHARS2.DAT: Középkori ihletésű=issue/fonts/BMCHARS2.txt" \
  "BMCHARS3.DAT: Wing Commander-stílusú=issue/fonts/BMCHARS3.txt" \
  "BMCHARS4.DAT: A CWI.COM betűkészlete=issue/fonts/BMCHARS4.txt" \
  "BMCHARS5.DAT: Vardrel advanced=issue/fonts/BMCHARS5.txt"
