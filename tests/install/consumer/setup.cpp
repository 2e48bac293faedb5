// A test program of another project: it sets up the PLM database with the
// installed authoring component and drives a failure with the installed
// testing component. DESIGNMAP_DB names a fresh database file.
#include <VelPDMDHUtils.h>
#include <VelPLMFaults.h>
#include <VelPLMFixture.h>

#include <cstdio>

int main() {
  VelPLMFixture fixture;
  if (FAILED(fixture.AddPerson("ada", "Ada Lovelace", "ada.png"))) {
    std::printf("consumer_setup: FAILED to add a person: %s\n", fixture.LastError().c_str());
    return 1;
  }
  VelUnicodeString name, image;
  const bool found = VelPDMDHUtils::GetPLMPosInfo("ada", name, image) == S_OK &&
                     name == VelUnicodeString("Ada Lovelace");

  VelPLMFaults::Clear();
  VelPLMFaults::Arm(VelPLMFaultPoint::QueryPersons, E_OUTOFMEMORY);
  const bool failed = FAILED(VelPDMDHUtils::GetPLMPosInfo("ada", name, image)) &&
                      VelPLMFaults::Calls(VelPLMFaultPoint::QueryPersons) == 1;
  const bool refused = VelPLMFaults::Arm("NoSuchPoint", E_FAIL) == E_INVALIDARG;
  VelPLMFaults::Clear();

  const bool ok = found && failed && refused;
  std::printf("consumer_setup: %s (found %d, failed %d, refused %d)\n", ok ? "ok" : "FAILED", found, failed, refused);
  return ok ? 0 : 1;
}
