// Map texts written out by hand, for tests that compare whole texts.
#pragma once

#include <string>

struct InitialMapArgs {
  std::string path = "http://designmap.invalid/Branching/images/";
  std::string name = "Bracket";
  std::string imageUrl = "rep_stamp.png";
  std::string description = "First state";
  std::string productId = "DmProduct@@prd-1@@A";
  std::string repId = "DmShape@@rep-1@@A";
  std::string repTime = "stamp-1";
  // Menu entry texts of the entries 1 to 7.
  std::string menuText[7] = {"View read-only", "Create design branch", "Comments", "All comments",
                             "Create design point", "Open and edit", "Properties"};
};

// The initial map of a product, assembled piece by piece as the map document
// builds it, before compaction: it still holds the two spaces outside quotes
// that compaction removes.
std::string InitialMapText(const InitialMapArgs& args);

// The same text with the spaces outside quotes removed.
std::string CompactInitialMapText(const InitialMapArgs& args);
