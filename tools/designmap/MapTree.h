// The design map as a tree in the terminal: one line per node with its
// number, title, kind, status and author, its comments below it, children
// indented under their parent.
#pragma once

#include "MapView.h"

#include <string>
#include <vector>

// The lines of the tree (styled when the terminal has colour).
std::vector<std::string> MapTreeLines(const MapView& map);
// The one-line summary of a node as the tree shows it, without its place.
std::string NodeLine(const MapView& map, const MapNode& node);
// A comment as the tree shows it.
std::string CommentLine(const MapView& map, const MapComment& comment);
