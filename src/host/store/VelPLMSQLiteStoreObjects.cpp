// PLM objects: creation, attributes, deletion and search.
#include "VelPLMSQLiteStore.h"

#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"

#include <sqlite3.h>

HRESULT VelPLMSQLiteStore::CreateObject(const std::string& type, const VelPLMAttributes& attributes,
                                        std::string& id) {
  return Change("CreateObject", [&] { return InsertObject(type, attributes, id); });
}

HRESULT VelPLMSQLiteStore::GetObjectInfo(const std::string& id, VelPLMObjectInfo& info) {
  return Read("GetObjectInfo", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT type, created, modified, stamp FROM objects WHERE id = ?1");
    query.Bind(1, id);
    const HRESULT hr = FindRow(query, "object", "id", id);
    if (FAILED(hr)) return hr;
    info.id = id;
    info.type = query.ColumnText(0);
    info.created = query.ColumnText(1);
    info.modified = query.ColumnText(2);
    info.stamp = query.ColumnText(3);
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::GetAttribute(const std::string& id, const std::string& name, std::string& value) {
  return Read("GetAttribute", [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Object, id);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement query(*db_, "SELECT value FROM attributes WHERE object_id = ?1 AND name = ?2");
    query.Bind(1, id).Bind(2, name);
    const int rc = query.Step();
    if (rc == SQLITE_DONE) {
      value.clear();
      return S_FALSE;
    }
    if (rc != SQLITE_ROW) return DbFail(rc);
    value = query.ColumnText(0);
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::GetAttributes(const std::string& id, VelPLMAttributes& attributes) {
  return Read("GetAttributes", [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Object, id);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement query(*db_, "SELECT name, value FROM attributes WHERE object_id = ?1 ORDER BY name");
    query.Bind(1, id);
    VelPLMAttributes result;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) result.emplace_back(query.ColumnText(0), query.ColumnText(1));
    if (rc != SQLITE_DONE) return DbFail(rc);
    attributes.swap(result);
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::SetAttributes(const std::string& id, const VelPLMAttributes& attributes,
                                         std::string& stamp) {
  return Change("SetAttributes", [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Object, id);
    if (FAILED(hr)) return hr;
    hr = WriteAttributes(id, attributes);
    if (FAILED(hr)) return hr;
    return FinishSave(id, stamp);
  });
}

HRESULT VelPLMSQLiteStore::DeleteObject(const std::string& id) {
  return Change("DeleteObject", [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Object, id);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement used(*db_, "SELECT 1 FROM rep_instances WHERE rep_id = ?1 LIMIT 1");
    used.Bind(1, id);
    int rc = used.Step();
    if (rc == SQLITE_ROW) return Fail(E_FAIL, "the representation \"" + id + "\" is still aggregated by a product");
    if (rc != SQLITE_DONE) return DbFail(rc);
    VelSQLiteStatement remove(*db_, "DELETE FROM objects WHERE id = ?1");
    remove.Bind(1, id);
    rc = remove.Run();
    return rc == SQLITE_DONE ? S_OK : DbFail(rc);
  });
}

namespace {

// The GLOB pattern that matches what the search pattern matches: GLOB
// compares every character exactly (SQLite's LIKE folds ASCII letters), and
// its "?" is one character as "_" is. "*", "?" and "[" of the pattern become
// one-character classes, which GLOB reads literally. false when the pattern
// ends with a lone escape character, which matches nothing.
bool GlobOf(const std::string& pattern, char escape, std::string& glob) {
  glob.clear();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (escape != '\0' && c == escape) {
      if (++i == pattern.size()) return false;
      c = pattern[i];
    } else if (c == '%') {
      glob.push_back('*');
      continue;
    } else if (c == '_') {
      glob.push_back('?');
      continue;
    }
    if (c == '*' || c == '?' || c == '[') {
      glob.push_back('[');
      glob.push_back(c);
      glob.push_back(']');
    } else {
      glob.push_back(c);
    }
  }
  return true;
}

}  // namespace

HRESULT VelPLMSQLiteStore::Search(const VelPLMSearch& query, std::vector<std::string>& ids) {
  return Read("Search", [&]() -> HRESULT {
    if (query.type.empty()) return Fail(E_INVALIDARG, "the PLM type is empty");
    if (query.attribute.empty()) return Fail(E_INVALIDARG, "the attribute name is empty");
    if (query.limit < 1) return Fail(E_INVALIDARG, "the result limit is below 1");
    // A byte of a longer UTF-8 character would escape half a character.
    if (static_cast<unsigned char>(query.escape) > 0x7F) return Fail(E_INVALIDARG, "the escape character is not ASCII");
    std::string glob;
    std::vector<std::string> result;
    if (GlobOf(query.pattern, query.escape, glob)) {
      // A pattern without wildcards (the usual search by a name) matches
      // the one value it spells: compared with =, its few rows are found in
      // the index on (name, value) first (CROSS JOIN keeps that order; the
      // planner would walk every object of the type in creation order), and
      // the statement is not prepared again for each pattern, as a GLOB
      // over a bound pattern is.
      const bool exact = glob.find_first_of("*?[") == std::string::npos;
      VelSQLiteStatement select(*db_, exact ? "SELECT o.id FROM attributes a CROSS JOIN objects o ON a.object_id = o.id"
                                              " WHERE o.type = ?1 AND a.name = ?2 AND a.value = ?3"
                                              " ORDER BY o.created, o.seq LIMIT ?4"
                                            : "SELECT o.id FROM objects o JOIN attributes a ON a.object_id = o.id"
                                              " WHERE o.type = ?1 AND a.name = ?2 AND a.value GLOB ?3"
                                              " ORDER BY o.created, o.seq LIMIT ?4");
      select.Bind(1, query.type).Bind(2, query.attribute).Bind(3, glob).Bind(4, std::int64_t{query.limit});
      int rc;
      while ((rc = select.Step()) == SQLITE_ROW) result.push_back(select.ColumnText(0));
      if (rc != SQLITE_DONE) return DbFail(rc);
    }
    ids.swap(result);
    return S_OK;
  });
}

namespace {

// values as one JSON array of strings, bound to the search as one text:
// quotes, backslashes and control characters escaped, every other byte as
// it is (the texts are UTF-8).
std::string JsonArrayOf(const std::vector<std::string>& values) {
  static const char kHex[] = "0123456789abcdef";
  std::string json = "[";
  for (const std::string& value : values) {
    if (json.size() > 1) json.push_back(',');
    json.push_back('"');
    for (char c : value) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        json.push_back('\\');
        json.push_back(c);
      } else if (byte < 0x20) {
        json += "\\u00";
        json.push_back(kHex[byte >> 4]);
        json.push_back(kHex[byte & 0xF]);
      } else {
        json.push_back(c);
      }
    }
    json.push_back('"');
  }
  json.push_back(']');
  return json;
}

}  // namespace

