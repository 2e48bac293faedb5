#include "VelPDMFileReadWriteServices.h"

#include "VelFile.h"

#include <cstdint>
#include <memory>

HRESULT VelPDMFileReadWriteServices::ReadFile(VelUnicodeString path, VelUnicodeString& text) {
  VelFile file = nullptr;
  if (FAILED(VelFOpen(path, "rb", &file))) return E_FAIL;

  std::uint64_t size = 0;
  HRESULT hr = VelFSize(file, &size);
  if (FAILED(hr) || size == 0) {
    VelFClose(file);
    return hr;
  }

  std::unique_ptr<char[]> bytes(new char[size]);
  std::size_t read = 0;
  hr = VelFRead(file, bytes.get(), size, &read);
  VelFClose(file);
  if (FAILED(hr) || read < size) {
    text = VelUnicodeString();
    return E_FAIL;
  }
  if (text.BuildFromUTF8(bytes.get(), size) < 0) {
    text = VelUnicodeString();
    return E_FAIL;
  }
  return hr;
}

HRESULT VelPDMFileReadWriteServices::WriteToFile(VelUnicodeString text, VelUnicodeString path) {
  // Four bytes per character bound the UTF-8 form.
  const std::size_t capacity = 4 * static_cast<std::size_t>(text.GetLengthInChar());
  std::unique_ptr<char[]> bytes(new char[capacity ? capacity : 1]);
  const int length = text.ConvertToUTF8(bytes.get(), capacity);
  if (length < 0) return E_FAIL;

  VelFile file = nullptr;
  const HRESULT hr = VelFOpen(path, "wb", &file);
  if (FAILED(hr)) return hr;

  std::size_t written = 0;
  const bool wrote = SUCCEEDED(VelFWrite(file, bytes.get(), static_cast<std::size_t>(length), &written)) &&
                     written == static_cast<std::size_t>(length);
  // A "wb" file takes the place of the old one only when it is closed after
  // good writes; a close that fails means nothing was stored, and reporting
  // success then would lose the caller's data silently.
  const bool stored = SUCCEEDED(VelFClose(file));
  return (wrote && stored) ? hr : E_FAIL;
}
