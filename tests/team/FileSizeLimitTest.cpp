// A save whose writes fail: the worker saves under a file size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored, so that a write past the limit fails
// instead of ending the process).
#include "TeamDatabase.h"
#include "TeamMapTexts.h"
#include "WorkerReport.h"

#include <string>
#include <vector>

namespace {

class FileSizeLimitTest : public TeamDatabaseTest {};

TEST_F(FileSizeLimitTest, ASaveWhoseWritesFailReportsItAndKeepsThePreviousMap) {
  // Guards against a failed write reported as a save, or storing part of
  // the new map.
  // The database's files stay far below the limits until the new map goes
  // in: the earlier maps are small.
  constexpr std::size_t kBytes = 1024 * 1024;
  const std::size_t mapSize = ChecksummedState("limited", 1, kBytes).size();
  struct Case {
    const char* what;
    std::size_t limit;
  };
  const Case cases[] = {
      {"below the new map: its local file cannot be written", kBytes / 2},
      {"just above the new map: its local file is written, the database cannot take it", mapSize + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = StoredMap();
    const std::string stamp = StoredStamp();
    auto worker = StartWorker("limited", "limited", {"limited", productId, std::to_string(kBytes),
                                                     std::to_string(c.limit)});
    ExpectCleanEnd(*worker, 60);
    EXPECT_EQ(LastValue(worker->Lines(), "result"), HexResult(E_FAIL));
    EXPECT_EQ(StoredMap(), before);
    EXPECT_EQ(StoredStamp(), stamp);
    EXPECT_EQ(IntegrityCheck(), "ok");
    for (const std::string& file : ScratchFiles()) {
      EXPECT_EQ(file.find(".tmp"), std::string::npos) << "a temporary file stayed: " << file;
    }
  }
}

}  // namespace
