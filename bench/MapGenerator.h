// Generates design map texts of a given size, shaped like maps that grew by
// design points, branches and comments.
#pragma once

#include <cstddef>
#include <string>

// The compact text of a map with nodes nodes (node k > 1 grows from node k/2),
// nodes - 1 connections, one node-properties record per node and about
// nodes / 2 comments by a handful of people. Every leaf has changed since its
// previous design point, so a design point can be added to any of them.
std::string GenerateMapText(unsigned int nodes);

// The number of nodes whose map text is about targetBytes long.
unsigned int NodesForTextSize(std::size_t targetBytes);

// GenerateMapText(nodes), and that of a map of about targetBytes, each made
// once and kept for the rest of the process.
const std::string& CachedMapOfNodes(unsigned int nodes);
const std::string& CachedMapOfSize(std::size_t targetBytes);

// The id of the last node, which is a leaf.
std::string LastLeafId(unsigned int nodes);

// Pieces of map texts, for the generators of this folder.
// ,"key":"value" (without the comma when first); value as it stands.
void AppendMapMember(std::string& out, const char* key, const std::string& value, bool first = false);
// The sections between the connections and the comments: the context menus,
// then the people "designer1" to "designer5" (no comma before or after).
void AppendMenusAndPeople(std::string& out);
// Comment number (from 1) on node nodeId by one of those people, with a
// comma before it unless it is the first.
void AppendComment(std::string& out, std::size_t number, std::size_t nodeId);
