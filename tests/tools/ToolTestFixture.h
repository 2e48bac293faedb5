// DesignmapToolTest: the designmap tool run as a user runs it, on a fresh
// PLM database in the test's temporary folder, and what it stored read back
// through the library.
//
// Every run gets DESIGNMAP_DB and HSK_PRB_TMP of the test's folder, its
// user as DESIGNMAP_USER, and NO_COLOR; the test process opens its own
// session on the same database only to read it (or to hold what a test
// needs held), and closes it again before the next run.
#pragma once

#include "TempDir.h"
#include "ToolProcess.h"

#include "VelTriangleMesh.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DesignmapToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The settings of a run as user.
  ToolProcess::Settings Settings(const std::string& user) const;
  // Runs the tool with args as user.
  ToolResult Run(const std::vector<std::string>& args, const std::string& user = "ada");
  // The same, failing the test unless it exits with 0.
  ToolResult Ok(const std::vector<std::string>& args, const std::string& user = "ada");
  // A run with --json that exits with 0; its document.
  nlohmann::json Json(const std::vector<std::string>& args, const std::string& user = "ada");

  // A database with the persons ada (Ada Lovelace) and grace (Grace
  // Hopper) and the product "bracket" with the sample bracket shape.
  void MakeBracket();

  // The catalog text of key with its parameters, as the tool builds it.
  static std::string Catalog(const std::string& key, const std::vector<std::string>& parameters = {});

  // The stored map document of the product named name, read through the
  // library's map document services; empty when it has none.
  // database: another database file than the test's.
  std::string StoredMap(const std::string& name, const std::string& database = std::string());
  nlohmann::json StoredMapJson(const std::string& name, const std::string& database = std::string());
  // The 3D shape of the product named name in the state stamp (its current
  // one when empty), read through the authoring API.
  VelTriangleMesh StoredShape(const std::string& name, const std::string& stamp = std::string());
  // What the database holds, as one text: every product with its
  // attributes, shape states and documents (their files, stamps and
  // reservations), and every person. Equal texts: nothing was changed.
  std::string Snapshot();

  std::string Database() const { return dir.File("plm.db"); }

  TempDir dir;
};

// Whole files at any path, past the tool (WriteFile makes the folders).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// The width and height of the PNG file at path; 0 and 0 when it is none.
std::pair<unsigned, unsigned> PngSize(const std::string& path);
