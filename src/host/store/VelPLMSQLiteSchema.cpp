// The schema of the PLM database, as the migrations that make it.
#include "VelPLMSQLiteSchema.h"

const std::vector<VelPLMSQLiteMigration>& VelPLMSQLiteMigrations() {
  static const std::vector<VelPLMSQLiteMigration> migrations = {
      {1,
       {
           // One row: the last stamp's instant (microseconds since 1970, UTC)
           // and the count of stamps made, so that stamps stay unique and
           // ordered even when the clock steps back.
           "CREATE TABLE stamp_clock ("
           " id INTEGER PRIMARY KEY CHECK (id = 1),"
           " last_micros INTEGER NOT NULL,"
           " counter INTEGER NOT NULL)",
           "INSERT INTO stamp_clock (id, last_micros, counter) VALUES (1, 0, 0)",
           // seq keeps creation order among objects created in the same
           // microsecond.
           "CREATE TABLE objects ("
           " seq INTEGER PRIMARY KEY,"
           " id TEXT NOT NULL UNIQUE CHECK (length(id) = 32),"
           " type TEXT NOT NULL CHECK (type <> ''),"
           " created TEXT NOT NULL,"
           " modified TEXT NOT NULL,"
           " stamp TEXT NOT NULL UNIQUE)",
           "CREATE INDEX objects_by_type ON objects (type, created, seq)",
           "CREATE TABLE attributes ("
           " object_id TEXT NOT NULL REFERENCES objects (id) ON DELETE CASCADE,"
           " name TEXT NOT NULL CHECK (name <> ''),"
           " value TEXT NOT NULL,"
           " PRIMARY KEY (object_id, name)) WITHOUT ROWID",
           "CREATE INDEX attributes_by_name ON attributes (name, value)",
           // content is NULL until the first save; manual is the flag of the
           // current state, carried along when iterations are restored.
           "CREATE TABLE representations ("
           " id TEXT PRIMARY KEY REFERENCES objects (id) ON DELETE CASCADE,"
           " rep_type TEXT NOT NULL,"
           " flag INTEGER NOT NULL,"
           " content BLOB,"
           " manual INTEGER NOT NULL DEFAULT 0)",
           "CREATE TABLE rep_instances ("
           " seq INTEGER PRIMARY KEY,"
           " id TEXT NOT NULL UNIQUE,"
           " product_id TEXT NOT NULL REFERENCES objects (id) ON DELETE CASCADE,"
           " rep_id TEXT NOT NULL REFERENCES representations (id))",
           "CREATE INDEX rep_instances_by_product ON rep_instances (product_id, seq)",
           "CREATE INDEX rep_instances_by_rep ON rep_instances (rep_id)",
           "CREATE TABLE iterations ("
           " seq INTEGER PRIMARY KEY,"
           " stamp TEXT NOT NULL UNIQUE,"
           " rep_id TEXT NOT NULL REFERENCES representations (id) ON DELETE CASCADE,"
           " modified TEXT NOT NULL,"
           " saved TEXT NOT NULL,"
           " manual INTEGER NOT NULL,"
           " content BLOB NOT NULL)",
           "CREATE INDEX iterations_by_rep ON iterations (rep_id, seq)",
           "CREATE TABLE documents ("
           " id TEXT PRIMARY KEY REFERENCES objects (id) ON DELETE CASCADE,"
           " file_name TEXT NOT NULL CHECK (file_name <> ''),"
           " file BLOB NOT NULL,"
           " reserved_by TEXT NOT NULL DEFAULT '')",
           "CREATE TABLE document_links ("
           " seq INTEGER PRIMARY KEY,"
           " product_id TEXT NOT NULL REFERENCES objects (id) ON DELETE CASCADE,"
           " document_id TEXT NOT NULL REFERENCES documents (id) ON DELETE CASCADE,"
           " UNIQUE (product_id, document_id))",
           "CREATE INDEX document_links_by_document ON document_links (document_id)",
           "CREATE TABLE persons ("
           " login TEXT PRIMARY KEY CHECK (login <> ''),"
           " name TEXT NOT NULL,"
           " picture BLOB NOT NULL)",
           "CREATE TABLE settings ("
           " key TEXT PRIMARY KEY CHECK (key <> ''),"
           " value TEXT NOT NULL)",
           "PRAGMA user_version = 1",
       }},
      {2,
       {
           // The holder process of a reservation (machine and process id, ''
           // and 0 when not known) and when it was taken, in microseconds
           // since 1970 on the stamp clock: what another user needs to tell
           // a live holder from one that is gone or stuck.
           "ALTER TABLE documents ADD COLUMN holder_machine TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE documents ADD COLUMN holder_pid INTEGER NOT NULL DEFAULT 0",
           "ALTER TABLE documents ADD COLUMN reserved_at INTEGER NOT NULL DEFAULT 0",
           // A reservation older than this schema counts from the upgrade: its
           // holder is not known, so it is neither gone nor timed out yet.
           "UPDATE documents SET reserved_at = (SELECT max(last_micros, CAST((julianday('now') - 2440587.5) *"
           " 86400000000.0 AS INTEGER)) FROM stamp_clock) WHERE reserved_by <> ''",
           // Every reservation taken over from another user: who took it and
           // from whom (login, machine, process), when, and why.
           "CREATE TABLE reservation_takeovers ("
           " seq INTEGER PRIMARY KEY,"
           " document_id TEXT NOT NULL REFERENCES documents (id) ON DELETE CASCADE,"
           " taken_at INTEGER NOT NULL,"
           " login TEXT NOT NULL CHECK (login <> ''),"
           " machine TEXT NOT NULL,"
           " pid INTEGER NOT NULL,"
           " from_login TEXT NOT NULL CHECK (from_login <> ''),"
           " from_machine TEXT NOT NULL,"
           " from_pid INTEGER NOT NULL,"
           " from_since INTEGER NOT NULL,"
           " reason TEXT NOT NULL CHECK (reason IN ('holder-gone', 'timed-out')))",
           "CREATE INDEX reservation_takeovers_by_document ON reservation_takeovers (document_id, seq)",
           // The current user belongs to each process, never to the shared
           // database: the row that once held it would name somebody else.
           "DELETE FROM settings WHERE key = 'connection.user'",
           "PRAGMA user_version = 2",
       }},
      {3,
       {
           // A document's bytes live apart from its name and reservation:
           // taking, moving and giving up a reservation then rewrites a small
           // row, never the file, and the name is read without the bytes.
           "CREATE TABLE document_files ("
           " id TEXT PRIMARY KEY REFERENCES documents (id) ON DELETE CASCADE,"
           " file BLOB NOT NULL)",
           "INSERT INTO document_files (id, file) SELECT id, file FROM documents",
           "ALTER TABLE documents DROP COLUMN file",
           // Representation contents, one row per distinct content under its
           // digest (VelPLMContentKey): a save of unchanged content and
           // iterations equal to one another share one copy, and a change of
           // an iteration's metadata never touches its bytes.
           "CREATE TABLE contents ("
           " id INTEGER PRIMARY KEY,"
           " digest BLOB NOT NULL UNIQUE CHECK (length(digest) = 32),"
           " data BLOB NOT NULL)",
           "INSERT INTO contents (digest, data)"
           " SELECT designmap_content_key(data), data FROM"
           " (SELECT content AS data FROM representations WHERE content IS NOT NULL"
           "  UNION ALL SELECT content FROM iterations)"
           " WHERE true ON CONFLICT (digest) DO NOTHING",
           "ALTER TABLE representations ADD COLUMN content_id INTEGER REFERENCES contents (id)",
           "UPDATE representations SET content_id ="
           " (SELECT c.id FROM contents c WHERE c.digest = designmap_content_key(representations.content))"
           " WHERE content IS NOT NULL",
           "ALTER TABLE representations DROP COLUMN content",
           // Made anew, since a column added to a table cannot be NOT NULL
           // and name another table.
           "CREATE TABLE iterations_v3 ("
           " seq INTEGER PRIMARY KEY,"
           " stamp TEXT NOT NULL UNIQUE,"
           " rep_id TEXT NOT NULL REFERENCES representations (id) ON DELETE CASCADE,"
           " modified TEXT NOT NULL,"
           " saved TEXT NOT NULL,"
           " manual INTEGER NOT NULL,"
           " content_id INTEGER NOT NULL REFERENCES contents (id))",
           "INSERT INTO iterations_v3 (seq, stamp, rep_id, modified, saved, manual, content_id)"
           " SELECT i.seq, i.stamp, i.rep_id, i.modified, i.saved, i.manual,"
           " (SELECT c.id FROM contents c WHERE c.digest = designmap_content_key(i.content)) FROM iterations i",
           "DROP TABLE iterations",
           "ALTER TABLE iterations_v3 RENAME TO iterations",
           "CREATE INDEX iterations_by_rep ON iterations (rep_id, seq)",
           "CREATE INDEX iterations_by_content ON iterations (content_id)",
           "CREATE INDEX representations_by_content ON representations (content_id)",
           // A content lives while a representation or an iteration holds
           // it: whichever holder lets go last (a save, a restore, a deleted
           // representation and the iterations that go with it) takes it
           // along, so no copy is lost and none is left behind.
           "CREATE TRIGGER contents_released_by_iteration AFTER DELETE ON iterations BEGIN"
           " DELETE FROM contents WHERE id = OLD.content_id"
           " AND NOT EXISTS (SELECT 1 FROM iterations WHERE content_id = OLD.content_id)"
           " AND NOT EXISTS (SELECT 1 FROM representations WHERE content_id = OLD.content_id); END",
           "CREATE TRIGGER contents_released_by_save AFTER UPDATE OF content_id ON representations"
           " WHEN OLD.content_id IS NOT NULL BEGIN"
           " DELETE FROM contents WHERE id = OLD.content_id"
           " AND NOT EXISTS (SELECT 1 FROM iterations WHERE content_id = OLD.content_id)"
           " AND NOT EXISTS (SELECT 1 FROM representations WHERE content_id = OLD.content_id); END",
           "CREATE TRIGGER contents_released_by_representation AFTER DELETE ON representations"
           " WHEN OLD.content_id IS NOT NULL BEGIN"
           " DELETE FROM contents WHERE id = OLD.content_id"
           " AND NOT EXISTS (SELECT 1 FROM iterations WHERE content_id = OLD.content_id)"
           " AND NOT EXISTS (SELECT 1 FROM representations WHERE content_id = OLD.content_id); END",
           "PRAGMA user_version = 3",
       }},
      {4,
       {
           // Every object carries the standard attributes (name, external
           // id, revision, title, description) from its creation; objects
           // made before that get the ones they lack, empty. No object is
           // saved by it: stamps and dates stay.
           "INSERT INTO attributes (object_id, name, value)"
           " SELECT o.id, s.name, '' FROM objects o CROSS JOIN"
           " (SELECT 'name' AS name UNION ALL SELECT 'external_id' UNION ALL SELECT 'revision'"
           "  UNION ALL SELECT 'title' UNION ALL SELECT 'description') s"
           " WHERE true ON CONFLICT (object_id, name) DO NOTHING",
           "PRAGMA user_version = 4",
       }},
      {5,
       {
           // Which objects changed, in the order the changes were committed
           // (writers take turns on this database): a reader that remembers
           // the last entry it saw learns what changed since, whoever
           // changed it, and keeps what it read of everything else. Every
           // write of what a reader keeps of an object (its row, attributes,
           // representation kind, instances) adds an entry, by trigger, so
           // that no writer can forget to. A first entry makes the log never
           // empty, so a reader always has an entry to look from; the log
           // keeps the last 65,536 entries or more, and a reader whose entry
           // is gone takes everything as changed.
           "CREATE TABLE change_log ("
           " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
           " object_id TEXT NOT NULL)",
           "INSERT INTO change_log (object_id) VALUES ('')",
           "CREATE TRIGGER change_log_object_added AFTER INSERT ON objects BEGIN"
           " INSERT INTO change_log (object_id) VALUES (NEW.id); END",
           "CREATE TRIGGER change_log_object_saved AFTER UPDATE ON objects BEGIN"
           " INSERT INTO change_log (object_id) VALUES (OLD.id);"
           " INSERT INTO change_log (object_id) SELECT NEW.id WHERE NEW.id <> OLD.id; END",
           "CREATE TRIGGER change_log_object_deleted AFTER DELETE ON objects BEGIN"
           " INSERT INTO change_log (object_id) VALUES (OLD.id); END",
           "CREATE TRIGGER change_log_attribute_added AFTER INSERT ON attributes BEGIN"
           " INSERT INTO change_log (object_id) VALUES (NEW.object_id); END",
           "CREATE TRIGGER change_log_attribute_changed AFTER UPDATE ON attributes BEGIN"
           " INSERT INTO change_log (object_id) VALUES (OLD.object_id);"
           " INSERT INTO change_log (object_id) SELECT NEW.object_id WHERE NEW.object_id <> OLD.object_id; END",
           "CREATE TRIGGER change_log_attribute_removed AFTER DELETE ON attributes BEGIN"
           " INSERT INTO change_log (object_id) VALUES (OLD.object_id); END",
           "CREATE TRIGGER change_log_representation_changed AFTER UPDATE ON representations BEGIN"
           " INSERT INTO change_log (object_id) VALUES (OLD.id);"
           " INSERT INTO change_log (object_id) SELECT NEW.id WHERE NEW.id <> OLD.id; END",
           "CREATE TRIGGER change_log_instance_added AFTER INSERT ON rep_instances BEGIN"
           " INSERT INTO change_log (object_id) VALUES (NEW.product_id); END",
           "CREATE TRIGGER change_log_instance_changed AFTER UPDATE ON rep_instances BEGIN"
           " INSERT INTO change_log (object_id) VALUES (OLD.product_id);"
           " INSERT INTO change_log (object_id) SELECT NEW.product_id WHERE NEW.product_id <> OLD.product_id; END",
           "CREATE TRIGGER change_log_instance_removed AFTER DELETE ON rep_instances BEGIN"
           " INSERT INTO change_log (object_id) VALUES (OLD.product_id); END",
           // Every 4,096th entry drops the ones more than 65,536 behind it.
           "CREATE TRIGGER change_log_pruned AFTER INSERT ON change_log WHEN NEW.seq % 4096 = 0 BEGIN"
           " DELETE FROM change_log WHERE seq <= NEW.seq - 65536; END",
           "PRAGMA user_version = 5",
       }},
  };
  return migrations;
}
