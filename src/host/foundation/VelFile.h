// The host's whole-file calls.
//
// Paths are host paths: the backslash is a separator as well as the slash, so
// the library's Windows-style paths work unchanged here. A path that starts
// with one backslash ("\name") names the root of the current drive, which on
// this platform is the folder of the DESIGNMAP_DRIVE_ROOT setting (default
// "/"); a drive letter ("C:\name" or "C:/name") names that same folder. See
// VelFilePath for the conversion.
//
// Every call returns S_OK on success and E_FAIL on failure, never throws, and
// leaves no handle open after VelFClose.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUnicodeString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// An open file. Owned by the caller between VelFOpen and VelFClose.
struct VelFileHandle;
typedef VelFileHandle* VelFile;

// Opens path. mode is one of:
//   "rb"       read from the start;
//   "wb"       create or replace: the bytes go to a new file beside path, and
//              VelFClose puts it in place of path in one step, so a reader
//              never sees a half-written file; when a write failed, VelFClose
//              discards the new file, leaves path as it was and fails; the
//              new file takes the permissions of the one it replaces;
//   "wbn"      create or replace as "wb", in one step and with the same
//              failures, but not flushed to the disk ("no commit"): "wb"
//              makes the new content and its name durable before VelFClose
//              returns, "wbn" leaves that to the system, so after a crash of
//              the machine (not of the process) path may hold its old
//              content. For scratch copies of data whose durable copy lives
//              elsewhere, such as a document's file fetched from the PLM
//              database; everything else uses "wb";
//   "ab", "a"  append, creating the file when it is missing.
// "r" and "w" are taken as "rb" and "wb" (there is no text mode here).
// Fails for another mode, a missing file ("rb"), a missing folder, or a path
// that names a folder; on failure *file is null.
DESIGNMAP_HOST_API HRESULT VelFOpen(const VelUnicodeString& path, const char* mode, VelFile* file);

// Size in bytes of an open file (for "wb", of what was written so far).
DESIGNMAP_HOST_API HRESULT VelFSize(VelFile file, std::uint64_t* size);

// Reads up to size bytes; *read receives the number read (fewer at the end of
// the file, 0 past it). A read error fails, as does a handle not opened with
// "rb".
DESIGNMAP_HOST_API HRESULT VelFRead(VelFile file, void* buffer, std::size_t size, std::size_t* read);

// Writes size bytes; *written receives the number written. A short write
// fails, as does a handle opened with "rb"; for "wb" and "wbn" it also makes
// VelFClose discard the new content.
DESIGNMAP_HOST_API HRESULT VelFWrite(VelFile file, const void* buffer, std::size_t size,
                                     std::size_t* written);

// Closes the file (and, for "wb" and "wbn", puts the new content in place).
// Fails when the data could not be stored; the handle is released in every
// case.
DESIGNMAP_HOST_API HRESULT VelFClose(VelFile file);

// Closes a file opened with "wb" or "wbn" without putting the new content in
// place: path stays as it was, and no temporary file is left. For another
// mode the same as VelFClose. S_OK (E_FAIL for a null handle); the handle is
// released in every case.
DESIGNMAP_HOST_API HRESULT VelFDiscard(VelFile file);

// Copies the file source to target, replacing target in one step as "wb"
// does: on failure target is left as it was. flags must be 0 (no options
// exist); another value fails.
DESIGNMAP_HOST_API HRESULT VelFCopy(const wchar_t* source, const wchar_t* target, int flags);

// Deletes the file at path. A missing file fails.
DESIGNMAP_HOST_API HRESULT _VelDeleteFile(const VelUnicodeString& path);

// The names (without folder) of the files directly in folder, sorted; folders
// and other entries that are not plain files are left out. S_OK; E_FAIL when
// folder cannot be read (names emptied).
DESIGNMAP_HOST_API HRESULT VelListFiles(const VelUnicodeString& folder, std::vector<VelUnicodeString>& names);

// The names of the folders directly in folder, sorted. S_OK; E_FAIL when
// folder cannot be read (names emptied).
DESIGNMAP_HOST_API HRESULT VelListFolders(const VelUnicodeString& folder, std::vector<VelUnicodeString>& names);

// Removes folder when it is empty. S_OK; E_FAIL when it holds anything, is
// missing or cannot be removed (it then stays as it was).
DESIGNMAP_HOST_API HRESULT VelRemoveEmptyFolder(const VelUnicodeString& folder);
