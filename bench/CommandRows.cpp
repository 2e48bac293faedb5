// What the groups of rows share: size names and the raw blob yardsticks.
#include "CommandRows.h"

#include "BenchSamples.h"
#include "BenchWorkspace.h"
#include "RawBlobDatabase.h"

namespace rows {

std::string TrianglesName(unsigned int triangles) {
  // Just exact multiples are shortened, so that no digits are lost: 10000 gives "10k", 1500000
  // gives "1500k" and 1500 stays "1500".
  if (triangles >= 1000000 && triangles % 1000000 == 0) return std::to_string(triangles / 1000000) + "M";
  if (triangles >= 1000 && triangles % 1000 == 0) return std::to_string(triangles / 1000) + "k";
  return std::to_string(triangles);
}

std::string BytesName(std::size_t bytes) {
  // Units are decimal and the division drops the rest: 1500000 bytes give "1MB".
  if (bytes >= 1000 * 1000) return std::to_string(bytes / (1000 * 1000)) + "MB";
  return std::to_string(bytes / 1000) + "KB";
}

std::string NodesName(unsigned int nodes) { return std::to_string(nodes) + "nodes"; }

void RegisterForEachSize(std::initializer_list<unsigned int> sizes, std::initializer_list<TriangleRow> rows) {
  for (unsigned int triangles : sizes) {
    for (const TriangleRow& row : rows) {
      Register(std::string(row.name) + "/" + TrianglesName(triangles), row.iterations, row.function, triangles);
    }
  }
}

std::string WithOneLetterMore(const std::string& text) {
  std::string longer = text;
  // For "abcd" the search starts at index 2 and gives "abccd". The break is essential: the
  // insertion moves the found letter to i + 1, where the loop would find it again and grow the
  // text without end.
  for (std::size_t i = longer.size() / 2; i < longer.size(); ++i) {
    if (longer[i] >= 'a' && longer[i] <= 'z') {
      longer.insert(i, 1, longer[i]);
      break;
    }
  }
  return longer;
}

void RawBlobWrite(benchmark::State& state, BytesOfRow bytesOfRow, bool alternate, std::string key) {
  const std::string& bytes = bytesOfRow();
  const std::string other = alternate ? WithOneLetterMore(bytes) : std::string();
  // When alternating, the first timed write stores the longer text, so it differs in size from the
  // untimed write below; otherwise both entries point to the same bytes.
  const std::string* versions[] = {alternate ? &other : &bytes, &bytes};
  RawBlobDatabase raw(workspace::File("raw-write.db"));
  // No return is needed after the error: the benchmark library then gives the timed loop no
  // iterations.
  if (!raw.Ok() || !raw.Write(bytes)) state.SkipWithError(raw.Error().c_str());
  int next = 0;
  samples::TimeEachIteration(state, key, "the raw write failed", [&] { return raw.Write(*versions[next++ % 2]); });
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void RawBlobRead(benchmark::State& state, BytesOfRow bytesOfRow, std::string key) {
  const std::string& bytes = bytesOfRow();
  RawBlobDatabase raw(workspace::File("raw-read.db"));
  if (!raw.Ok() || !raw.Write(bytes)) state.SkipWithError(raw.Error().c_str());
  std::string read;
  // The check is part of the timed operation and compares sizes, not contents.
  samples::TimeEachIteration(state, key, "the raw read did not give the bytes back",
                             [&] { return raw.Read(read) && read.size() == bytes.size(); });
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

}  // namespace rows
