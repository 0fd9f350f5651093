/*
 * Builds each font from a family name and a size in pixels, so the text height does not follow the
 * screen's dots per inch.
 */
#include "Fonts.h"

namespace md2d::ui {

namespace {

QFont MakeFont(const char* family, int pixelSize, FontStyle style) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    // BoldItalic is bold too, so only Normal clears this.
    font.setBold(style != FontStyle::Normal);
    font.setItalic(style == FontStyle::BoldItalic);
    return font;
}

}  // namespace

QFont SansSerifFont(int pixelSize, FontStyle style) {
    return MakeFont(MsSansSerifSubstitute, pixelSize, style);
}

QFont ArialFont(int pixelSize, FontStyle style) {
    return MakeFont(ArialSubstitute, pixelSize, style);
}

QFont WindowFont() { return SansSerifFont(WindowFontPixels); }

}  // namespace md2d::ui
