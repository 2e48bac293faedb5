// Persons and the connection settings, on the server.
#include "VelPLMPostgresStore.h"

#include "VelPostgresConnection.h"

// Stores persons, keyed by login, and named settings, keyed by name, in two independent tables.
// Writers run in a Change frame and judge the outcome by the number of rows changed; readers run
// in a Read frame and assign their outputs after the query has been checked. A missing person is
// an error, whereas a missing setting is an ordinary answer, S_FALSE.
HRESULT VelPLMPostgresStore::AddPerson(const VelPLMPerson& person) {
  return InFrame("AddPerson", Frame::Change, [&]() -> HRESULT {
    if (person.login.empty()) return Fail(E_INVALIDARG, "the login is empty");
    const VelPostgresResult insert = db_->Run(
        "INSERT INTO persons (login, name, picture) VALUES ($1, $2, $3) ON CONFLICT (login) DO NOTHING",
        VelPostgresParams().Text(person.login).Text(person.name).Bytes(person.picture.data(), person.picture.size()));
    if (!insert.Ok()) return DbFail(insert);
    // ON CONFLICT DO NOTHING turns a duplicate login into zero changed rows. A violated key would
    // instead abort the surrounding transaction on the server.
    if (insert.Changes() != 1) return Fail(E_FAIL, "a person has the login \"" + person.login + "\" already");
    return S_OK;
  });
}

// Replaces name and picture together, so a caller that wants to change one must pass the present
// value of the other. The login only finds the row and cannot be changed here.
HRESULT VelPLMPostgresStore::UpdatePerson(const VelPLMPerson& person) {
  return InFrame("UpdatePerson", Frame::Change, [&]() -> HRESULT {
    const VelPostgresResult update = db_->Run(
        "UPDATE persons SET name = $2, picture = $3 WHERE login = $1",
        VelPostgresParams().Text(person.login).Text(person.name).Bytes(person.picture.data(), person.picture.size()));
    if (!update.Ok()) return DbFail(update);
    // PostgreSQL counts the rows matched, even when the new values equal the old ones, so zero
    // means that the login is unknown.
    if (update.Changes() != 1) return FailUnknown("person", "login", person.login);
    return S_OK;
  });
}

HRESULT VelPLMPostgresStore::GetPerson(const std::string& login, VelPLMPerson& person) {
  return InFrame("GetPerson", Frame::Read, [&]() -> HRESULT {
    const VelPostgresResult query =
        db_->Run("SELECT name, picture FROM persons WHERE login = $1", VelPostgresParams().Text(login));
    const HRESULT hr = FindRow(query, "person", "login", login);
    if (FAILED(hr)) return hr;
    person.login = login;
    person.name = query.Text(0, 0);
    person.picture = query.Text(0, 1);
    return S_OK;
  });
}

HRESULT VelPLMPostgresStore::ListPersons(std::vector<VelPLMPerson>& persons) {
  return InFrame("ListPersons", Frame::Read, [&]() -> HRESULT {
    const VelPostgresResult query = db_->Run("SELECT login, name, picture FROM persons ORDER BY login");
    if (!query.Ok()) return DbFail(query);
    std::vector<VelPLMPerson> result;
    // The braces fill the members in the order of the selected columns, so the SELECT list and the
    // order here must change together.
    for (int row = 0; row < query.Rows(); ++row)
      result.push_back({query.Text(row, 0), query.Text(row, 1), query.Text(row, 2)});
    persons.swap(result);
    return S_OK;
  });
}

// Inserts the setting or overwrites the present one in a single statement. An empty value is
// stored like any other.
HRESULT VelPLMPostgresStore::SetSetting(const std::string& key, const std::string& value) {
  return InFrame("SetSetting", Frame::Change, [&]() -> HRESULT {
    if (key.empty()) return Fail(E_INVALIDARG, "the setting name is empty");
    return Ran(db_->Run("INSERT INTO settings (key, value) VALUES ($1, $2)"
                        " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                        VelPostgresParams().Text(key).Text(value)));
  });
}

// Does not use FindRow, because a setting that was never made is no failure: the value is cleared
// and S_FALSE returned. A setting stored as empty gives the same text but S_OK.
HRESULT VelPLMPostgresStore::GetSetting(const std::string& key, std::string& value) {
  return InFrame("GetSetting", Frame::Read, [&]() -> HRESULT {
    const VelPostgresResult query =
        db_->Run("SELECT value FROM settings WHERE key = $1", VelPostgresParams().Text(key));
    if (!query.Ok()) return DbFail(query);
    if (query.Rows() == 0) {
      value.clear();
      return S_FALSE;
    }
    value = query.Text(0, 0);
    return S_OK;
  });
}
