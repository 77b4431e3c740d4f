#pragma once
// Path data of the library's shapes, decorations and stickers: all in a box
// of 0..100 on both axes, numbers rounded to hundredths and written in their
// shortest form ("25.41", "50", not "50.00"). The builders below make the
// shapes that follow a rule (circles, rounded rectangles, radial polygons,
// scallops, perforations); a reversed contour inside a forward one is a hole.

#include "document/records.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tovasco::ui {

// One path shape of the library ("heart"), also a target of shape morphs.
struct LibraryShape {
    QString id;  // without the "shape." prefix
    QString label;
    QString group;
    QStringList keywords;
    QString path;
};

// The 58 path shapes, in display order.
const std::vector<LibraryShape>& libraryShapes();
// The shape with that id (without "shape."), or null.
const LibraryShape* findLibraryShape(const QString& id);
// Its path data; throws LibraryError "Unknown shape \"name\"".
QString libraryShapePath(const QString& id);

namespace paths {

// A number rounded to hundredths in its shortest text.
QString num(double value);
// "x y" of a point.
QString pt(double x, double y);

// A circle from its top point, four cubic quarters, closed. Forward runs
// top, right, bottom, left; reversed top, left, bottom, right.
QString circle(double cx, double cy, double r, bool reversed = false);
// A rectangle; with a radius each corner is a quadratic curve whose control
// point is the corner. Forward runs clockwise from the top-left, reversed
// down the left side first.
QString rect(double x, double y, double w, double h, double radius = 0, bool reversed = false);
// Point i of n at angle -90 + i * 360 / n degrees and radius radii[i % size].
std::vector<model::Point> radialPoints(double cx, double cy, const std::vector<double>& radii, int n);
// "M p0 L p1 ... Z".
QString polygon(const std::vector<model::Point>& points);
// n scallops between radius r - depth (anchors) and r + depth (controls).
QString scallopedCircle(double cx, double cy, double r, int n, double depth);
// A square with n round notches along every side (a postage stamp).
QString perforatedSquare(double x, double y, double size, int n);
// A closed smooth curve through n points at the given radii about a centre
// (Catmull-Rom through the points, written as cubic segments).
QString smoothBlob(double cx, double cy, const std::vector<double>& radiiX, const std::vector<double>& radiiY,
                   double startDegrees = -90);

}  // namespace paths
}  // namespace tovasco::ui
