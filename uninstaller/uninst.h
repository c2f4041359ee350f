// UNINST: removes what the client put under the application folder and keeps
// the installed files (the keep list of uninstpath.h).
//
//   char strApp[UNINST_APPPATH_SIZE];
//   if (UNINST_GetAppPath(strApp, sizeof(strApp)) && UNINST_PrepareAppPath(strApp, sizeof(strApp))) {
//       char strSkin[UNINST_APPPATH_SIZE];
//       UNINST_GetSkinName(strSkin, sizeof(strSkin));
//       UNINST_SetSkinName(strSkin);       // kept as a whole name
//       UNINST_DeleteAllFiles(strApp);   // files not on the keep list
//       UNINST_RemoveAllDirs(strApp);    // emptied folders, pass after pass
//   }
//
// Nothing outside the installation is ever changed. Every file or folder is
// removed only through a handle of the entry itself, never through a link,
// and only when that handle lies in the held folder the walk listed it in,
// under the name it was listed by (the volume and the place on it, one form
// for every handle and every length): a junction or symbolic link is
// removed as the link, and an entry that the system opens as something else
// (Wine follows a host's symbolic links) is left where it stands, and
// logged. A read-only file goes without any right to write its data, and
// keeps its mark for any other name it has (a hard link). A folder is walked
// only through a handle of its own (UNINST_HoldFolder) that shows it is no
// link and keeps it from being swapped for one while its contents go; the
// walk keeps its own stack, so no depth of folders exhausts the program's.
// Paths of any length are handled in the long-path form ("\\?\"), so no
// path is ever cut to a fixed buffer. Diagnostics go to the debugger output
// only.
#pragma once

#include <windows.h>

#include "uninstpath.h"

// The registry's "apppath", queried read-only (the key is never written).
// 1, or 0 when the key cannot be opened or the value is missing or empty.
int UNINST_GetAppPath(char* pBuf, int nSize);

// Accepts the application folder only when it is absolute, below a drive
// root, exists as a real folder (no reparse point) and holds tiv_launcher.exe
// or env.bin; rewrites pBuf to its full form with a final "\". 0 refuses
// (reason to the debugger output), pBuf then empty.
int UNINST_PrepareAppPath(char* pBuf, int nSize);

// One file pass over pattern "<folder>\*", a folder of the application
// folder pAppPath (or that folder itself).
void UNINST_DeleteFiles(const char* pAppPath, const char* pPattern);
void UNINST_DeleteAllFiles(const char* pAppPath);
// One folder pass over the same; the folders it removed. A folder emptied
// during the pass (its sub-folders gone) goes in the same pass.
int UNINST_RemoveDirs(const char* pAppPath, const char* pPattern);
void UNINST_RemoveAllDirs(const char* pAppPath);

// The registry's "skin" (read-only); 0 when there is none.
int UNINST_GetSkinName(char* pBuf, int nSize);
// The skin file the passes keep (top level, whole name); null or "": none.
void UNINST_SetSkinName(const char* pSkin);

// Opens the folder itself (never through a link) without delete sharing:
// while the handle is open it cannot be renamed or replaced. An invalid
// handle when it is missing, not a folder, or a reparse point (a junction
// or symbolic link). The caller closes it.
HANDLE UNINST_HoldFolder(const wchar_t* pPath);
