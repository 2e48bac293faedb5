// PLM objects on the server: creation, attributes, deletion and search.
#include "VelPLMPostgresStore.h"

#include "VelPostgresConnection.h"

#include <cstdint>

HRESULT VelPLMPostgresStore::CreateObject(const std::string& type, const VelPLMAttributes& attributes,
                                          std::string& id) {
  return InFrame("CreateObject", Frame::Change, [&] { return InsertObject(type, attributes, id); });
}

HRESULT VelPLMPostgresStore::GetObjectInfo(const std::string& id, VelPLMObjectInfo& info) {
  return InFrame("GetObjectInfo", Frame::Read, [&]() -> HRESULT {
    const VelPostgresResult query = db_->Run("SELECT type, created, modified, stamp FROM objects WHERE id = $1",
                                             VelPostgresParams().Text(id));
    const HRESULT hr = FindRow(query, "object", "id", id);
    if (FAILED(hr)) return hr;
    info.id = id;
    info.type = query.Text(0, 0);
    info.created = query.Text(0, 1);
    info.modified = query.Text(0, 2);
    info.stamp = query.Text(0, 3);
    return S_OK;
  });
}

HRESULT VelPLMPostgresStore::GetAttribute(const std::string& id, const std::string& name, std::string& value) {
  return InFrame("GetAttribute", Frame::Read, [&]() -> HRESULT {
    // One statement tells an unknown object from a missing attribute.
    const VelPostgresResult query = db_->Run(
        "SELECT a.value FROM objects o LEFT JOIN attributes a ON a.object_id = o.id AND a.name = $2 WHERE o.id = $1",
        VelPostgresParams().Text(id).Text(name));
    const HRESULT hr = FindRow(query, "object", "id", id);
    if (FAILED(hr)) return hr;
    if (query.IsNull(0, 0)) {
      value.clear();
      return S_FALSE;
    }
    value = query.Text(0, 0);
    return S_OK;
  });
}

HRESULT VelPLMPostgresStore::GetAttributes(const std::string& id, VelPLMAttributes& attributes) {
  return InFrame("GetAttributes", Frame::Read, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Object, id);
    if (FAILED(hr)) return hr;
    const VelPostgresResult query = db_->Run(
        "SELECT name, value FROM attributes WHERE object_id = $1 ORDER BY name", VelPostgresParams().Text(id));
    if (!query.Ok()) return DbFail(query);
    VelPLMAttributes result;
    for (int row = 0; row < query.Rows(); ++row) result.emplace_back(query.Text(row, 0), query.Text(row, 1));
    attributes.swap(result);
    return S_OK;
  });
}

HRESULT VelPLMPostgresStore::SetAttributes(const std::string& id, const VelPLMAttributes& attributes,
                                           std::string& stamp) {
  return InFrame("SetAttributes", Frame::Change, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Object, id);
    if (FAILED(hr)) return hr;
    hr = WriteAttributes(id, attributes);
    if (FAILED(hr)) return hr;
    return FinishSave(id, stamp);
  });
}

HRESULT VelPLMPostgresStore::DeleteObject(const std::string& id) {
  return InFrame("DeleteObject", Frame::Change, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Object, id);
    if (FAILED(hr)) return hr;
    const VelPostgresResult used =
        db_->Run("SELECT 1 FROM rep_instances WHERE rep_id = $1 LIMIT 1", VelPostgresParams().Text(id));
    if (!used.Ok()) return DbFail(used);
    if (used.Rows() > 0) return Fail(E_FAIL, "the representation \"" + id + "\" is still aggregated by a product");
    return Ran(db_->Run("DELETE FROM objects WHERE id = $1", VelPostgresParams().Text(id)));
  });
}

namespace {

// The LIKE pattern, with "!" as its escape character, that matches what the
// search pattern matches: every character of the search's own escapes
// becomes literal, and "%", "_" and "!" that stand for themselves are
// escaped. LIKE on the schema's byte-wise texts compares every character
// exactly, and its "_" is one character. false when the pattern ends with a
// lone escape character, which matches nothing.
bool LikeOf(const std::string& pattern, char escape, std::string& like) {
  like.clear();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (escape != '\0' && c == escape) {
      if (++i == pattern.size()) return false;
      c = pattern[i];
    } else if (c == '%' || c == '_') {
      like.push_back(c);
      continue;
    }
    if (c == '%' || c == '_' || c == '!') like.push_back('!');
    like.push_back(c);
  }
  return true;
}

}  // namespace

