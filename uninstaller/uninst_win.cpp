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
#include <utility>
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

// Where a handle really lies: its volume, by serial number, and its path on
// that volume ("\TIV\a.dat"), as the file system names the handle, every
// link on the way followed; an empty path when the system cannot tell. One
// form for every handle, the installation's and each entry's alike, whatever
// the length: GetFinalPathNameByHandleW would do below MAX_PATH, but Wine 8
// answers it only there, and relative to the host's mount point, where the
// file name information (no limit) is relative to the drive letter, so a
// place found by one never matches a place found by the other. Not a drive
// letter: a volume may have none, and Wine names no device for a drive that
// is only a link in its "dosdevices" folder (a SUBST drive, say).
Place Locate(HANDLE h)
{
    Place place = { 0, std::wstring() };
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return place;
    place.dwVolume = info.dwVolumeSerialNumber;
    std::vector<DWORD> buf((sizeof(FILE_NAME_INFO) + 32768 * sizeof(WCHAR)) / sizeof(DWORD));
    if (GetFileInformationByHandleEx(h, FileNameInfo, buf.data(), static_cast<DWORD>(buf.size() * sizeof(DWORD)))) {
        const FILE_NAME_INFO* pName = reinterpret_cast<const FILE_NAME_INFO*>(buf.data());
        place.path.assign(pName->FileName, pName->FileNameLength / sizeof(WCHAR));
        while (place.path.size() > 1 && place.path.back() == L'\\') place.path.pop_back();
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

// Both handles are one file: the same volume and file index.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The installation the passes work in: its folder, held (UNINST_HoldFolder)
// while they run, and the place of that handle, below which a pass's first
// folder must lie.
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
    }
    ~Installation()
    {
        if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    bool Held() const { return m_h != INVALID_HANDLE_VALUE && !m_place.path.empty(); }
    // Where a place lies below the installation ("a\b"; "" for the folder
    // itself); false when it lies elsewhere.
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

private:
    HANDLE m_h;
    Place m_place = { 0, std::wstring() };
};

// A folder's listing for the walk (uninstwalk.h): the handle that holds the
// folder (UNINST_HoldFolder), so that it cannot be swapped for a link while
// the walk is below it, that handle's place, against which each of its
// entries is checked, and its search; all closed with it.
class FolderListing {
public:
    FolderListing(HANDLE hHeld, Place place) : m_hHeld(hHeld), m_place(std::move(place)) {}
    FolderListing(FolderListing&& other) noexcept
        : m_hHeld(other.m_hHeld), m_place(std::move(other.m_place)), m_hFind(other.m_hFind),
          m_bListing(other.m_bListing), m_fd(other.m_fd)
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
    const Place& Where() const { return m_place; }

private:
    HANDLE m_hHeld;
    Place m_place;
    HANDLE m_hFind = INVALID_HANDLE_VALUE;
    bool m_bListing = false;
    WIN32_FIND_DATAW m_fd = {};
};

// A path as Wine names a handle: every name on it without the dots that
// end it on the host, the last one without the blanks too ("\a. b .\c ."
// is "\a. b \c"). Both sides of a comparison take this form (the blanks of
// every name dropped): on Windows, whose names keep them, it changes both
// alike.
std::wstring Trimmed(const std::wstring& path)
{
    std::wstring out;
    out.reserve(path.size());
    for (size_t i = 0; i <= path.size(); i++) {
        if (i == path.size() || path[i] == L'\\') {
            while (!out.empty() && (out.back() == L'.' || out.back() == L' ')) out.pop_back();
            if (i < path.size()) out += L'\\';
        } else {
            out += path[i];
        }
    }
    return out;
}

// The handle h, opened by path (the walk's path of an entry), is that entry
// itself: it lies in the held folder of the listing, under the entry's own
// name. where gets its place, for the log. Wine drops the dots and blanks
// that end a name (Trimmed), so it opens a host symbolic link "save." to its
// neighbour "save" as that neighbour, under the same place: a name that
// Wine's form changes is the entry only when the name without them is not
// the same file.
bool IsEntry(HANDLE h, const FolderListing& folder, const std::wstring& path, Place& where)
{
    where = Locate(h);
    const Place& in = folder.Where();
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    const std::wstring bare = Trimmed(name);
    if (where.path.empty() || in.path.empty() || bare.empty() || where.dwVolume != in.dwVolume) return false;
    std::wstring expected = Trimmed(in.path);
    if (expected.back() != L'\\') expected += L'\\';   // but at the volume's root
    if (!SameName(Trimmed(where.path), expected + bare)) return false;
    if (bare == name) return true;
    HANDLE hBare = CreateFileW((path.substr(0, path.size() - name.size()) + bare).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hBare == INVALID_HANDLE_VALUE) {
        const DWORD dwError = GetLastError();
        return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION mine, bares;
    const bool bOther = GetFileInformationByHandle(h, &mine) && GetFileInformationByHandle(hBare, &bares) &&
                        !SameFile(mine, bares);
    CloseHandle(hBare);
    return bOther;
}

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

// Windows 10's disposition that deletes a read-only file as it is (the
// headers here are set for Vista's API).
const FILE_INFO_BY_HANDLE_CLASS kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
const DWORD kDispositionDelete = 0x1;
const DWORD kDispositionIgnoreReadOnly = 0x10;

bool Dispose(HANDLE h)
{
    FILE_DISPOSITION_INFO disposition = { TRUE };
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof(disposition)) != 0;
}

// A read-only file deleted through h. The mark belongs to the file, not to
// the name: a hard link elsewhere shares it, so it is never left cleared.
// Windows 10 deletes the file as it is. Elsewhere the mark is cleared, the
// file disposed of, and the mark put back before the handles close, the
// name going with the last of them. The mark is cleared through the very
// file the check approved, never by name: with a handle of it reopened for
// the right to write attributes (no right to its data); Wine turns that
// right into opening the host file for writing, which the host refuses for
// a read-only file to anyone but root, and sets attributes through any handle
// of the file, so there the handle held serves.
bool DisposeReadOnly(HANDLE h, DWORD dwAttr, const std::wstring& path)
{
    DWORD dwFlags = kDispositionDelete | kDispositionIgnoreReadOnly;
    if (SetFileInformationByHandle(h, kFileDispositionInfoEx, &dwFlags, sizeof(dwFlags))) return true;
    HANDLE hAttr = ReOpenFile(h, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
    HANDLE hSet = hAttr != INVALID_HANDLE_VALUE ? hAttr : h;
    bool bDisposed = false;
    if (!SetAttributes(hSet, dwAttr & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        TraceLastError(path);
    } else {
        bDisposed = Dispose(h);
        const DWORD dwError = GetLastError();
        if (!bDisposed) TraceLastError(path);
        if (!SetAttributes(hSet, dwAttr)) TraceLastError(path);
        SetLastError(dwError);
    }
    if (hAttr != INVALID_HANDLE_VALUE) CloseHandle(hAttr);
    return bDisposed;
}

Removal RemoveThrough(HANDLE h, const FolderListing& folder, const std::wstring& path, bool bFolder)
{
    Place where;
    if (!IsEntry(h, folder, path, where)) {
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
    if (!bFolder && (dwAttr & FILE_ATTRIBUTE_READONLY)) {
        if (DisposeReadOnly(h, dwAttr, path)) return REMOVED;
        return FAILED;
    }
    if (Dispose(h)) return REMOVED;
    const DWORD dwError = GetLastError();
    TraceLastError(path);
    return dwError == ERROR_DIR_NOT_EMPTY ? NOT_EMPTY : FAILED;
}

// Every change the passes make on disk goes through here: a file deleted
// (a read-only one too), an emptied folder removed. The entry is opened
// itself, never what a link leads to, and changed only when that handle is
// the entry the walk listed, in the held folder it was listed in (IsEntry);
// then through that very handle, so that no second lookup by name can be
// led elsewhere. Windows opens a symbolic link or a junction itself, its
// place is its own, and it goes as the link. Wine 8 follows a host symbolic
// link in spite of FILE_FLAG_OPEN_REPARSE_POINT and lists one to a file as
// a plain file (attributes 0x20): the handle is then what the link leads
// to, and its place says so (\tmp\... for a file outside the prefix's
// drives, \...\TIV\ver.bin for a link to an installed file). Such an entry
// is left where it stands, and the log says so.
Removal RemoveEntry(const FolderListing& folder, const std::wstring& path, bool bFolder)
{
    // No right to write anything: deleting needs DELETE, and a read-only
    // mark is changed through a handle reopened for it (DisposeReadOnly).
    HANDLE h = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        TraceLastError(path);
        return FAILED;
    }
    Removal r = RemoveThrough(h, folder, path, bFolder);
    CloseHandle(h);   // the entry goes with its last handle
    return r;
}

typedef UninstWalk<FolderListing> Walk;

// Holds a folder where a pass starts (long form, without its final "\"):
// its listing (the held handle and its place), and its place below the
// installation with a final "\" (empty for the installation itself). False
// (logged) when it cannot be held or lies elsewhere.
bool HoldStart(const Installation& inst, const std::wstring& folder, std::wstring& rel, HANDLE& hHeld, Place& where)
{
    hHeld = UNINST_HoldFolder(folder.c_str());
    if (hHeld == INVALID_HANDLE_VALUE) {
        TraceLastError(folder);
        return false;
    }
    where = Locate(hHeld);
    if (where.path.empty() || !inst.Below(where, rel)) {
        TraceLeft(folder, where);
        CloseHandle(hHeld);
        hHeld = INVALID_HANDLE_VALUE;
        return false;
    }
    if (!rel.empty()) rel += L'\\';
    return true;
}

// Into the folder the walk just found, only through a handle that holds it
// (no link) and is that entry of the folder being walked; false (logged)
// when it is not entered.
bool EnterFolder(Walk& walk)
{
    HANDLE h = UNINST_HoldFolder(walk.Path().c_str());
    if (h == INVALID_HANDLE_VALUE) {
        TraceLastError(walk.Path());
        return false;
    }
    Place where;
    if (!IsEntry(h, walk.Current(), walk.Path(), where)) {
        TraceLeft(walk.Path(), where);
        CloseHandle(h);
        return false;
    }
    walk.Enter(FolderListing(h, where));
    return true;
}

void DeleteFilesBelow(Walk& walk)
{
    for (int step; (step = walk.Next()) != UNINST_END;) {
        if (step != UNINST_ENTRY) continue;
        const DWORD dwAttr = walk.Current().Attributes();
        if (dwAttr & FILE_ATTRIBUTE_DIRECTORY) {
            // A link to a folder is never walked: the folder pass removes
            // the link itself.
            if (!(dwAttr & FILE_ATTRIBUTE_REPARSE_POINT)) EnterFolder(walk);
            continue;
        }
        if (!UNINST_IsDeletable(Narrow(walk.Rel()).c_str(), g_strSkin.c_str())) continue;
        RemoveEntry(walk.Current(), walk.Path(), false);
    }
}

int RemoveDirsBelow(Walk& walk)
{
    int nRemoved = 0;
    for (int step; (step = walk.Next()) != UNINST_END;) {
        // A folder left is checked against the listing it was found in,
        // which the walk is back in.
        if (step == UNINST_LEFT) {
            // Walked because it was not empty: its sub-folders may all have
            // gone since, and with them the last of its entries.
            if (RemoveEntry(walk.Current(), walk.Path(), true) == REMOVED) nRemoved++;
            continue;
        }
        const DWORD dwAttr = walk.Current().Attributes();
        if (!(dwAttr & FILE_ATTRIBUTE_DIRECTORY)) continue;
        Removal r = RemoveEntry(walk.Current(), walk.Path(), true);
        if (r == REMOVED) {
            nRemoved++;
        } else if (r != LEFT && !(dwAttr & FILE_ATTRIBUTE_REPARSE_POINT)) {
            EnterFolder(walk);   // never into a link: what it leads to lies outside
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
    HANDLE h;
    Place where;
    if (!HoldStart(inst, folder, rel, h, where)) return 0;
    Walk walk(folder + L"\\", rel, FolderListing(h, where));
    return pass(walk);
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
    bool bSame = GetFileInformationByHandle(h, &info) && SameFile(info, held);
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
    RunPass(pAppPath, pPattern, [](Walk& walk) {
        DeleteFilesBelow(walk);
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
