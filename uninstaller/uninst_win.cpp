// GetFinalPathNameByHandleW, Get/SetFileInformationByHandle and
// CompareStringOrdinal came with Vista. The build's headers are set for XP's
// API, but the programs need Vista all the same: their C++ runtime imports
// GetTickCount64.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600

#include "uninst.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "reg.h"
#include "uninstwalk.h"

namespace {

void Trace(const char* pFormat, const char* pText)
{
    char buf[UNINST_APPPATH_SIZE + 256];
    std::snprintf(buf, sizeof(buf), pFormat, pText);
    OutputDebugStringA(buf);
}

std::string ForLog(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    s.resize(static_cast<size_t>(n - 1));
    return s;
}

void TraceLastError(const std::wstring& path)
{
    DWORD dwError = GetLastError();
    char strMsg[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0, strMsg,
                   sizeof(strMsg), nullptr);
    std::string line = "uninstaller: " + ForLog(path) + ": " + strMsg;
    OutputDebugStringA(line.c_str());
    SetLastError(dwError);
}

// Where a handle really lies (Locate).
struct Place {
    DWORD dwVolume;
    std::wstring path;
};

// An entry whose handle is not the entry the walk listed: it stays.
void TraceLeft(const std::wstring& path, const Place& where)
{
    char strVolume[16];
    std::snprintf(strVolume, sizeof(strVolume), "%08lX", static_cast<unsigned long>(where.dwVolume));
    std::string line = "uninstaller: " + ForLog(path) + ": left where it stands: its handle is " +
                       (where.path.empty() ? std::string("nowhere") : ForLog(where.path) + " on volume " + strVolume) +
                       "\n";
    OutputDebugStringA(line.c_str());
}

std::wstring Wide(const char* p)
{
    int n = MultiByteToWideChar(CP_ACP, 0, p, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, p, -1, &w[0], n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

// The keep list is matched on code-page bytes. No best-fit mapping: a
// character outside the code page must not turn into "\" or a letter of a
// kept name.
std::string Narrow(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    s.resize(static_cast<size_t>(n - 1));
    return s;
}

// The long-path form of a full path: no MAX_PATH limit and no name rewriting.
std::wstring LongForm(const std::wstring& full)
{
    if (full.compare(0, 4, L"\\\\?\\") == 0) return full;
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The skin file the registry names (UNINST_SetSkinName); empty: none.
std::string g_strSkin;

// Where a handle really lies: its volume, by serial number, and its final
// path on that volume ("\TIV\a.dat"); an empty path when the system cannot
// tell. Not a drive letter: a volume may have none, and Wine names no device
// for a drive that is only a link in its "dosdevices" folder (a SUBST drive,
// say). A SUBST drive, a mapped network drive or a link higher up the path
// give the same place as the real path.
Place Locate(HANDLE h)
{
    Place place = { 0, std::wstring() };
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return place;
    place.dwVolume = info.dwVolumeSerialNumber;
    std::wstring s(MAX_PATH, L'\0');
    // Too small a buffer gets the size needed, terminator included; a name
    // that grew in between asks again.
    for (int nTry = 0; nTry < 4; nTry++) {
        DWORD n = GetFinalPathNameByHandleW(h, &s[0], static_cast<DWORD>(s.size()), VOLUME_NAME_NONE);
        if (n == 0) break;
        if (n < s.size()) {
            s.resize(n);
            place.path = s;
            return place;
        }
        s.resize(n);
    }
    // Wine 8 answers only paths that fit in MAX_PATH here (ERROR_MORE_DATA
    // past it, whatever the buffer). The name the handle was opened by, every
    // link on the way followed, is the same place in the same form.
    std::vector<DWORD> buf((sizeof(FILE_NAME_INFO) + 32768 * sizeof(WCHAR)) / sizeof(DWORD));
    if (GetFileInformationByHandleEx(h, FileNameInfo, buf.data(), static_cast<DWORD>(buf.size() * sizeof(DWORD)))) {
        const FILE_NAME_INFO* pName = reinterpret_cast<const FILE_NAME_INFO*>(buf.data());
        place.path.assign(pName->FileName, pName->FileNameLength / sizeof(WCHAR));
    }
    return place;
}

// Names compared as Windows compares them: ordinal, each character's case
// folded by the system's own table.
bool SameName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// The installation the passes work in: its folder, held (UNINST_HoldFolder)
// while they run, and the place of that handle, against which every entry
// is checked before anything about it changes.
class Installation {
public:
    explicit Installation(const std::wstring& folder) : m_h(UNINST_HoldFolder(folder.c_str()))
    {
        if (m_h == INVALID_HANDLE_VALUE) {
            TraceLastError(folder);
            return;
        }
        m_place = Locate(m_h);
        if (m_place.path.empty()) TraceLastError(folder);
        while (!m_place.path.empty() && m_place.path.back() == L'\\') m_place.path.pop_back();
    }
    ~Installation()
    {
        if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    bool Held() const { return m_h != INVALID_HANDLE_VALUE && !m_place.path.empty(); }
    // Where a place lies below the installation ("a\b.dat"; "" for the
    // folder itself); false when it lies elsewhere.
    bool Below(const Place& where, std::wstring& rel) const
    {
        const std::wstring& root = m_place.path;
        if (!Held() || where.dwVolume != m_place.dwVolume || where.path.size() < root.size() ||
            !SameName(where.path.substr(0, root.size()), root)) {
            return false;
        }
        if (where.path.size() == root.size()) {
            rel.clear();
            return true;
        }
        if (where.path[root.size()] != L'\\' || where.path.size() == root.size() + 1) return false;
        rel = where.path.substr(root.size() + 1);
        return true;
    }
    // The handle is what lies at rel below the installation ("a\b"; "" for
    // the folder itself); where gets its place, for the log.
    bool IsAt(HANDLE h, std::wstring rel, Place& where) const
    {
        where = Locate(h);
        while (!rel.empty() && rel.back() == L'\\') rel.pop_back();
        std::wstring found;
        return !where.path.empty() && Below(where, found) && SameName(found, rel);
    }

private:
    HANDLE m_h;
    Place m_place = { 0, std::wstring() };
};

enum Removal { REMOVED, NOT_EMPTY, LEFT, FAILED };

// The attributes FileBasicInfo sets; the others (folder, link, compression)
// belong to the file system.
const DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool SetAttributes(HANDLE h, DWORD dwAttr)
{
    FILE_BASIC_INFO info = {};   // times of 0: left as they are
    info.FileAttributes = (dwAttr & kSettable) != 0 ? (dwAttr & kSettable) : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof(info)) != 0;
}

Removal RemoveThrough(HANDLE h, const Installation& inst, const std::wstring& path, const std::wstring& rel,
                      bool bFolder)
{
    Place where;
    if (!inst.IsAt(h, rel, where)) {
        TraceLeft(path, where);
        return LEFT;
    }
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof(info))) {
        TraceLastError(path);
        return FAILED;
    }
    const DWORD dwAttr = info.FileAttributes;
    if (((dwAttr & FILE_ATTRIBUTE_DIRECTORY) != 0) != bFolder) {
        TraceLeft(path, where);   // swapped since it was listed
        return LEFT;
    }
    const bool bReadOnly = !bFolder && (dwAttr & FILE_ATTRIBUTE_READONLY);
    if (bReadOnly && !SetAttributes(h, dwAttr & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        TraceLastError(path);
        return FAILED;
    }
    FILE_DISPOSITION_INFO disposition = { TRUE };
    if (SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof(disposition))) return REMOVED;
    const DWORD dwError = GetLastError();
    TraceLastError(path);
    if (bReadOnly) SetAttributes(h, dwAttr);
    return dwError == ERROR_DIR_NOT_EMPTY ? NOT_EMPTY : FAILED;
}

// Every change the passes make on disk goes through here: a file's
// read-only attribute cleared, a file deleted, an emptied folder removed.
// The entry is opened itself, never what a link leads to, and changed only
// when that handle is the entry the walk listed, at its place inside the
// installation (Locate: its final path); then through that very handle, so
// that no second lookup by name can be led elsewhere. Windows opens a
// symbolic link or a junction itself, its final path is its own, and it goes
// as the link. Wine 8 follows a host symbolic link in spite of
// FILE_FLAG_OPEN_REPARSE_POINT and lists one to a file as a plain file
// (attributes 0x20): the handle is then what the link leads to, and its
// final path says so (Z:\tmp\... for a file outside the prefix's drives,
// C:\...\TIV\ver.bin for a link to an installed file). Such an entry is
// left where it stands, and the log says so.
Removal RemoveEntry(const Installation& inst, const std::wstring& path, const std::wstring& rel, bool bFolder,
                    DWORD dwListed)
{
    // Write access to the attributes only where the listing says they
    // change: deleting needs no more than DELETE.
    DWORD dwAccess = DELETE | FILE_READ_ATTRIBUTES;
    if (!bFolder && (dwListed & FILE_ATTRIBUTE_READONLY)) dwAccess |= FILE_WRITE_ATTRIBUTES;
    HANDLE h = CreateFileW(path.c_str(), dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        TraceLastError(path);
        return FAILED;
    }
    Removal r = RemoveThrough(h, inst, path, rel, bFolder);
    CloseHandle(h);   // the entry goes with its last handle
    return r;
}

// A folder's listing for the walk (uninstwalk.h): the handle that holds the
// folder (UNINST_HoldFolder), so that it cannot be swapped for a link while
// the walk is below it, and its search; both closed with it.
class FolderListing {
public:
    explicit FolderListing(HANDLE hHeld) : m_hHeld(hHeld) {}
    FolderListing(FolderListing&& other) noexcept
        : m_hHeld(other.m_hHeld), m_hFind(other.m_hFind), m_bListing(other.m_bListing), m_fd(other.m_fd)
    {
        other.m_hHeld = INVALID_HANDLE_VALUE;
        other.m_hFind = INVALID_HANDLE_VALUE;
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    FolderListing& operator=(FolderListing&&) = delete;
    ~FolderListing()
    {
        if (m_hFind != INVALID_HANDLE_VALUE) FindClose(m_hFind);
        if (m_hHeld != INVALID_HANDLE_VALUE) CloseHandle(m_hHeld);
    }

    bool Next(const std::wstring& folder, std::wstring& name)
    {
        bool bFound;
        if (!m_bListing) {
            m_bListing = true;
            m_hFind = FindFirstFileW((folder + L"*").c_str(), &m_fd);
            bFound = m_hFind != INVALID_HANDLE_VALUE;
        } else {
            bFound = m_hFind != INVALID_HANDLE_VALUE && FindNextFileW(m_hFind, &m_fd);
        }
        if (bFound) name = m_fd.cFileName;
        return bFound;
    }
    // The entry last given, as the listing shows it.
    DWORD Attributes() const { return m_fd.dwFileAttributes; }

private:
    HANDLE m_hHeld;
    HANDLE m_hFind = INVALID_HANDLE_VALUE;
    bool m_bListing = false;
    WIN32_FIND_DATAW m_fd = {};
};

typedef UninstWalk<FolderListing> Walk;

// Holds a folder where a pass starts (long form, without its final "\"):
// the held handle, and its place below the installation with a final "\"
// (empty for the installation itself). An invalid handle (logged) when it
// cannot be held or lies elsewhere.
HANDLE HoldStart(const Installation& inst, const std::wstring& folder, std::wstring& rel)
{
    HANDLE h = UNINST_HoldFolder(folder.c_str());
    if (h == INVALID_HANDLE_VALUE) {
        TraceLastError(folder);
        return h;
    }
    Place where = Locate(h);
    if (where.path.empty() || !inst.Below(where, rel)) {
        TraceLeft(folder, where);
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    if (!rel.empty()) rel += L'\\';
    return h;
}

// Into the folder the walk just found, only through a handle that holds it
// (no link) and lies at its place in the installation; false (logged) when
// it is not entered.
bool EnterFolder(const Installation& inst, Walk& walk)
{
    HANDLE h = UNINST_HoldFolder(walk.Path().c_str());
    if (h == INVALID_HANDLE_VALUE) {
        TraceLastError(walk.Path());
        return false;
    }
    Place where;
    if (!inst.IsAt(h, walk.Rel(), where)) {
        TraceLeft(walk.Path(), where);
        CloseHandle(h);
        return false;
    }
    walk.Enter(FolderListing(h));
    return true;
}

void DeleteFilesBelow(const Installation& inst, Walk& walk)
{
    for (int step; (step = walk.Next()) != UNINST_END;) {
        if (step != UNINST_ENTRY) continue;
        const DWORD dwAttr = walk.Current().Attributes();
        if (dwAttr & FILE_ATTRIBUTE_DIRECTORY) {
            // A link to a folder is never walked: the folder pass removes
            // the link itself.
            if (!(dwAttr & FILE_ATTRIBUTE_REPARSE_POINT)) EnterFolder(inst, walk);
            continue;
        }
        if (!UNINST_IsDeletable(Narrow(walk.Rel()).c_str(), g_strSkin.c_str())) continue;
        RemoveEntry(inst, walk.Path(), walk.Rel(), false, dwAttr);
    }
}

int RemoveDirsBelow(const Installation& inst, Walk& walk)
{
    int nRemoved = 0;
    for (int step; (step = walk.Next()) != UNINST_END;) {
        if (step == UNINST_LEFT) {
            // Walked because it was not empty: its sub-folders may all have
            // gone since, and with them the last of its entries.
            if (RemoveEntry(inst, walk.Path(), walk.Rel(), true, 0) == REMOVED) nRemoved++;
            continue;
        }
        const DWORD dwAttr = walk.Current().Attributes();
        if (!(dwAttr & FILE_ATTRIBUTE_DIRECTORY)) continue;
        Removal r = RemoveEntry(inst, walk.Path(), walk.Rel(), true, dwAttr);
        if (r == REMOVED) {
            nRemoved++;
        } else if (r != LEFT && !(dwAttr & FILE_ATTRIBUTE_REPARSE_POINT)) {
            EnterFolder(inst, walk);   // never into a link: what it leads to lies outside
        }
    }
    return nRemoved;
}

// The folder of a pattern "<folder>\*" in the long form, without its final "\".
std::wstring PatternFolder(const char* pPattern)
{
    std::wstring w = LongForm(Wide(pPattern));
    if (!w.empty() && w.back() == L'*') w.pop_back();
    while (w.size() > 4 && w.back() == L'\\') w.pop_back();
    return w;
}

// Runs a pass over the folder of pPattern ("<folder>\\*"), only below the
// installation at pAppPath, both held while it runs: the pass's result, 0
// when the folder is not walked.
template <class Pass>
int RunPass(const char* pAppPath, const char* pPattern, Pass pass)
{
    Installation inst(PatternFolder(pAppPath));
    if (!inst.Held()) return 0;
    std::wstring folder = PatternFolder(pPattern), rel;
    HANDLE h = HoldStart(inst, folder, rel);
    if (h == INVALID_HANDLE_VALUE) return 0;
    Walk walk(folder + L"\\", rel, FolderListing(h));
    return pass(inst, walk);
}

}  // namespace

namespace {

// The held handle is the folder the path names, compared by identity
// (volume serial number and file index), never by spelling: a SUBST drive, a
// mapped network drive or a link higher up the path (a legacy folder
// junction) give the same folder other names. The path is opened again
// normally, every link on it followed; a path whose own entry is a link
// resolves to another folder than a handle of the link itself, and so does a
// folder swapped for a link between the two opens.
bool IsSameFolder(const BY_HANDLE_FILE_INFORMATION& held, const wchar_t* pPath)
{
    HANDLE h = CreateFileW(pPath, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool bSame = GetFileInformationByHandle(h, &info) && info.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
                 info.nFileIndexHigh == held.nFileIndexHigh && info.nFileIndexLow == held.nFileIndexLow;
    CloseHandle(h);
    return bSame;
}

// The path's own entry, as its folder lists it, is no link. A system that
// follows a link in spite of FILE_FLAG_OPEN_REPARSE_POINT (Wine with a link of
// the host's file system) hands out the target's handle, which the identity
// alone would take for the folder; the entry still shows the link.
bool EntryIsLink(const wchar_t* pPath)
{
    std::wstring path = pPath;
    while (path.size() > 4 && path.back() == L'\\') path.pop_back();
    DWORD dwAttr = GetFileAttributesW(path.c_str());
    return dwAttr == INVALID_FILE_ATTRIBUTES || (dwAttr & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

HANDLE UNINST_HoldFolder(const wchar_t* pPath)
{
    // The folder itself, never what a link points at; shared for reading
    // and writing (its entries are opened by their paths and deleted) but
    // not for deleting, so it can be neither renamed nor replaced while held.
    HANDLE h = CreateFileW(pPath, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || EntryIsLink(pPath) || !IsSameFolder(info, pPath)) {
        CloseHandle(h);
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

int UNINST_GetSkinName(char* pBuf, int nSize) { return REG_GetInstallValue("skin", pBuf, nSize); }

void UNINST_SetSkinName(const char* pSkin) { g_strSkin = pSkin != nullptr ? pSkin : ""; }

int UNINST_GetAppPath(char* pBuf, int nSize)
{
    // REG_GetAppPath opens the key with read access only: without write
    // rights the uninstaller still works, and it never changes the key.
    return REG_GetAppPath(pBuf, nSize);
}

int UNINST_PrepareAppPath(char* pBuf, int nSize)
{
    char strChecked[UNINST_APPPATH_SIZE];
    int r = UNINST_CheckAppPath(pBuf, strChecked, sizeof(strChecked));
    if (r != UNINST_PATH_OK) {
        Trace("uninstaller: application folder refused: %s\n", UNINST_PathResultText(r));
        if (nSize > 0) pBuf[0] = '\0';
        return 0;
    }
    // The full form (".." and the like already refused): the keep list
    // matches the paths below exactly this text.
    std::wstring w = Wide(strChecked);
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    std::wstring full(n + 1, L'\0');
    n = n ? GetFullPathNameW(w.c_str(), n + 1, &full[0], nullptr) : 0;
    full.resize(n);
    std::string strFull = Narrow(full);
    r = UNINST_CheckAppPath(strFull.c_str(), strChecked, sizeof(strChecked));
    if (n == 0 || r != UNINST_PATH_OK) {
        Trace("uninstaller: application folder refused: %s\n", r != UNINST_PATH_OK ? UNINST_PathResultText(r)
                                                                                : "no full form");
        pBuf[0] = '\0';
        return 0;
    }
    std::wstring longForm = LongForm(Wide(strChecked));
    // Without its final "\": with it, the lookup would resolve a link and
    // report the folder it points at.
    DWORD dwAttr = GetFileAttributesW(longForm.substr(0, longForm.size() - 1).c_str());
    const char* pWhy = nullptr;
    if (dwAttr == INVALID_FILE_ATTRIBUTES) pWhy = "missing";
    else if (!(dwAttr & FILE_ATTRIBUTE_DIRECTORY)) pWhy = "not a folder";
    else if (dwAttr & FILE_ATTRIBUTE_REPARSE_POINT) pWhy = "a link";
    else if (GetFileAttributesW((longForm + L"tiv_launcher.exe").c_str()) == INVALID_FILE_ATTRIBUTES &&
             GetFileAttributesW((longForm + L"env.bin").c_str()) == INVALID_FILE_ATTRIBUTES) {
        pWhy = "holds neither tiv_launcher.exe nor env.bin";
    }
    if (pWhy != nullptr || static_cast<int>(std::strlen(strChecked)) + 1 > nSize) {
        Trace("uninstaller: application folder refused: %s\n", pWhy != nullptr ? pWhy : "too long");
        pBuf[0] = '\0';
        return 0;
    }
    std::memcpy(pBuf, strChecked, std::strlen(strChecked) + 1);
    return 1;
}

void UNINST_DeleteFiles(const char* pAppPath, const char* pPattern)
{
    RunPass(pAppPath, pPattern, [](const Installation& inst, Walk& walk) {
        DeleteFilesBelow(inst, walk);
        return 0;
    });
}

void UNINST_DeleteAllFiles(const char* pAppPath)
{
    std::string pattern = std::string(pAppPath) + "*";
    UNINST_DeleteFiles(pAppPath, pattern.c_str());
}

int UNINST_RemoveDirs(const char* pAppPath, const char* pPattern)
{
    return RunPass(pAppPath, pPattern, RemoveDirsBelow);
}

void UNINST_RemoveAllDirs(const char* pAppPath)
{
    std::string pattern = std::string(pAppPath) + "*";
    int nRemoved;
    do {
        nRemoved = UNINST_RemoveDirs(pAppPath, pattern.c_str());
    } while (nRemoved != 0);
}