HRESULT VelPLMSQLiteStore::SearchValues(const VelPLMValuesSearch& query, std::vector<std::string>& ids) {
  return Read("SearchValues", [&]() -> HRESULT {
    if (query.type.empty()) return Fail(E_INVALIDARG, "the PLM type is empty");
    if (query.attribute.empty()) return Fail(E_INVALIDARG, "the attribute name is empty");
    if (query.limit < 1) return Fail(E_INVALIDARG, "the result limit is below 1");
    std::vector<std::string> result;
    if (!query.values.empty()) {
      // Each distinct value with the place of its first occurrence (the tie
      // break among objects created at the same time); its few rows are
      // found in the index on (name, value) first, which CROSS JOIN keeps.
      VelSQLiteStatement select(*db_,
                                "SELECT o.id FROM (SELECT value, MIN(key) AS place FROM json_each(?3) GROUP BY value) v"
                                " CROSS JOIN attributes a CROSS JOIN objects o"
                                " WHERE a.name = ?2 AND a.value = v.value AND o.id = a.object_id AND o.type = ?1"
                                " ORDER BY o.created, v.place, o.seq LIMIT ?4");
      select.Bind(1, query.type).Bind(2, query.attribute).Bind(3, JsonArrayOf(query.values));
      select.Bind(4, std::int64_t{query.limit});
      int rc;
      while ((rc = select.Step()) == SQLITE_ROW) result.push_back(select.ColumnText(0));
      if (rc != SQLITE_DONE) return DbFail(rc);
    }
    ids.swap(result);
    return S_OK;
  });
}
