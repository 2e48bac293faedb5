// Persons and the connection settings.
#include "VelPLMSQLiteStore.h"

#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"

#include <sqlite3.h>

// The insert itself finds out whether the login is taken: there is no lookup first, and a
// constraint failure from the table is turned into the readable text about the existing login.
HRESULT VelPLMSQLiteStore::AddPerson(const VelPLMPerson& person) {
  return Change("AddPerson", [&]() -> HRESULT {
    if (person.login.empty()) return Fail(E_INVALIDARG, "the login is empty");
    VelSQLiteStatement insert(*db_, "INSERT INTO persons (login, name, picture) VALUES (?1, ?2, ?3)");
    insert.Bind(1, person.login).Bind(2, person.name).BindBlob(3, person.picture.data(), person.picture.size());
    const int rc = insert.Run();
    // Run may give an extended result code, whose low byte is the primary code: a unique violation
    // is 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
    if ((rc & 0xFF) == SQLITE_CONSTRAINT) return Fail(E_FAIL, "a person has the login \"" + person.login + "\" already");
    return rc == SQLITE_DONE ? S_OK : DbFail(rc);
  });
}

HRESULT VelPLMSQLiteStore::UpdatePerson(const VelPLMPerson& person) {
  return Change("UpdatePerson", [&]() -> HRESULT {
    VelSQLiteStatement update(*db_, "UPDATE persons SET name = ?2, picture = ?3 WHERE login = ?1");
    update.Bind(1, person.login).Bind(2, person.name).BindBlob(3, person.picture.data(), person.picture.size());
    const int rc = update.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    // SQLite counts a row that the WHERE matches even when the new values equal the old ones, so 0
    // means that the login is unknown, not that nothing differed.
    if (db_->Changes() != 1) return FailUnknown("person", "login", person.login);
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::GetPerson(const std::string& login, VelPLMPerson& person) {
  return Read("GetPerson", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT name, picture FROM persons WHERE login = ?1");
    query.Bind(1, login);
    const HRESULT hr = FindRow(query, "person", "login", login);
    if (FAILED(hr)) return hr;
    person.login = login;
    person.name = query.ColumnText(0);
    person.picture = query.ColumnBlob(1);
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::ListPersons(std::vector<VelPLMPerson>& persons) {
  return Read("ListPersons", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT login, name, picture FROM persons ORDER BY login");
    std::vector<VelPLMPerson> result;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW)
      result.push_back({query.ColumnText(0), query.ColumnText(1), query.ColumnBlob(2)});
    if (rc != SQLITE_DONE) return DbFail(rc);
    // The caller's list is replaced only once the query has run to its end; an error after some
    // rows leaves it as it was.
    persons.swap(result);
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::SetSetting(const std::string& key, const std::string& value) {
  return Change("SetSetting", [&]() -> HRESULT {
    if (key.empty()) return Fail(E_INVALIDARG, "the setting name is empty");
    // One statement both adds and replaces, so setting a key to "A" and then to "B" leaves one row
    // with "B". excluded.value is the value that the refused insert carried.
    VelSQLiteStatement upsert(*db_,
                              "INSERT INTO settings (key, value) VALUES (?1, ?2)"
                              " ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    upsert.Bind(1, key).Bind(2, value);
    const int rc = upsert.Run();
    return rc == SQLITE_DONE ? S_OK : DbFail(rc);
  });
}

HRESULT VelPLMSQLiteStore::GetSetting(const std::string& key, std::string& value) {
  return Read("GetSetting", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT value FROM settings WHERE key = ?1");
    query.Bind(1, key);
    const int rc = query.Step();
    // A key without a row is a normal answer here, told apart from a stored empty text by S_FALSE.
    if (rc == SQLITE_DONE) {
      value.clear();
      return S_FALSE;
    }
    if (rc != SQLITE_ROW) return DbFail(rc);
    value = query.ColumnText(0);
    return S_OK;
  });
}
