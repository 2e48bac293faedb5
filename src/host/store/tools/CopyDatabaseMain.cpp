// designmap-copy-db: copies a whole PLM database into a new one
// (VelPLMStoreCopy.h), for instance a team's database file onto the server
// that every seat is to use from then on.
//
//   designmap-copy-db <from> <to>
//
// Each of from and to is a database file or a server's connection URI
// (postgresql://host[:port]/database); a password comes from libpq's
// password file or PGPASSWORD, never from the command line. The target must
// be new: a missing file, or a database (schema) with no table or with an
// empty PLM database. Prints what it copied, table by table; exit code 0
// after a copy, 1 when it failed (the reason on the standard error, and the
// target left without any of it), 2 for a wrong command line.
#include "VelPLMStoreCopy.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: designmap-copy-db <from> <to>\n"
                "Copies every object, attribute, content, iteration, document, reservation, person and setting\n"
                "of the PLM database <from> into the new database <to>; each is a file or a postgresql:// URI.\n");
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: designmap-copy-db <from> <to>\n");
    return 2;
  }
  VelPLMCopyCounts counts;
  std::string error;
  if (FAILED(VelPLMCopyDatabase(argv[1], argv[2], counts, error))) {
    std::fprintf(stderr, "designmap-copy-db: %s\n", error.c_str());
    return 1;
  }
  for (const auto& count : counts)
    std::printf("%-22s %lld\n", count.first.c_str(), static_cast<long long>(count.second));
  std::printf("copied\n");
  return 0;
}
