// The built-in shapes and shape changes of the tool: what a user would do
// to a part in the host's 3D editor, in a few words on the command line.
#pragma once

#include "VelTriangleMesh.h"

#include <string>
#include <vector>

// The names of the sample shapes: "bracket", "box", "cylinder".
std::vector<std::string> SampleShapeNames();
// The sample shape of name (millimetres, Z up); throws a usage failure for
// an unknown name.
VelTriangleMesh SampleShape(const std::string& name);

// The names of the features that can be added: "boss", "tab".
std::vector<std::string> FeatureNames();
// Adds a feature to the shape, sized and placed by the shape's bounds:
//   boss  a round post standing on the shape's top surface, above the
//         middle of its bounds;
//   tab   a flat plate sticking out from the side facing +X, at the bottom.
// Throws a usage failure for an unknown name, ToolFailure for an empty shape.
void AddFeature(VelTriangleMesh& shape, const std::string& name);

// Scales the shape about the origin by a factor for each axis (finite,
// above 0, so that the shape keeps its winding; a usage failure otherwise).
struct ShapeScale {
  double x = 1, y = 1, z = 1;
};
void ScaleShape(VelTriangleMesh& shape, const ShapeScale& factors);
// "F" (every axis) or "X,Y,Z"; a usage failure for any other text.
ShapeScale ParseScale(const std::string& text);

// The shape's bounds: minimum and maximum of each coordinate.
struct ShapeBounds {
  float min[3];
  float max[3];
};
ShapeBounds BoundsOf(const VelTriangleMesh& shape);
