// The design map that `designmap serve` shows, and what the page may do
// with it: every answer of GET /api/map and POST /api/action. Each action
// goes through the branch manager's operation of its name, after the
// checks the tool's command of the same name makes (the user is a person,
// no one else holds the map, the node is there), and with the same
// messages; on a read-only map the changing actions are refused before the
// manager is asked.
//
// The manager lives on one thread: a ServedMap is used on that thread only.
#pragma once

#include "CurrentProduct.h"

#include <nlohmann/json.hpp>

#include <string>

class ServedMap {
 public:
  explicit ServedMap(CurrentProduct product) : product_(std::move(product)) {}

  const CurrentProduct& Product() const { return product_; }

  // The map brought up to date with the stored document (another user's
  // newer map is read): {"map", "stamp", "user", "readonly"}, or
  // {"unchanged": true, "stamp"} when since is the stamp of the map held.
  nlohmann::json Map(const std::string& since);

  // The action request names: {"ok", "message", "map", "stamp"} and what
  // the action hands back. status: the HTTP status (200, or 400 for a
  // request that is no action).
  nlohmann::json Act(const nlohmann::json& request, int& status);

 private:
  nlohmann::json Point(const nlohmann::json& request);
  nlohmann::json Branch(const nlohmann::json& request);
  nlohmann::json Comment(const nlohmann::json& request);
  nlohmann::json EditComment(const nlohmann::json& request);
  nlohmann::json Open(const nlohmann::json& request);
  nlohmann::json Past(const nlohmann::json& request);
  nlohmann::json Properties(const nlohmann::json& request);

  // Fails with the reason when the map held is read-only.
  void RequireWritable() const;

  CurrentProduct product_;
};

// The stamp the page is given for a map: the map document's stamp with a
// digest of the text, as the image pass renews pictures (and the text)
// without a new document.
std::string PageStamp(const std::string& documentStamp, const std::string& text);
