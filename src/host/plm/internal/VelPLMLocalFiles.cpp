#include "VelPLMLocalFiles.h"

#include "VelFile.h"

#include <cstdint>
#include <vector>

HRESULT VelPLMReadLocalFile(const VelUnicodeString& path, std::string& bytes) {
  VelFile file = nullptr;
  if (FAILED(VelFOpen(path, "rb", &file)) || file == nullptr) return E_FAIL;
  std::string content;
  std::vector<char> buffer(64 * 1024);
  HRESULT hr = S_OK;
  for (;;) {
    std::size_t read = 0;
    hr = VelFRead(file, buffer.data(), buffer.size(), &read);
    if (FAILED(hr) || read == 0) break;
    content.append(buffer.data(), read);
  }
  const HRESULT closed = VelFClose(file);
  if (FAILED(hr) || FAILED(closed)) return E_FAIL;
  bytes.swap(content);
  return S_OK;
}

HRESULT VelPLMWriteLocalFile(const VelUnicodeString& path, const std::string& bytes) {
  VelFile file = nullptr;
  if (FAILED(VelFOpen(path, "wb", &file)) || file == nullptr) return E_FAIL;
  HRESULT hr = S_OK;
  if (!bytes.empty()) {
    std::size_t written = 0;
    hr = VelFWrite(file, bytes.data(), bytes.size(), &written);
  }
  // Closing puts the new content in place, or discards it after a failed
  // write, so the target is never left half-written.
  const HRESULT closed = VelFClose(file);
  return SUCCEEDED(hr) && SUCCEEDED(closed) ? S_OK : E_FAIL;
}

std::string VelPLMBaseName(const std::string& path) {
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? path : path.substr(last + 1);
}
