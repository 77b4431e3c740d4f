#include "host/interface_fonts.h"

#include "text/font_engine.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <utility>

namespace tovasco::host {

bool registerInterfaceFonts() {
    // Fonts belong to the application object; without one nothing is kept.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    // The files name their families without "Variable"; the interface asks
    // for them by the names the rest of the editor uses.
    static const std::pair<const char*, const char*> names[] = {
        {"Instrument Sans Variable", "Instrument Sans"},
        {"Geist Variable", "Geist"},
    };
    static bool added = false;
    if (!added) {
        added = true;
        for (const QByteArray& data : engine::interfaceFontData()) QFontDatabase::addApplicationFontFromData(data);
        for (const auto& [asked, inFile] : names) QFont::insertSubstitution(asked, inFile);
    }
    const QStringList known = QFontDatabase::families();
    for (const auto& [asked, inFile] : names)
        if (!known.contains(QLatin1String(inFile))) return false;
    return true;
}

}  // namespace tovasco::host
