// Copying a whole PLM database into a new one, between any two backends: a
// database file onto a server when a team moves to one, or back.
//
// The copy keeps everything as it is: every object with its id, type,
// dates, stamp and attributes; every content, representation, instance and
// iteration; every document with its file, links, reservation (holder,
// process, machine and time) and takeovers; every person and setting; and
// the stamp clock, so that the stamps the new database makes sort after the
// copied ones. Seats that move to the copy find the same database.
#pragma once

#include "VelHRESULT.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Rows copied, table by table, in the order they were copied.
using VelPLMCopyCounts = std::vector<std::pair<std::string, std::int64_t>>;

// Copies the database at from into the one at to; each is a file or a
// server URI (VelPLMStoreOpen.h). Both are opened first, and so brought to
// this program's schema (a missing file, or a schema with no table, becomes
// an empty database). The source is read in one snapshot, the target
// written in one transaction. S_OK with counts. E_FAIL with error (one line
// that names the database at fault, never a password) when either cannot be
// opened, both are the same, the target holds objects, contents, persons or
// settings already, or a row cannot be read or written: the target is then
// left without any of the copy.
HRESULT VelPLMCopyDatabase(const std::string& from, const std::string& to, VelPLMCopyCounts& counts,
                           std::string& error);
