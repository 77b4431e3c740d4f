#pragma once
// One object for the whole benchmark run, made when first asked for and
// deleted before the application goes (its widgets need the application).

#include <QCoreApplication>

namespace tovasco::bench_support {

template <typename T>
T& onePerRun() {
    static T* object = nullptr;
    if (!object) {
        object = new T;
        qAddPostRoutine([] {
            delete object;
            object = nullptr;
        });
    }
    return *object;
}

}  // namespace tovasco::bench_support
