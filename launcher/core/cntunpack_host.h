// The host side of the content-pack readers (cntunpack_win.cpp): folder
// creation, the one-step file moves and the debugger output. Not part of the interface.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Creates every missing folder of the path (the part after its last
// separator, "\\" or "/", is a file name), outermost first, logging
// "create directory[%s]\n" for each when bLog. 0 when an ancestor is a
// plain file or a folder cannot be created.
int  CNTUNPACK_MakeFolders(const std::string& path, bool bLog);
// 1 when something (a file or a folder) is at the path.
int  CNTUNPACK_Exists(const std::string& path);
// 1 when a folder is at the path.
int  CNTUNPACK_IsFolder(const std::string& path);
// Removes a file, read-only or not (a read-only file of our own, a backup
// of a read-only installed file, could never be removed otherwise): 1 when
// nothing is at the path afterwards.
int  CNTUNPACK_Remove(const std::string& path);
// Opens a file for reading (a journal, a file a settle checks): null when
// it cannot be opened now (another program holds it, no handle to spare).
std::FILE* CNTUNPACK_OpenRead(const std::string& path);
// Sends what was written to an open file on to the disk: 0 when it failed.
int  CNTUNPACK_SyncFile(std::FILE* f);
// Moves a file over another in one step (the target, when there is one, is
// replaced): 0 when the move failed and both files are as they were.
int  CNTUNPACK_Replace(const std::string& from, const std::string& to);
// The names (no folder) of the plain files in the folder whose name begins
// with pHead and ends with pTail, exactly as written (the long names only).
void CNTUNPACK_ListFiles(const std::string& folder, const char* pHead, const char* pTail,
                         std::vector<std::string>* pNames);
void CNTUNPACK_DebugOut(const char* pText);

#ifndef _WIN32
// The native host's seam for the tests: asked before every open for
// reading, remove and move the host makes (null: none); non-zero refuses
// that one call, as a scanner or another program holding the file for a
// moment would on Windows.
enum CntHostOp { eCNU_HOST_OPEN, eCNU_HOST_REMOVE, eCNU_HOST_MOVE };
typedef int (*CntHostRefuse)(void* pCtx, int nOp, const char* pPath);
void CNTUNPACK_SetRefuse(CntHostRefuse pfn, void* pCtx);
#endif
