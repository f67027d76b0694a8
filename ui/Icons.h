#pragma once

// Glyphs of the merged icon font (Font Awesome 6 Free Solid) as UTF-8 string literals, so that a label is
// written as one literal: QVL_ICON_PLAY " Join" is the glyph directly followed by the word.
#define QVL_ICON_SEARCH "\xEF\x80\x82"     // U+F002 magnifying glass
#define QVL_ICON_STAR "\xEF\x80\x85"       // U+F005
#define QVL_ICON_CLOSE "\xEF\x80\x8D"      // U+F00D xmark
#define QVL_ICON_SETTINGS "\xEF\x80\x93"   // U+F013 gear
#define QVL_ICON_REFRESH "\xEF\x80\xA1"    // U+F021 rotating arrows
#define QVL_ICON_LOCK "\xEF\x80\xA3"       // U+F023
#define QVL_ICON_PLAY "\xEF\x81\x8B"       // U+F04B
#define QVL_ICON_PLUS "\xEF\x81\xA7"       // U+F067
#define QVL_ICON_SHOW "\xEF\x81\xAE"       // U+F06E eye
#define QVL_ICON_HIDE "\xEF\x81\xB0"       // U+F070 eye with a slash
#define QVL_ICON_WARNING "\xEF\x81\xB1"    // U+F071 triangle with an exclamation mark
#define QVL_ICON_COPY "\xEF\x83\x85"       // U+F0C5
#define QVL_ICON_CARET_DOWN "\xEF\x83\x97" // U+F0D7
#define QVL_ICON_TRASH "\xEF\x87\xB8"      // U+F1F8
