// PLM objects made and read straight through a PLM database, by id, past
// the session and the code under test. Each helper takes the store it works
// on: the store under test, or the session's (Store() in
// PLMSessionObjects.h). A store call that fails fails the running test, and
// the helper then gives an empty value.
#pragma once

#include "VelPLMStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A new object of type with attributes; its id.
inline std::string MakeObject(VelPLMStore& store, const std::string& type, const VelPLMAttributes& attributes) {
  std::string id;
  EXPECT_EQ(store.CreateObject(type, attributes, id), S_OK) << store.LastError();
  return id;
}

// A small mesh (four vertices, two triangles) of the size scale: meshes of
// different scales are different contents.
inline VelPLMMesh SmallMesh(float scale) {
  VelPLMMesh mesh;
  mesh.vertices = {0, 0, 0, scale, 0, 0, 0, scale, 0, 0, 0, scale};
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// The modification stamp of the object id, as the store holds it.
inline std::string StoredStamp(VelPLMStore& store, const std::string& id) {
  VelPLMObjectInfo info;
  EXPECT_EQ(store.GetObjectInfo(id, info), S_OK) << store.LastError();
  return info.stamp;
}

// The ids of the objects of type that have a name, oldest first (at most
// the search's default limit).
inline std::vector<std::string> ObjectsOfType(VelPLMStore& store, const std::string& type) {
  VelPLMSearch query;
  query.type = type;
  query.attribute = "name";
  query.pattern = "%";
  std::vector<std::string> ids;
  EXPECT_EQ(store.Search(query, ids), S_OK) << store.LastError();
  return ids;
}
