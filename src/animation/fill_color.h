#pragma once
// One colour that stands for a fill (solid colour, a gradient's first stop,
// grey for pictures and videos).

#include "document/records.h"

#include <QString>

namespace tovasco::model {

QString fillBaseColor(const Fill& fill);

}  // namespace tovasco::model
