/*
 * Checks Qt's list of families for the two the interface needs and adds the whole embedded set
 * when either is missing.
 */
#include "shell/ui_fonts.h"

#include "text/font_engine.h"

#include <QFontDatabase>

namespace tovasco::ui {

void loadInterfaceFonts(std::function<void()> done) {
    const QStringList known = QFontDatabase::families();
    if (!known.contains(QStringLiteral("Instrument Sans Variable")) || !known.contains(QStringLiteral("Geist Variable"))) {
        for (const QByteArray& data : engine::interfaceFontData()) QFontDatabase::addApplicationFontFromData(data);
    }
    // Runs before this function returns, on both paths, so callers must be ready for done at once.
    if (done) done();
}

}  // namespace tovasco::ui
