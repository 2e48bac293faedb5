#include "VelPDMFileReadWriteServices.h"

#include "VelFile.h"

#include <cstdint>
#include <string>
#include <utility>

HRESULT VelPDMFileReadWriteServices::ReadFile(const VelUnicodeString& path, VelUnicodeString& text) {
  VelFile file = nullptr;
  if (FAILED(VelFOpen(path, "rb", &file))) return E_FAIL;

  std::uint64_t size = 0;
  HRESULT hr = VelFSize(file, &size);
  if (FAILED(hr) || size == 0) {
    VelFClose(file);
    return hr;
  }

  // Read straight into the bytes the text takes over: no copy between the
  // file and the string.
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t read = 0;
  hr = VelFRead(file, &bytes[0], bytes.size(), &read);
  VelFClose(file);
  if (FAILED(hr) || read < bytes.size() || text.BuildFromUTF8(std::move(bytes)) < 0) {
    text = VelUnicodeString();
    return E_FAIL;
  }
  return hr;
}

HRESULT VelPDMFileReadWriteServices::WriteToFile(const VelUnicodeString& text, const VelUnicodeString& path) {
  // The text's own UTF-8 bytes are what the file holds.
  const std::string& bytes = text.Bytes();

  VelFile file = nullptr;
  const HRESULT hr = VelFOpen(path, "wb", &file);
  if (FAILED(hr)) return hr;

  std::size_t written = 0;
  const bool wrote = SUCCEEDED(VelFWrite(file, bytes.data(), bytes.size(), &written)) && written == bytes.size();
  // A "wb" file takes the place of the old one only when it is closed after
  // good writes; a close that fails means nothing was stored, and reporting
  // success then would lose the caller's data silently.
  const bool stored = SUCCEEDED(VelFClose(file));
  return (wrote && stored) ? hr : E_FAIL;
}