HRESULT VelPLMPostgresStore::Search(const VelPLMSearch& query, std::vector<std::string>& ids) {
  return InFrame("Search", Frame::Read, [&]() -> HRESULT {
    if (query.type.empty()) return Fail(E_INVALIDARG, "the PLM type is empty");
    if (query.attribute.empty()) return Fail(E_INVALIDARG, "the attribute name is empty");
    if (query.limit < 1) return Fail(E_INVALIDARG, "the result limit is below 1");
    // A byte of a longer UTF-8 character would escape half a character.
    if (static_cast<unsigned char>(query.escape) > 0x7F) return Fail(E_INVALIDARG, "the escape character is not ASCII");
    std::string like;
    std::vector<std::string> result;
    if (LikeOf(query.pattern, query.escape, like)) {
      const VelPostgresResult select = db_->Run(
          "SELECT o.id FROM objects o JOIN attributes a ON a.object_id = o.id"
          " WHERE o.type = $1 AND a.name = $2 AND a.value LIKE $3 ESCAPE '!'"
          " ORDER BY o.created, o.seq LIMIT $4",
          VelPostgresParams().Text(query.type).Text(query.attribute).Text(like).Int(query.limit));
      if (!select.Ok()) return DbFail(select);
      for (int row = 0; row < select.Rows(); ++row) result.push_back(select.Text(row, 0));
    }
    ids.swap(result);
    return S_OK;
  });
}

namespace {

void AppendInt32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// values in the server's binary form of a one-dimensional text[] (which
// the parameters travel in): dimensions, no NULLs, the element type text,
// the length and first index, then each value's length and bytes. The
// values reach the server as data, never as SQL or an array literal.
std::string TextArrayOf(const std::vector<std::string>& values) {
  constexpr std::uint32_t kTextOid = 25;
  std::string out;
  AppendInt32(out, 1);  // dimensions
  AppendInt32(out, 0);  // no NULLs
  AppendInt32(out, kTextOid);
  AppendInt32(out, static_cast<std::uint32_t>(values.size()));
  AppendInt32(out, 1);  // first index
  for (const std::string& value : values) {
    AppendInt32(out, static_cast<std::uint32_t>(value.size()));
    out += value;
  }
  return out;
}

}  // namespace

HRESULT VelPLMPostgresStore::SearchValues(const VelPLMValuesSearch& query, std::vector<std::string>& ids) {
  return InFrame("SearchValues", Frame::Read, [&]() -> HRESULT {
    if (query.type.empty()) return Fail(E_INVALIDARG, "the PLM type is empty");
    if (query.attribute.empty()) return Fail(E_INVALIDARG, "the attribute name is empty");
    if (query.limit < 1) return Fail(E_INVALIDARG, "the result limit is below 1");
    std::vector<std::string> result;
    if (!query.values.empty()) {
      // Each distinct value (compared byte-wise, as the attributes are) with
      // the place of its first occurrence: the tie break among objects
      // created at the same time.
      const std::string values = TextArrayOf(query.values);
      const VelPostgresResult select = db_->Run(
          "SELECT o.id FROM (SELECT value COLLATE \"C\" AS value, MIN(place) AS place"
          " FROM unnest($3::text[]) WITH ORDINALITY AS u(value, place) GROUP BY 1) v"
          " JOIN attributes a ON a.name = $2 AND a.value = v.value"
          " JOIN objects o ON o.id = a.object_id"
          " WHERE o.type = $1 ORDER BY o.created, v.place, o.seq LIMIT $4",
          VelPostgresParams().Text(query.type).Text(query.attribute).Bytes(values.data(), values.size())
              .Int(query.limit));
      if (!select.Ok()) return DbFail(select);
      for (int row = 0; row < select.Rows(); ++row) result.push_back(select.Text(row, 0));
    }
    ids.swap(result);
    return S_OK;
  });
}
