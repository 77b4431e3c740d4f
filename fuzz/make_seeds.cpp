// Writes a small seed corpus: make_seeds <folder>; creates <folder>/archive
// and <folder>/svg.
#include "document/factories.h"
#include "files/project_archive.h"
#include "fuzz_support.h"
#include "media/media_import.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

using namespace tovasco::engine;

namespace {

void save(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "can't write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QByteArray png() {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    fuzz_support::startQt();
    const QString root = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(root + "/archive");
    QDir().mkpath(root + "/svg");

    const auto project = tovasco::model::createProject();
    AssetStore empty;
    save(root + "/archive/empty.tovmo", writeProjectArchive(*project, {}, empty));

    AssetStore store;
    importFiles({{"a.png", "image/png", png(), {}},
                 {"b.svg", "", R"(<svg viewBox="0 0 8 8"><rect width="4" height="4"/></svg>)", {}}},
                store);
    save(root + "/archive/images.tovmo", writeProjectArchive(*project, {}, store));

    const char* svgs[] = {
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 32"><rect width="9" height="9"/></svg>)",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:l="http://www.w3.org/1999/xlink" onload="x()"><script>a()</script><use l:href="http://e/x"/><a href="#i"><circle r="3"/></a></svg>)svg",
        R"(<svg><image href="data:image/svg+xml,%3Csvg%20onload%3D'x'%3E%3C%2Fsvg%3E"/><foreignObject><p>t</p></foreignObject></svg>)",
        R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aa">]><svg width="1" height="2">&a;<![CDATA[x]]></svg>)",
    };
    int n = 0;
    for (const char* s : svgs) save(root + "/svg/seed" + QString::number(n++) + ".svg", QByteArray(s));
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
