#include "VelPLMMesh.h"

#include <cstring>

namespace {

constexpr char kMagic[4] = {'D', 'M', 'S', 'H'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 16;

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

std::uint32_t GetU32(const std::string& in, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

bool MeshIsWhole(const VelPLMMesh& mesh) {
  if (mesh.vertices.size() % 3 != 0 || mesh.indices.size() % 3 != 0) return false;
  const std::size_t vertexCount = mesh.vertices.size() / 3;
  for (std::uint32_t index : mesh.indices)
    if (index >= vertexCount) return false;
  return true;
}

}  // namespace

HRESULT VelEncodePLMMesh(const VelPLMMesh& mesh, std::string& bytes) {
  if (!MeshIsWhole(mesh) || mesh.vertices.size() / 3 > UINT32_MAX || mesh.indices.size() / 3 > UINT32_MAX)
    return E_INVALIDARG;
  std::string out(kMagic, sizeof kMagic);
  PutU32(out, kVersion);
  PutU32(out, static_cast<std::uint32_t>(mesh.vertices.size() / 3));
  PutU32(out, static_cast<std::uint32_t>(mesh.indices.size() / 3));
  out.reserve(out.size() + 4 * (mesh.vertices.size() + mesh.indices.size()));
  for (float value : mesh.vertices) {
    std::uint32_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    PutU32(out, raw);
  }
  for (std::uint32_t index : mesh.indices) PutU32(out, index);
  bytes.swap(out);
  return S_OK;
}

HRESULT VelDecodePLMMesh(const std::string& bytes, VelPLMMesh& mesh) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return E_FAIL;
  if (GetU32(bytes, 4) != kVersion) return E_FAIL;
  const std::uint64_t vertexCount = GetU32(bytes, 8);
  const std::uint64_t triangleCount = GetU32(bytes, 12);
  if (bytes.size() != kHeaderSize + 12 * vertexCount + 12 * triangleCount) return E_FAIL;
  VelPLMMesh result;
  result.vertices.resize(3 * vertexCount);
  result.indices.resize(3 * triangleCount);
  std::size_t at = kHeaderSize;
  for (float& value : result.vertices) {
    const std::uint32_t raw = GetU32(bytes, at);
    std::memcpy(&value, &raw, sizeof value);
    at += 4;
  }
  for (std::uint32_t& index : result.indices) {
    index = GetU32(bytes, at);
    at += 4;
  }
  if (!MeshIsWhole(result)) return E_FAIL;
  mesh = std::move(result);
  return S_OK;
}
