// The design commands through the branch manager, on the work product of a
// shape size in the database of a map size. Before each timed command, not
// timed: the map is put back to the generated one (DesignDatabase.h: the
// manager reads it, then it is stored once more, so that the command reads
// and loads it), and a changed shape is saved for the product (a design
// point and a branch from the current state), or the picture of its current
// state is drawn (a branch from an earlier design point, which draws none).
// Each command records, beside its time, the picture files it added.
#include "BenchSamples.h"
#include "CommandRows.h"
#include "DesignDatabase.h"
#include "DesignRows.h"

#include "VelPDMBranchGeneralManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Fewer on the largest map, whose commands and resets take longest.
int CommandIterations(unsigned int nodes) { return nodes >= 15000 ? 7 : 11; }

enum class Command { DesignPoint, BranchFromCurrent, BranchFromPoint };

unsigned int PictureCount() {
  unsigned int count = 0;
  std::error_code error;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(designdb::PictureFolder(), error)) {
    if (entry.path().extension() == ".png") ++count;
  }
  return count;
}

// The untimed part before one command; false with error.
bool Before(Command command, unsigned int triangles, std::string& error) {
  if (!designdb::ResetMap(triangles, error)) return false;
  if (command == Command::BranchFromPoint) return designdb::DrawCurrentPicture(triangles, error);
  return designdb::SaveChangedShape(triangles, error);
}

// Runs the command once; false with what went wrong.
bool Run(Command command, unsigned int triangles, std::string& error) {
  VelPDMBranchGeneralManager* manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  productmaps::Selection product = designdb::CurrentSelection(triangles);
  VelUnicodeString description("Frozen for review");
  VelUnicodeString message;
  bool mapChanged = false, second = false;
  if (command == Command::DesignPoint) {
    VelUnicodeString title("Design point");
    bool created = false, unchanged = false, isLeaf = false;
    const HRESULT hr = manager->CreateDesignPoint(product.id, title, true, product.repId, product.repTime, description,
                                                  created, mapChanged, second, unchanged, isLeaf, message);
    if (FAILED(hr) || !created) error = "the design point was not made: " + message.ToUTF8();
    return error.empty();
  }
  VelUnicodeString fallbackTitle("Design point");
  const VelUnicodeString branchName("ConceptBranch_");
  bool branched = false, previousPoint = false;
  HRESULT hr = E_FAIL;
  if (command == Command::BranchFromCurrent) {
    hr = manager->CreateDesignBranch(product.id, true, fallbackTitle, product.repId, description, branchName, branched,
                                     mapChanged, second, previousPoint, message);
    if (SUCCEEDED(hr) && previousPoint) error = "the branch hung below the previous design point";
  } else {
    VelUnicodeString node;
    node.BuildFromNum(designdb::FirstNode(triangles), "%u");
    hr = manager->CreateDesignBranch(node, true, false, fallbackTitle, description, branchName, branched, mapChanged,
                                     second, previousPoint, message);
  }
  if (FAILED(hr) || !branched) error = "the branch was not made: " + message.ToUTF8();
  return error.empty();
}

void Commands(benchmark::State& state, Command command, unsigned int nodes, unsigned int triangles, std::string key) {
  std::string error;
  if (!designdb::Prepare(nodes, error) || !designdb::Select(triangles, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double added = 0;
  for (auto _ : state) {
    if (!Before(command, triangles, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    samples::SettleWrites();
    const unsigned int pictures = PictureCount();
    if (!samples::TimeIteration(state, key, [&] { return Run(command, triangles, error); })) {
      state.SkipWithError(error.c_str());
      return;
    }
    added += static_cast<double>(PictureCount()) - pictures;
  }
  samples::SetValue(key + "/pictures", added / static_cast<double>(state.iterations()));
  state.counters["new_pictures"] = added / static_cast<double>(state.iterations());
}

void DesignPoint(benchmark::State& state, unsigned int nodes, unsigned int triangles, std::string key) {
  Commands(state, Command::DesignPoint, nodes, triangles, key);
}
void BranchFromCurrent(benchmark::State& state, unsigned int nodes, unsigned int triangles, std::string key) {
  Commands(state, Command::BranchFromCurrent, nodes, triangles, key);
}
void BranchFromPoint(benchmark::State& state, unsigned int nodes, unsigned int triangles, std::string key) {
  Commands(state, Command::BranchFromPoint, nodes, triangles, key);
}

}  // namespace

namespace designrows {

void RegisterCommands(unsigned int nodes, unsigned int triangles) {
  rows::Register(Key("DesignPoint", nodes, triangles), CommandIterations(nodes), DesignPoint, nodes, triangles);
  rows::Register(Key("BranchFromCurrent", nodes, triangles), CommandIterations(nodes), BranchFromCurrent, nodes,
                 triangles);
  rows::Register(Key("BranchFromPoint", nodes, triangles), CommandIterations(nodes), BranchFromPoint, nodes, triangles);
}

}  // namespace designrows
