#include "VelPLMMesh.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr char kMagic[4] = {'D', 'M', 'S', 'H'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 16;

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4,
              "the layout stores IEEE 754 single-precision floats");

// On a little-endian host the arrays in memory are already the stored
// layout, so they travel with one copy each; any other host goes number by
// number.
constexpr bool kLittleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

void PutU32(char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

std::uint32_t GetU32(const unsigned char* in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return value;
}

// Appends count 32-bit numbers from values in the layout's byte order.
void PutArray(std::string& out, const void* values, std::size_t count) {
  if (count == 0) return;
  if (kLittleEndianHost) {
    out.append(static_cast<const char*>(values), 4 * count);
    return;
  }
  const auto* in = static_cast<const unsigned char*>(values);
  char word[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t raw = 0;
    std::memcpy(&raw, in + 4 * i, 4);
    PutU32(word, raw);
    out.append(word, 4);
  }
}

bool IndicesInRange(const std::vector<std::uint32_t>& indices, std::size_t vertexCount) {
  // One pass for the largest index, which vectorises, instead of a test and
  // a branch per index.
  std::uint32_t largest = 0;
  for (std::uint32_t index : indices) largest = index > largest ? index : largest;
  return indices.empty() || largest < vertexCount;
}

bool MeshIsWhole(const VelPLMMesh& mesh) {
  if (mesh.vertices.size() % 3 != 0 || mesh.indices.size() % 3 != 0) return false;
  return IndicesInRange(mesh.indices, mesh.vertices.size() / 3);
}

}  // namespace

HRESULT VelEncodePLMMesh(const VelPLMMesh& mesh, std::string& bytes) {
  if (!MeshIsWhole(mesh) || mesh.vertices.size() / 3 > UINT32_MAX || mesh.indices.size() / 3 > UINT32_MAX)
    return E_INVALIDARG;
  std::string out;
  out.reserve(kHeaderSize + 4 * (mesh.vertices.size() + mesh.indices.size()));
  char header[kHeaderSize];
  std::memcpy(header, kMagic, sizeof kMagic);
  PutU32(header + 4, kVersion);
  PutU32(header + 8, static_cast<std::uint32_t>(mesh.vertices.size() / 3));
  PutU32(header + 12, static_cast<std::uint32_t>(mesh.indices.size() / 3));
  out.append(header, kHeaderSize);
  PutArray(out, mesh.vertices.data(), mesh.vertices.size());
  PutArray(out, mesh.indices.data(), mesh.indices.size());
  bytes.swap(out);
  return S_OK;
}

namespace {

// The arrays of a decoded mesh that its user is done with, kept by each
// thread for its next decode (VelKeepPLMMeshStorage): a large shape's
// arrays fresh from the system cost a page fault per 4 KB, and sized from
// nothing, a pass of zeros besides, which together cost more than reading
// the shape. Their content is left as it was: the decode writes over it.
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

VelPLMMesh& Spare() {
  thread_local VelPLMMesh spare;
  return spare;
}

std::size_t StorageBytes(const VelPLMMesh& mesh) {
  return sizeof(float) * mesh.vertices.capacity() + sizeof(std::uint32_t) * mesh.indices.capacity();
}

// Each array comes straight into its place, kChunk bytes at a time; another
// byte order is put right there, and the indices are checked while the
// chunk is still in the cache.
constexpr std::size_t kChunk = std::size_t{256} << 10;

}  // namespace

void VelKeepPLMMeshStorage(VelPLMMesh&& mesh) {
  if (StorageBytes(mesh) > kKeptBytes || StorageBytes(mesh) <= StorageBytes(Spare())) return;
  Spare().vertices.swap(mesh.vertices);
  Spare().indices.swap(mesh.indices);
}

HRESULT VelDecodePLMMesh(std::size_t size, const VelPLMMeshSource& read, VelPLMMesh& mesh) {
  unsigned char header[kHeaderSize];
  if (size < kHeaderSize || !read(header, kHeaderSize, 0) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
    return E_FAIL;
  if (GetU32(header + 4) != kVersion) return E_FAIL;
  const std::uint64_t vertexCount = GetU32(header + 8);
  const std::uint64_t triangleCount = GetU32(header + 12);
  if (size != kHeaderSize + 12 * vertexCount + 12 * triangleCount) return E_FAIL;
  VelPLMMesh result;
  // The kept arrays serve when they are not far larger than needed.
  if (StorageBytes(Spare()) <= 2 * (size - kHeaderSize) + kChunk) std::swap(result, Spare());
  const auto giveBack = [&result] { VelKeepPLMMeshStorage(std::move(result)); };
  result.vertices.resize(3 * vertexCount);
  result.indices.resize(3 * triangleCount);
  std::uint32_t largest = 0;
  const auto fill = [&](void* values, std::size_t count, std::size_t offset, bool indices) {
    auto* bytes = static_cast<unsigned char*>(values);
    for (std::size_t done = 0; done < 4 * count;) {
      const std::size_t piece = std::min(kChunk, 4 * count - done);
      unsigned char* chunk = bytes + done;
      if (!read(chunk, piece, offset + done)) return false;
      if (!kLittleEndianHost) {
        for (std::size_t i = 0; i < piece; i += 4) {
          const std::uint32_t raw = GetU32(chunk + i);
          std::memcpy(chunk + i, &raw, 4);
        }
      }
      if (indices) {
        // One pass for the largest index, which vectorises, instead of a
        // test and a branch per index.
        const auto* values32 = reinterpret_cast<const std::uint32_t*>(chunk);
        for (std::size_t i = 0; i < piece / 4; ++i) largest = values32[i] > largest ? values32[i] : largest;
      }
      done += piece;
    }
    return true;
  };
  const bool whole = fill(result.vertices.data(), result.vertices.size(), kHeaderSize, false) &&
                     fill(result.indices.data(), result.indices.size(), kHeaderSize + 12 * vertexCount, true);
  if (!whole || (triangleCount > 0 && largest >= vertexCount)) {
    giveBack();
    return E_FAIL;
  }
  std::swap(mesh, result);
  giveBack();
  return S_OK;
}

HRESULT VelDecodePLMMesh(const void* data, std::size_t size, VelPLMMesh& mesh) {
  const auto* bytes = static_cast<const char*>(data);
  return VelDecodePLMMesh(
      size,
      [bytes](void* to, std::size_t count, std::size_t offset) {
        std::memcpy(to, bytes + offset, count);
        return true;
      },
      mesh);
}

HRESULT VelDecodePLMMesh(const std::string& bytes, VelPLMMesh& mesh) {
  return VelDecodePLMMesh(bytes.data(), bytes.size(), mesh);
}
