#include "fuzz_support.h"

#include <QGuiApplication>

namespace fuzz_support {

void startQt() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QGuiApplication(argc, argv);  // lives as long as the process
    (void)app;
}

}  // namespace fuzz_support
