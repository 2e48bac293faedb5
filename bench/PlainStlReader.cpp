/*
 * Turns a binary STL file into an indexed mesh, working on the whole file in memory. The byte
 * count is matched with the triangle count first, so the loop can step through 50-byte records
 * without further bounds checks. Corners get their vertex numbers from a hash map keyed by
 * position. The result is built aside and moved out last, so a failure halfway leaves the caller's
 * mesh alone.
 */
#include "PlainStlReader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct Position {
  float x, y, z;
  bool operator==(const Position& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PositionHash {
  std::size_t operator()(const Position& p) const {
    std::uint32_t bits[3];
    // The hash takes the bytes while operator== compares values, so -0 must have become +0 before
    // a lookup, or equal keys could hash apart.
    std::memcpy(bits, &p, sizeof bits);
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t b : bits) h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

bool ReadWholeFile(const std::string& path, std::vector<char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size));
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  return ok;
}

}  // namespace

bool ReadBinaryStlPlainly(const std::string& path, VelTriangleMesh& mesh) {
  std::vector<char> bytes;
  if (!ReadWholeFile(path, bytes) || bytes.size() < 84) return false;
  std::uint32_t count = 0;
  std::memcpy(&count, bytes.data() + 80, 4);
  if (bytes.size() != 84 + 50 * static_cast<std::size_t>(count)) return false;

  VelTriangleMesh read;
  std::unordered_map<Position, std::uint32_t, PositionHash> index;
  index.reserve(count / 2 + 16);
  read.vertices.reserve(static_cast<std::size_t>(count) / 2 * 3 + 48);
  read.triangles.reserve(static_cast<std::size_t>(count) * 3);
  for (std::uint32_t t = 0; t < count; ++t) {
    const char* record = bytes.data() + 84 + 50 * static_cast<std::size_t>(t);
    Position corner[3];
    // Each record starts with a 12-byte normal, which is skipped; the next 36 bytes are the three
    // corners.
    std::memcpy(corner, record + 12, sizeof corner);
    for (Position& p : corner) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
      // -0 and +0 are one position.
      p.x += 0.0f;
      p.y += 0.0f;
      p.z += 0.0f;
    }
    // Skipped before the map is touched, so a corner that no other triangle uses makes no vertex.
    if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2]) continue;
    for (const Position& p : corner) {
      // An existing entry keeps its number; a new position gets the next one, so with 12 floats
      // held it is 4.
      const auto inserted = index.emplace(p, static_cast<std::uint32_t>(read.vertices.size() / 3));
      if (inserted.second) read.vertices.insert(read.vertices.end(), {p.x, p.y, p.z});
      read.triangles.push_back(inserted.first->second);
    }
  }
  if (read.triangles.empty()) return false;
  mesh = std::move(read);
  return true;
}
