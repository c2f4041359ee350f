#include "cntunpack.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cmnassert.h"
#include "cmnfile.h"
#include "cntpack.h"
#include "cntunpack_host.h"
#include "contentslist.h"
#include "log.h"
#include "md5.h"
#include "sjis.h"
#include "slide.h"

namespace {

enum {
    CNU_PATH_CONTENTS = 2048,   // folder + name of a content pack's file, terminator included
    CNU_PATH_VERSION = 260,     // the same for the client-version pack
    // CreateDirectoryA makes no folder whose path has 248 characters or more
    // (room for an 8.3 name is kept below the 260): a client file in a
    // folder that long could never be written.
    CNU_FOLDER_VERSION = 248,
    CNU_TOKEN_CONTENTS = 2047,  // longest name or caption token
    CNU_TOKEN_VERSION = 259,
    CNU_COPY_CHUNK = 65536,
};

// Closes a stdio file on every way out.
struct StdFile {
    FILE* f;
    explicit StdFile(FILE* f_) : f(f_) {}
    ~StdFile() { if (f != nullptr) std::fclose(f); }
    StdFile(const StdFile&) = delete;
    StdFile& operator=(const StdFile&) = delete;
};

bool IsSep(char c) { return c == '\\' || c == '/'; }

// The packed form's name, as every program names it (CMNFILE_PackedName).
std::string cnu_WithExt(const std::string& name, const char* pExt)
{
    std::string out(name.size() + std::strlen(pExt) + 1, '\0');
    if (!CMNFILE_PackedName(&out[0], static_cast<int>(out.size()), name.c_str(), pExt)) return name + pExt;
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool cnu_Stopped(const int* pbStop) { return pbStop != nullptr && __atomic_load_n(pbStop, __ATOMIC_RELAXED) != 0; }

// The folder part of a path, its last separator included ("" for none).
std::string cnu_FolderOf(const std::string& path)
{
    size_t nEnd = 0;
    for (const char* p = path.c_str(); *p != '\0'; p = SJIS_Next(p)) {
        if (IsSep(*p)) nEnd = static_cast<size_t>(p - path.c_str()) + 1;
    }
    return path.substr(0, nEnd);
}

// A work name of our own beside the target. It names the content it
// belongs to (token) and is numbered per entry, so that neither two entries
// of one pack nor two contents with files in one folder ever share one: a
// swap never touches another content's work files, whatever state that
// content's own swap was left in. An empty token is the form journals of
// the first release used ("~tiv,<entry>.<kind>", shared by every content),
// still read so that such a journal is settled. Every work name begins
// with the reserved prefix (CNTUNPACK_IsWorkName), which no name in a pack
// may hold.
std::string cnu_SideName(const std::string& target, const std::string& token, size_t nEntry, const char* pKind)
{
    std::string tail = "~tiv,";
    if (!token.empty()) tail += token + ",";
    tail += std::to_string(nEntry) + "." + pKind;
    return cnu_FolderOf(target) + tail;
}

// Writes nSize bytes of the pack, from its current position, to a new file.
// 1 when the whole file was written; otherwise no file is left behind (a
// cut copy must not pass for the file). The pack's position is not kept.
// A stop asked for between two chunks ends the copy as a failure.
int cnu_CopyOut(FILE* in, int32_t nSize, const std::string& path, const int* pbStop)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    std::vector<char> buf(nSize < CNU_COPY_CHUNK ? nSize : CNU_COPY_CHUNK);
    int32_t nLeft = nSize;
    bool bOk = true;
    while (bOk && nLeft > 0) {
        size_t n = static_cast<size_t>(nLeft) < buf.size() ? static_cast<size_t>(nLeft) : buf.size();
        bOk = !cnu_Stopped(pbStop) && std::fread(buf.data(), 1, n, in) == n && std::fwrite(buf.data(), 1, n, out) == n;
        nLeft -= static_cast<int32_t>(n);
    }
    if (std::fclose(out) != 0) bOk = false;
    if (!bOk) CNTUNPACK_Remove(path);
    return bOk ? 1 : 0;
}

int cnu_WriteBuffer(const uint8_t* pData, int32_t nSize, const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    bool bOk = std::fwrite(pData, 1, static_cast<size_t>(nSize), out) == static_cast<size_t>(nSize);
    if (std::fclose(out) != 0) bOk = false;
    if (!bOk) CNTUNPACK_Remove(path);
    return bOk ? 1 : 0;
}

// The game executable: its LZSS stream goes to the work file tmp, is
// decoded into tmp2 and encoded again into out, so that the stored file is
// the encoder's own output. 1 when out was written whole; a damaged stream
// or a failed write leaves neither out nor the work files.
int cnu_StoreSbn(FILE* in, int32_t nSize, const std::string& tmp, const std::string& tmp2, const std::string& out,
                 const int* pbStop)
{
    if (!cnu_CopyOut(in, nSize, tmp, pbStop)) return 0;
    int bOk = 0;
    if (SLIDE_OpenInFile(tmp.c_str()) && SLIDE_OpenOutFile(tmp2.c_str())) bOk = SLIDE_DecodeFile();
    SLIDE_CloseInFile();
    if (!SLIDE_CloseOutFile()) bOk = 0;
    if (!bOk) LOG_Write("THREADM_UnpackContents::err::damaged executable stream\n");
    if (bOk && !cnu_Stopped(pbStop)) {
        bOk = 0;
        if (SLIDE_OpenInFile(tmp2.c_str()) && SLIDE_OpenOutFile(out.c_str())) bOk = SLIDE_EncodeFile();
        SLIDE_CloseInFile();
        if (!SLIDE_CloseOutFile()) bOk = 0;
    } else {
        bOk = 0;
    }
    if (!bOk) CNTUNPACK_Remove(out);
    CNTUNPACK_Remove(tmp);
    CNTUNPACK_Remove(tmp2);
    return bOk;
}

// A caption cut to its field without halving a double-byte character.
std::string cnu_FitCaption(const std::string& s)
{
    const int nMax = CLPD_SENTENCE_LEN - 1;
    int i = 0;
    const int n = static_cast<int>(s.size());
    while (i < n) {
        int w = SJIS_IsLead(static_cast<unsigned char>(s[i])) && i + 1 < n ? 2 : 1;
        if (i + w > nMax) break;
        i += w;
    }
    return s.substr(0, i);
}

// What one file of the pack will note in the content's record once every
// file is in place: a path (and a caption) in a slot, and for an executable
// the slot value.
struct PendingRecord {
    int         nKind;
    int         nSlot;
    std::string strPath;
    bool        bCaption;
    std::string strCaption;
    int         nSlotValue;   // -1: none
};

// Plans a path (and a caption) in a slot of the content; false when the
// content is unknown, the slot is past the last or the path does not fit.
bool cnu_Plan(std::vector<PendingRecord>& plan, int nIdx, int nKind, int nSlot, const std::string& path,
              const std::string* pCaption, int nSlotValue = -1)
{
    if (nIdx < 0) return false;
    if (nSlot >= CLPD_SLOT_MAX || path.size() >= CLPD_PATH_LEN) {
        LOG_Write("THREADM_UnpackContents::err::no room to record the file\n");
        return false;
    }
    PendingRecord r;
    r.nKind = nKind;
    r.nSlot = nSlot;
    r.strPath = path;
    r.bCaption = pCaption != nullptr;
    // An empty caption clears the slot's old one: the slot now holds another file.
    if (pCaption != nullptr) r.strCaption = cnu_FitCaption(*pCaption);
    r.nSlotValue = nSlotValue;
    plan.push_back(r);
    return true;
}

struct EntryPos {
    int     cCmpType;
    int     cFileType;
    int32_t lDataSize;
    long    nDataOffset;
};

// One file of the pack on its way in: written whole under strTemp (a game
// executable through the work files strWork and strWork2), then moved over
// strTarget; the installed file, when there is one (bHadOld), waits under
// strBackup until every file of the pack is in place.
struct Staged {
    std::string strRel;   // strTarget below the folder, as the journal keeps it
    std::string strTarget, strTemp, strBackup, strWork, strWork2;
    // Where the old file goes for good when a later file has taken its
    // place by the time the swap is undone (then "<kept>1", "<kept>2"...).
    std::string strKept;
    bool bHadOld = false;
    // What the swap puts at strTarget (its size and MD5), once strTemp is
    // written; -1 and "" while not known (and in journals of old releases).
    int64_t nNewSize = -1;
    std::string strNewMd5;
};

Staged cnu_Stage(const std::string& folder, const std::string& token, const std::string& rel, size_t nEntry)
{
    Staged s;
    s.strRel = rel;
    s.strTarget = folder + rel;
    s.strTemp = cnu_SideName(s.strTarget, token, nEntry, "new");
    s.strBackup = cnu_SideName(s.strTarget, token, nEntry, "old");
    s.strWork = cnu_SideName(s.strTarget, token, nEntry, "tmp");
    s.strWork2 = cnu_SideName(s.strTarget, token, nEntry, "tmp2");
    s.strKept = cnu_SideName(s.strTarget, token, nEntry, "kept");
    return s;
}

// Bytes the longest work name of an entry adds to its folder's path.
size_t cnu_WorkNameLen(const std::string& token, size_t nEntry)
{
    return cnu_SideName("", token, nEntry, "kept99").size();
}

// A path below the folder that a content's files may take: a safe relative
// path (CMNFILE_IsSafeRelPath) that names none of our work files and whose
// path, and the paths of its work files, fit the path buffer. Names in a
// pack and paths in a journal are held to the same rule.
bool cnu_IsUsablePath(const std::string& folder, const std::string& rel, const std::string& token, size_t nEntry)
{
    if (!CMNFILE_IsSafeRelPath(rel.c_str()) || CNTUNPACK_IsWorkName(rel.c_str())) return false;
    if (folder.size() + rel.size() + 4 >= CNU_PATH_CONTENTS) return false;
    return folder.size() + cnu_FolderOf(rel).size() + cnu_WorkNameLen(token, nEntry) < CNU_PATH_CONTENTS;
}

// Where path goes on after folder's characters, compared as Windows compares
// names (letters in either case, separators alike, double-byte characters
// exact); null when it does not begin with them.
const char* cnu_AfterPrefix(const std::string& folder, const std::string& path)
{
    const char* f = folder.c_str();
    const char* p = path.c_str();
    while (*f != '\0') {
        const char* fNext = SJIS_Next(f);
        const char* pNext = SJIS_Next(p);
        if (fNext - f != pNext - p) return nullptr;
        if (fNext - f == 2) {
            if (f[0] != p[0] || f[1] != p[1]) return nullptr;
        } else if (!(IsSep(*f) && IsSep(*p)) && SJIS_FoldLetter(*f) != SJIS_FoldLetter(*p)) {
            return nullptr;
        }
        f = fNext;
        p = pNext;
    }
    return p;
}

// A path that lies inside the folder path folder.
bool cnu_IsInside(const std::string& folder, const std::string& path)
{
    const char* rest = cnu_AfterPrefix(folder, path);
    return rest != nullptr && IsSep(*rest);
}

// Two paths of one file.
bool cnu_IsSameName(const std::string& a, const std::string& b)
{
    const char* rest = cnu_AfterPrefix(a, b);
    return rest != nullptr && *rest == '\0';
}

// --- the journal of a pack on its way in ------------------------------------
//
// A crash or a power loss can stop an unpack anywhere. Each unpack keeps a
// journal in the folder, named after the content, so that the next use of
// that content's files (its start, its next unpack, an unpack of another
// content in the folder) finds the swap left half-done and settles it
// before anything reads the files:
//   "clean": no installed file has been touched, or every one is in place,
//            or the swap is undone: only the work files of the entries
//            remain to be removed;
//   "undo":  the moves had begun: every entry is brought back as it was
//            (the old file from its backup, a file that had none removed),
//            so the files match the content's record again, which changes
//            only after the last move.
// The journal is written whole beside its place, sent to the disk and then
// moved over it, so a reader finds either the old journal or the new one.
//
//   "tiv unpack journal 3\n"
//   "<MD5 of everything after this line, 32 hex digits>\n"
//   "<state: C or U>\n"
//   then per entry "<1: had an old file, else 0> <new file's size> <its MD5>
//   <length> <path below the folder>\n" (size and MD5 "-" until the new
//   file is written; a journal that says "undo" knows them all)
//
// The undo acts on a target only while it still holds what this swap put
// there: a file that differs came after the swap (another content's
// update of a file both install, a save the old game wrote) and is left as
// it is; the old file then goes aside for good ("~tiv,<id>,<entry>.kept")
// rather than back over it. Once the undo is done the journal says
// "clean" before any work file is removed, so no later settle runs it
// again. The work files an unpack removes are only ever its own: it does
// not begin while a backup of an earlier swap of the content is there.
//
// The settle acts on the paths a journal names with the member's rights:
// each is held to the rule names in a pack are held to, and the digest
// finds a journal damaged on the disk (one flipped flag would turn "bring
// the old file back" into "delete the file") before anything is done.
// Journals of earlier releases are still read and settled as they were
// written: "tiv unpack journal 2\n" (no new file's size or MD5) and the
// first release's "tiv unpack journal 1\n" (no digest; the work names
// "~tiv,<entry>.<kind>" shared by every content; its paths held to that
// release's rule). Having no size or MD5, their undo checks no target.

const char kJournalMagic1[] = "tiv unpack journal 1\n";
const char kJournalMagic2[] = "tiv unpack journal 2\n";
const char kJournalMagic3[] = "tiv unpack journal 3\n";
const size_t kJournalMagicLen = sizeof(kJournalMagic3) - 1;
static_assert(sizeof(kJournalMagic1) == sizeof(kJournalMagic3) && sizeof(kJournalMagic2) == sizeof(kJournalMagic3),
              "one length for every magic line");
// What this release writes.
const int kJournalVersion = 3;
// No pack has this many entries: a larger file is no journal of ours.
const long kJournalMax = 64L * 1024 * 1024;

// A journal as read: its format (the magic line's number), its state and
// its entries.
struct Journal {
    int nVersion = kJournalVersion;
    char cState = 0;
    std::vector<Staged> staged;
};

// The content id as it goes into its work names: as it is when it is a
// plain word, else as hex.
std::string cnu_KeyToken(const char* pKeyName)
{
    bool bPlain = pKeyName[0] != '\0';
    for (const char* p = pKeyName; *p != '\0'; p++) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-'))
            bPlain = false;
    }
    if (bPlain) return pKeyName;
    std::string key;
    for (const char* p = pKeyName; *p != '\0'; p++) {
        char hex[4];
        std::snprintf(hex, sizeof(hex), "%02x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
        key += hex;
    }
    return key;
}

const char kJournalHead[] = "~tiv,";
const char kJournalTail[] = ".jnl";

// The journal of a content in the folder.
std::string cnu_JournalPath(const std::string& folder, const std::string& token)
{
    return folder + kJournalHead + token + kJournalTail;
}

std::string cnu_JournalSide(const std::string& journal) { return journal.substr(0, journal.size() - 1) + "~"; }

std::string cnu_Digest(const std::string& text)
{
    char hex[33];
    MD5_BufferToHex(text.data(), text.size(), hex);
    return hex;
}

// The size and MD5 of a file: false when it cannot be read whole now.
bool cnu_FileDigest(const std::string& path, int64_t* pnSize, std::string* pMd5)
{
    StdFile f(CNTUNPACK_OpenRead(path));
    if (f.f == nullptr) return false;
    MD5Stream md5;
    MD5_Begin(&md5);
    std::vector<char> buf(CNU_COPY_CHUNK);
    int64_t nSize = 0;
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), f.f)) > 0; ) {
        MD5_Add(&md5, buf.data(), n);
        nSize += static_cast<int64_t>(n);
    }
    if (std::ferror(f.f)) return false;
    char hex[33];
    MD5_EndHex(&md5, hex);
    *pnSize = nSize;
    *pMd5 = hex;
    return true;
}

// Writes the journal in the given format (an earlier release's journal is
// rewritten in its own, so that its work names stay the ones it meant).
bool cnu_WriteJournal(const std::string& journal, int nVersion, char cState, const std::vector<Staged>& staged)
{
    std::string body(1, cState);
    body += '\n';
    for (const Staged& s : staged) {
        body += s.bHadOld ? '1' : '0';
        if (nVersion >= 3) body += s.nNewSize < 0 ? " - -" : ' ' + std::to_string(s.nNewSize) + ' ' + s.strNewMd5;
        body += ' ' + std::to_string(s.strRel.size()) + ' ' + s.strRel + '\n';
    }
    const std::string text = nVersion == 1 ? kJournalMagic1 + body
                                           : (nVersion == 2 ? kJournalMagic2 : kJournalMagic3) + cnu_Digest(body) +
                                                 "\n" + body;
    const std::string side = cnu_JournalSide(journal);
    FILE* f = std::fopen(side.c_str(), "wb");
    bool bOk = f != nullptr;
    if (bOk) {
        bOk = std::fwrite(text.data(), 1, text.size(), f) == text.size() && CNTUNPACK_SyncFile(f);
        if (std::fclose(f) != 0) bOk = false;
    }
    if (bOk) bOk = CNTUNPACK_Replace(side, journal) != 0;
    if (!bOk) {
        CNTUNPACK_Remove(side);
        LOG_Write("THREADM_UnpackContents::err::cannot write the journal\n");
    }
    return bOk;
}

enum JournalRead {
    eJNL_NONE,         // no journal: nothing is half-done
    eJNL_UNREADABLE,   // there, but it cannot be opened or read whole now
    eJNL_DAMAGED,      // read whole, and it is no journal of ours
    eJNL_OK,
};

// The rule the first release held a pack's names to, under which its
// journals were written: a safe relative path with no "," (a "," ended
// every name in its packs, and its work names "~tiv,<entry>.<kind>" hold
// one), within the path buffer.
bool cnu_IsFirstReleasePath(const std::string& folder, const std::string& rel, size_t nEntry)
{
    if (!CMNFILE_IsSafeRelPath(rel.c_str()) || rel.find(',') != std::string::npos) return false;
    if (folder.size() + rel.size() + 4 >= CNU_PATH_CONTENTS) return false;
    return folder.size() + cnu_FolderOf(rel).size() + cnu_WorkNameLen("", nEntry) < CNU_PATH_CONTENTS;
}

// A number of at most 18 digits followed by a blank, from text[*pPos].
bool cnu_ParseCount(const std::string& text, size_t* pPos, int64_t* pnValue)
{
    size_t p = *pPos;
    int64_t n = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - *pPos < 18) n = n * 10 + (text[p++] - '0');
    if (p == *pPos || p >= text.size() || text[p] != ' ') return false;
    *pPos = p + 1;
    *pnValue = n;
    return true;
}

// A new file's "<size> <MD5> " or "- - " (not known yet), from text[*pPos],
// into pStaged's nNewSize and strNewMd5.
bool cnu_ParseNewFile(const std::string& text, size_t* pPos, Staged* pStaged)
{
    if (text.compare(*pPos, 4, "- - ") == 0) {
        *pPos += 4;
        return true;
    }
    if (!cnu_ParseCount(text, pPos, &pStaged->nNewSize) || text.size() - *pPos < 33 || text[*pPos + 32] != ' ')
        return false;
    for (size_t k = 0; k < 32; k++) {
        const char c = text[*pPos + k];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    pStaged->strNewMd5 = text.substr(*pPos, 32);
    *pPos += 33;
    return true;
}

// Parses a journal's state and entries after its magic line (and digest);
// false when anything is off (a path included that a pack of the release
// that wrote it could not have named).
bool cnu_ParseJournal(const std::string& text, size_t p, const std::string& folder, const std::string& token,
                      Journal* pJournal)
{
    if (text.size() - p < 2 || (text[p] != 'C' && text[p] != 'U') || text[p + 1] != '\n') return false;
    pJournal->cState = text[p];
    p += 2;
    while (p < text.size()) {
        if (text.size() - p < 4 || (text[p] != '0' && text[p] != '1') || text[p + 1] != ' ') return false;
        const size_t nEntry = pJournal->staged.size();
        Staged s;   // its names come once its path is read
        s.bHadOld = text[p] == '1';
        p += 2;
        if (pJournal->nVersion >= 3) {
            if (!cnu_ParseNewFile(text, &p, &s)) return false;
            // An undo that does not know what its swap put in place could
            // take a later file for its own.
            if (pJournal->cState == 'U' && s.nNewSize < 0) return false;
        }
        int64_t nLen = 0;
        if (!cnu_ParseCount(text, &p, &nLen) || nLen == 0 || nLen >= CNU_PATH_CONTENTS ||
            text.size() - p < static_cast<size_t>(nLen) + 1 || text[p + static_cast<size_t>(nLen)] != '\n')
            return false;
        const std::string rel = text.substr(p, static_cast<size_t>(nLen));
        const bool bUsable = pJournal->nVersion == 1 ? cnu_IsFirstReleasePath(folder, rel, nEntry)
                                                     : cnu_IsUsablePath(folder, rel, token, nEntry);
        if (!bUsable) {
            std::string msg = "THREADM_UnpackContents::err::journal names a path it may not[" + rel + "]\n";
            LOG_Write(msg.c_str());
            return false;
        }
        Staged named = cnu_Stage(folder, token, rel, nEntry);
        named.bHadOld = s.bHadOld;
        named.nNewSize = s.nNewSize;
        named.strNewMd5 = s.strNewMd5;
        pJournal->staged.push_back(std::move(named));
        p += static_cast<size_t>(nLen) + 1;
    }
    return true;
}

JournalRead cnu_ReadJournal(const std::string& journal, const std::string& folder, const std::string& token,
                            Journal* pJournal)
{
    StdFile f(CNTUNPACK_OpenRead(journal));
    // Another program holding it, no handle to spare: it is read next time.
    if (f.f == nullptr) return CNTUNPACK_Exists(journal) ? eJNL_UNREADABLE : eJNL_NONE;
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof(buf), f.f)) > 0; ) {
        text.append(buf, n);
        if (static_cast<long>(text.size()) > kJournalMax) return eJNL_DAMAGED;
    }
    if (std::ferror(f.f)) return eJNL_UNREADABLE;
    if (text.compare(0, kJournalMagicLen, kJournalMagic1) == 0) {
        // The first release's journal: its work names are the shared ones.
        pJournal->nVersion = 1;
        return cnu_ParseJournal(text, kJournalMagicLen, folder, "", pJournal) ? eJNL_OK : eJNL_DAMAGED;
    }
    if (text.compare(0, kJournalMagicLen, kJournalMagic2) == 0) pJournal->nVersion = 2;
    else if (text.compare(0, kJournalMagicLen, kJournalMagic3) == 0) pJournal->nVersion = 3;
    else return eJNL_DAMAGED;
    if (text.size() < kJournalMagicLen + 33 || text[kJournalMagicLen + 32] != '\n' ||
        text.compare(kJournalMagicLen, 32, cnu_Digest(text.substr(kJournalMagicLen + 33))) != 0)
        return eJNL_DAMAGED;
    return cnu_ParseJournal(text, kJournalMagicLen + 33, folder, token, pJournal) ? eJNL_OK : eJNL_DAMAGED;
}

// Removes the work files of every entry of one swap (temporaries, backups,
// the executable's work files: all its own), then its journal once none of
// them stays (one that stays is harmless, its name our own: the journal
// stays so that a later use removes it).
void cnu_CleanUp(const std::string& journal, const std::vector<Staged>& staged)
{
    bool bOk = true;
    for (const Staged& s : staged) {
        for (const std::string* p : { &s.strTemp, &s.strBackup, &s.strWork, &s.strWork2 }) {
            if (!CNTUNPACK_Remove(*p)) bOk = false;
        }
    }
    if (bOk) CNTUNPACK_Remove(journal);
}

// Moves a file to the first free name of base, base1 ... base99 (*pAside):
// false when none is free or the move fails.
bool cnu_MoveToFreeName(const std::string& from, const std::string& base, std::string* pAside)
{
    for (int k = 0; k < 100; k++) {
        *pAside = k == 0 ? base : base + std::to_string(k);
        if (CNTUNPACK_Exists(*pAside)) continue;
        return CNTUNPACK_Replace(from, *pAside) != 0;
    }
    return false;
}

enum TargetHolds {
    eHOLDS_OURS,      // what the swap put there (or the swap knows nothing to compare)
    eHOLDS_LATER,     // something that came after the swap
    eHOLDS_UNKNOWN,   // it cannot be read now
};

TargetHolds cnu_TargetHolds(const Staged& s)
{
    if (s.nNewSize < 0) return eHOLDS_OURS;
    int64_t nSize = 0;
    std::string md5;
    if (!cnu_FileDigest(s.strTarget, &nSize, &md5)) return eHOLDS_UNKNOWN;
    return nSize == s.nNewSize && md5 == s.strNewMd5 ? eHOLDS_OURS : eHOLDS_LATER;
}

// An old file whose place a later file has taken goes aside for good,
// under a name of its own that no clean-up removes.
bool cnu_KeepAside(const Staged& s)
{
    std::string aside;
    if (!cnu_MoveToFreeName(s.strBackup, s.strKept, &aside)) return false;
    std::string msg = "THREADM_UnpackContents::a file that came after the swap stays; the old one is kept aside[" +
                      s.strTarget + "][" + aside + "]\n";
    LOG_Write(msg.c_str());
    return true;
}

// Brings one entry back as it was before the moves began: an old file
// comes back from its backup, a file that had none goes when the new one
// was moved in (its temporary is gone then: all were written before the
// first move), but only while the target holds what the swap put there.
// False when it could not be done now.
bool cnu_UndoEntry(const Staged& s)
{
    if (s.bHadOld) {
        // No backup: the old file was never moved aside, or is back already.
        if (!CNTUNPACK_Exists(s.strBackup)) return true;
        if (CNTUNPACK_Exists(s.strTarget)) {
            switch (cnu_TargetHolds(s)) {
            case eHOLDS_UNKNOWN: return false;
            case eHOLDS_LATER: return cnu_KeepAside(s);
            case eHOLDS_OURS: break;
            }
        }
        return CNTUNPACK_Replace(s.strBackup, s.strTarget) != 0;
    }
    if (CNTUNPACK_Exists(s.strTemp) || !CNTUNPACK_Exists(s.strTarget)) return true;
    switch (cnu_TargetHolds(s)) {
    case eHOLDS_UNKNOWN: return false;
    case eHOLDS_LATER: return true;
    case eHOLDS_OURS: break;
    }
    return CNTUNPACK_Remove(s.strTarget) != 0;
}

// Brings every entry back, the last one first (two entries may name one
// file). Run again after a failure, it goes on where it stopped. False
// when an entry could not be brought back.
bool cnu_Undo(const std::vector<Staged>& staged)
{
    bool bOk = true;
    for (size_t k = staged.size(); k-- > 0; ) {
        if (!cnu_UndoEntry(staged[k])) {
            std::string msg = "THREADM_UnpackContents::err::cannot bring back[" + staged[k].strTarget + "]\n";
            LOG_Write(msg.c_str());
            bOk = false;
        }
    }
    return bOk;
}

// Ends a swap by its journal: an undo done (and the journal then saying
// "clean", so that it is never run again), the work files removed, then
// the journal (cnu_CleanUp). False when the undo could not be done now
// (the journal stays for the next try).
bool cnu_Finish(const std::string& journal, const Journal& j)
{
    if (j.cState == 'U' && (!cnu_Undo(j.staged) || !cnu_WriteJournal(journal, j.nVersion, 'C', j.staged)))
        return false;
    cnu_CleanUp(journal, j.staged);
    return true;
}

// A journal found damaged is never acted on, and never simply deleted
// either (it may be all that tells which backup was which): it is kept
// aside under a name of its own, and the content's folder counts as
// settled. False when it cannot be moved aside.
bool cnu_SetAside(const std::string& journal)
{
    std::string aside;
    if (!cnu_MoveToFreeName(journal, journal.substr(0, journal.size() - (sizeof(kJournalTail) - 1)) + ".bad", &aside)) {
        LOG_Write("THREADM_UnpackContents::err::damaged journal cannot be moved aside\n");
        return false;
    }
    std::string msg = "THREADM_UnpackContents::err::damaged journal kept aside, not acted on[" + aside + "]\n";
    LOG_Write(msg.c_str());
    return true;
}

// What a settle left, when it could not finish: whether its journal could
// be read (and then what it says).
struct Unsettled {
    bool bRead = false;
    Journal journal;
};

// Ends what a journal says was under way: a clean-up finished, a swap
// undone. 1 when the folder is settled (or was); 0 when the journal cannot
// be read now or a file could not be brought back: the journal stays for
// the next try, and nothing of the content may be used meanwhile
// (*pLeft, may be null, then says what is known of it).
int cnu_Settle(const std::string& journal, const std::string& folder, const std::string& token,
               Unsettled* pLeft = nullptr)
{
    CNTUNPACK_Remove(cnu_JournalSide(journal));
    Journal j;
    switch (cnu_ReadJournal(journal, folder, token, &j)) {
    case eJNL_NONE:
        return 1;
    case eJNL_UNREADABLE:
        LOG_Write("THREADM_UnpackContents::err::the journal cannot be read now: kept for the next try\n");
        return 0;
    case eJNL_DAMAGED:
        return cnu_SetAside(journal) ? 1 : 0;
    case eJNL_OK:
        break;
    }
    LOG_Write(j.cState == 'U' ? "THREADM_UnpackContents::a swap left half-done is undone\n"
                              : "THREADM_UnpackContents::work files left behind are removed\n");
    if (cnu_Finish(journal, j)) return 1;
    if (pLeft != nullptr) {
        pLeft->bRead = true;
        pLeft->journal = j;
    }
    return 0;
}

// The contents whose files are being changed in this process (unpacked, or
// settled): their journal belongs to that work, and no other may act on it
// meanwhile.
std::mutex g_busyLock;
std::condition_variable g_busyFreed;
std::set<std::string> g_busy;

// How long an unpack waits for another content's settle running on
// another thread (a start) before it gives up with nothing changed: a
// settle is a few moves and the reading of the files it checks.
const int kBusyWaitMs = 20000;

class BusyClaim {
public:
    // nWaitMs: how long to wait for another thread's claim to end.
    explicit BusyClaim(const std::string& journal, int nWaitMs = 0) : m_journal(journal)
    {
        std::unique_lock<std::mutex> lock(g_busyLock);
        if (nWaitMs > 0) {
            g_busyFreed.wait_for(lock, std::chrono::milliseconds(nWaitMs),
                                 [&] { return g_busy.count(journal) == 0; });
        }
        m_bOwner = g_busy.insert(journal).second;
    }
    ~BusyClaim()
    {
        if (!m_bOwner) return;
        {
            std::lock_guard<std::mutex> lock(g_busyLock);
            g_busy.erase(m_journal);
        }
        g_busyFreed.notify_all();
    }
    BusyClaim(const BusyClaim&) = delete;
    BusyClaim& operator=(const BusyClaim&) = delete;
    bool Owner() const { return m_bOwner; }

private:
    std::string m_journal;
    bool m_bOwner = false;
};

// Whether a swap of these entries may go ahead over another content's swap
// that could not be settled now: only when that one's undo will leave
// every file the two share as this swap leaves it. Its undo acts on a
// file only while the file holds what its swap put there; so each shared
// file must be known to it by size and MD5, and be another file in this
// swap. A journal that cannot be read could name any file.
bool cnu_SafeOver(const Unsettled& other, const std::vector<Staged>& staged)
{
    if (!other.bRead) return false;
    if (other.journal.cState != 'U') return true;   // only its own work files are left
    for (const Staged& o : other.journal.staged) {
        for (const Staged& s : staged) {
            if (!cnu_IsSameName(o.strTarget, s.strTarget)) continue;
            if (o.nNewSize < 0 || (o.nNewSize == s.nNewSize && o.strNewMd5 == s.strNewMd5)) return false;
        }
    }
    return true;
}

// Settles every other content's journal in the folder before a swap: two
// contents may install one file (a ROM two games share), and a swap of one
// over a half-done swap of the other would be undone under it later. A
// settle of another content running on another thread is waited for; the
// claims are kept (in *pHeld) until the swap is over, so that none runs
// meanwhile. False when another content's swap cannot be settled now and
// this swap is not safe over it (cnu_SafeOver), or its settle did not end
// in time: the swap must not begin.
bool cnu_SettleOthers(const std::string& folder, const std::string& journal, const std::vector<Staged>& staged,
                      std::vector<std::unique_ptr<BusyClaim>>* pHeld)
{
    std::vector<std::string> names;
    CNTUNPACK_ListFiles(folder, kJournalHead, kJournalTail, &names);
    for (const std::string& name : names) {
        const std::string other = folder + name;
        if (other == journal) continue;
        const std::string token =
            name.substr(sizeof(kJournalHead) - 1, name.size() - (sizeof(kJournalHead) - 1) - (sizeof(kJournalTail) - 1));
        if (token.empty() || token.find(',') != std::string::npos) continue;
        pHeld->push_back(std::unique_ptr<BusyClaim>(new BusyClaim(other, kBusyWaitMs)));
        if (!pHeld->back()->Owner()) {
            std::string msg = "THREADM_UnpackContents::err::another content's files are still being changed[" + name + "]\n";
            LOG_Write(msg.c_str());
            return false;
        }
        Unsettled left;
        if (cnu_Settle(other, folder, token, &left)) continue;
        std::string msg = "THREADM_UnpackContents::err::another content's swap is not settled[" + name + "]\n";
        LOG_Write(msg.c_str());
        if (!cnu_SafeOver(left, staged)) {
            LOG_Write("THREADM_UnpackContents::err::it may share a file with this swap: not swapped now\n");
            return false;
        }
    }
    return true;
}

// Puts every staged file in place, or none: a move that fails (a target
// open in another program, a full disk) undoes those already made. The
// journal says "undo" from before the first move to after the last, so a
// crash on the way is undone at the next use of the folder. The work files
// are gone either way (unless an undo failed: they wait for the next one).
bool cnu_Commit(std::vector<Staged>& staged, const std::string& journal)
{
    for (size_t i = 0; i < staged.size(); i++) {
        Staged& s = staged[i];
        // A second entry for the same file finds the first one's file there.
        s.bHadOld = CNTUNPACK_Exists(s.strTarget) != 0;
        for (size_t j = 0; j < i && !s.bHadOld; j++) s.bHadOld = staged[j].strTarget == s.strTarget;
    }
    Journal j;
    j.cState = 'U';
    j.staged = staged;
    if (!cnu_WriteJournal(journal, kJournalVersion, 'U', staged)) {
        cnu_CleanUp(journal, staged);
        return false;
    }
    bool bOk = true;
    for (size_t nDone = 0; bOk && nDone < staged.size(); nDone++) {
        const Staged& s = staged[nDone];
        if (s.bHadOld && CNTUNPACK_Exists(s.strTarget) && !CNTUNPACK_Replace(s.strTarget, s.strBackup)) bOk = false;
        else if (!CNTUNPACK_Replace(s.strTemp, s.strTarget)) bOk = false;
        if (!bOk) {
            std::string msg = "THREADM_UnpackContents::err::cannot replace[" + s.strTarget + "]\n";
            LOG_Write(msg.c_str());
        }
    }
    // Every file in: from here on the new files stand, whatever happens.
    if (bOk && cnu_WriteJournal(journal, kJournalVersion, 'C', staged)) j.cState = 'C';
    else bOk = false;
    return cnu_Finish(journal, j) && bOk;
}

// One file of the client pack: written whole beside its target, then moved
// over it, so that a failure leaves the old file rather than a cut one.
int cnu_WriteReplace(const uint8_t* pData, int32_t nSize, const std::string& path, size_t nEntry)
{
    // The client's own work names, "~tiv.<entry>.new": no "," as in a
    // content's, and no longer than the first release's (a client file's
    // path is held within 260 with its temporary).
    std::string temp = cnu_FolderOf(path) + "~tiv." + std::to_string(nEntry) + ".new";
    if (!cnu_WriteBuffer(pData, nSize, temp)) return 0;
    if (CNTUNPACK_Replace(temp, path)) return 1;
    CNTUNPACK_Remove(temp);
    return 0;
}

// A name component (nLen bytes) that is one of our work names, or could be
// the short (8.3) alias of one, which names the same file.
bool cnu_IsWorkPart(const char* pPart, size_t nLen)
{
    const size_t nPrefix = std::strlen(CNTUNPACK_WORK_PREFIX);
    size_t k = 0;
    while (k < nLen && k < nPrefix && SJIS_FoldLetter(pPart[k]) == SJIS_FoldLetter(CNTUNPACK_WORK_PREFIX[k])) k++;
    return k == nPrefix || CMNFILE_MayBeShortAlias(pPart, nLen, CNTUNPACK_WORK_PREFIX);
}

}  // namespace

int CNTUNPACK_IsWorkName(const char* pRelPath)
{
    if (pRelPath == nullptr) return 0;
    const char* pPart = pRelPath;
    for (const char* p = pRelPath;; p = SJIS_Next(p)) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (cnu_IsWorkPart(pPart, static_cast<size_t>(p - pPart))) return 1;
            if (*p == '\0') break;
            pPart = p + 1;
        }
    }
    // The first download temporary keeps the name it always had (an 8.3
    // name already: it has no other alias).
    return cnu_IsSameName(pRelPath, CNTUNPACK_DOWNLOAD_TEMP) ? 1 : 0;
}

int CNTUNPACK_DownloadTempName(char* pDst, int nSize, int nSlot)
{
    if (pDst == nullptr || nSize <= 0) return 0;
    const int n = nSlot == 0 ? std::snprintf(pDst, static_cast<size_t>(nSize), "%s", CNTUNPACK_DOWNLOAD_TEMP)
                             : std::snprintf(pDst, static_cast<size_t>(nSize), "%stempfile,%d.bin", CNTUNPACK_WORK_PREFIX ",", nSlot);
    return n > 0 && n < nSize ? 1 : 0;
}

int THREADM_SettleContents(const char* pKeyName, const char* pFolder)
{
    if (pKeyName == nullptr || pFolder == nullptr) return 0;
    const std::string token = cnu_KeyToken(pKeyName);
    const std::string journal = cnu_JournalPath(pFolder, token);
    BusyClaim claim(journal);
    // The content's files are being changed now (an unpack of it, or a
    // settle from another thread): they must not be read mid-swap.
    if (!claim.Owner()) {
        LOG_Write("THREADM_SettleContents::err::the content's files are being changed now\n");
        return 0;
    }
    return cnu_Settle(journal, pFolder, token);
}

int THREADM_UnpackContents(const char* pKeyName, const char* pFolder, const char* pTempPath, int bOldPack,
                           int bPack02, const int* pbStop)
{
    CMN_ASSERT(pKeyName != NULL && pFolder != NULL && pTempPath != NULL);
    if (pKeyName == nullptr || pFolder == nullptr || pTempPath == nullptr) return 0;
    // What an earlier unpack of this content left half-done is settled
    // first: its backups must not pass for files of the folder.
    const std::string token = cnu_KeyToken(pKeyName);
    const std::string journal = cnu_JournalPath(pFolder, token);
    BusyClaim claim(journal);
    if (!claim.Owner()) {
        LOG_Write("THREADM_UnpackContents::err::this content is being unpacked already\n");
        return 0;
    }
    // A journal that stays (it cannot be read now, a file could not be
    // brought back, a work file could not be removed) is still needed: a
    // new swap would write over it.
    if (!cnu_Settle(journal, pFolder, token) || CNTUNPACK_Exists(journal)) {
        LOG_Write("THREADM_UnpackContents::err::an earlier unpack of this content is not settled\n");
        return 0;
    }
    StdFile in(std::fopen(pTempPath, "rb"));
    if (in.f == nullptr) return 0;

    // Everything about the pack is checked before the first file is written:
    // a pack cut short or with sizes that point past its end is refused whole.
    uint8_t fixed[CPD_LEN_FIXEDHEADER];
    if (std::fread(fixed, 1, 4, in.f) != 4 || std::memcmp(fixed, CPD_STR_PACKHEADER_ID, 4) != 0) return 0;
    if (std::fread(fixed + 4, 1, CPD_LEN_FIXEDHEADER - 4, in.f) != CPD_LEN_FIXEDHEADER - 4 ||
        std::fseek(in.f, 0, SEEK_END) != 0) {
        LOG_Write("THREADM_UnpackContents::err::pack header cut short\n");
        return 0;
    }
    const long nFileSize = std::ftell(in.f);
    const int32_t nTotal = CPD_GetInt32(fixed + 8);
    const int32_t nHeaderSize = CPD_GetInt32(fixed + 12);
    if (nFileSize < 0 || nTotal < CPD_LEN_FIXEDHEADER || nTotal > nFileSize || nHeaderSize < CPD_LEN_FIXEDHEADER ||
        nHeaderSize > nTotal) {
        LOG_Write("THREADM_UnpackContents::err::pack sizes do not fit the file\n");
        return 0;
    }
    std::vector<uint8_t> head(static_cast<size_t>(nHeaderSize));
    CpdHeader hdr;
    std::vector<CpdName> names;
    if (std::fseek(in.f, 0, SEEK_SET) != 0 || std::fread(head.data(), 1, head.size(), in.f) != head.size() ||
        !CPD_ReadHeader(head.data(), head.size(), &hdr) ||
        !CPD_ReadNames(head.data(), hdr, 2, CNU_TOKEN_CONTENTS, names)) {
        LOG_Write("THREADM_UnpackContents::err::pack names do not fit the header\n");
        return 0;
    }
    std::vector<EntryPos> entries;
    entries.reserve(names.size());
    int64_t nOff = nHeaderSize;
    for (size_t i = 0; i < names.size(); i++) {
        uint8_t eh[CPD_LEN_ENTRYHEADER];
        if (nTotal - nOff < CPD_LEN_ENTRYHEADER || std::fseek(in.f, static_cast<long>(nOff), SEEK_SET) != 0 ||
            std::fread(eh, 1, sizeof(eh), in.f) != sizeof(eh)) {
            LOG_Write("THREADM_UnpackContents::err::pack entries cut short\n");
            return 0;
        }
        EntryPos e;
        e.cCmpType = static_cast<int8_t>(eh[0]);
        e.cFileType = static_cast<int8_t>(eh[1]);
        e.lDataSize = CPD_GetInt32(eh + 2);
        e.nDataOffset = static_cast<long>(nOff + CPD_LEN_ENTRYHEADER);
        if (e.lDataSize <= 0 || e.lDataSize > nTotal - e.nDataOffset) {
            LOG_Write("THREADM_UnpackContents::err::pack entry size does not fit\n");
            return 0;
        }
        // A kind of file or of packing this reader does not know cannot be
        // put anywhere: the pack is not one it can install.
        if (e.cFileType < 0 || e.cFileType >= eCPD_FTYPE_MAX ||
            (e.cCmpType != eCPD_FCT_NONE && e.cCmpType != eCPD_FCT_SLIDE)) {
            LOG_Write("THREADM_UnpackContents::err::unknown kind of entry\n");
            return 0;
        }
        entries.push_back(e);
        nOff = e.nDataOffset + static_cast<int64_t>(e.lDataSize);
    }

    // Every name must stay inside the folder and fit the path buffer: a pack
    // with one that does not is not installed at all (a game with a file
    // missing is no game).
    const std::string folder = pFolder;
    for (size_t i = 0; i < names.size(); i++) {
        const std::string& name = names[i].strName;
        if (!cnu_IsUsablePath(folder, name, token, i)) {
            std::string msg = "THREADM_UnpackContents::err::name refused[" + name + "]\n";
            LOG_Write(msg.c_str());
            return 0;
        }
    }
    std::vector<Staged> staged;
    for (size_t i = 0; i < names.size(); i++) {
        const EntryPos& e = entries[i];
        const std::string& name = names[i].strName;
        std::string rel = name;
        if (e.cCmpType == eCPD_FCT_SLIDE) {
            if (e.cFileType == eCPD_FTYPE_SMD) rel = cnu_WithExt(name, ".smd");
            else if (e.cFileType == eCPD_FTYPE_SBN) rel = cnu_WithExt(name, ".sbn");
            else rel = "tmp";
        }
        staged.push_back(cnu_Stage(folder, token, rel, i));
    }
    // A file where a folder stands or must stand (on disk, or for another
    // file of the pack) could only be put in by moving that folder aside:
    // the pack is refused before anything is written.
    for (size_t i = 0; i < staged.size(); i++) {
        // Nor may it name the file it is read from (the download's temporary,
        // which is deleted once the pack is in).
        if (pTempPath != nullptr && cnu_IsSameName(staged[i].strTarget, pTempPath)) {
            std::string msg = "THREADM_UnpackContents::err::names the pack's own file[" + staged[i].strRel + "]\n";
            LOG_Write(msg.c_str());
            return 0;
        }
        bool bClash = CNTUNPACK_IsFolder(staged[i].strTarget) != 0;
        for (size_t j = 0; j < staged.size() && !bClash; j++) bClash = cnu_IsInside(staged[i].strRel, staged[j].strRel);
        if (bClash) {
            std::string msg = "THREADM_UnpackContents::err::a file where a folder goes[" + staged[i].strRel + "]\n";
            LOG_Write(msg.c_str());
            return 0;
        }
    }
    for (size_t i = 0; i < names.size(); i++) {
        if (!CNTUNPACK_MakeFolders(folder + names[i].strName, false)) {
            std::string msg = "THREADM_UnpackContents::err::cannot make the folder of[" + names[i].strName + "]\n";
            LOG_Write(msg.c_str());
            return 0;
        }
    }
    // A backup already there is the only copy of a file that a swap left
    // unsettled (its journal found damaged): never removed or written over,
    // so this swap waits, and every work file it removes is its own.
    for (const Staged& s : staged) {
        if (CNTUNPACK_Exists(s.strBackup)) {
            std::string msg = "THREADM_UnpackContents::err::a backup of an unsettled swap is in the way[" + s.strBackup + "]\n";
            LOG_Write(msg.c_str());
            return 0;
        }
    }
    // From the first work file on, the journal knows them all.
    if (!staged.empty() && !cnu_WriteJournal(journal, kJournalVersion, 'C', staged)) return 0;

    // Every file is written whole under a temporary name beside its target
    // before any installed file is touched; a failure or a stop on the way
    // leaves the installed files and the record as they were.
    const int nIdx = CONTENTSLIST_GetIndexByKey(pKeyName);
    int nReadme = 0, nKiyaku = 0, nManual = 0, nSound = 0, nExe = 0, nRom = 0;
    std::vector<PendingRecord> plan;
    char strMsg[64];
    for (size_t i = 0; i < names.size(); i++) {
        std::snprintf(strMsg, sizeof(strMsg), "[%d]\n", static_cast<int>(i));
        CNTUNPACK_DebugOut(strMsg);
        const EntryPos& e = entries[i];
        const std::string& name = names[i].strName;
        const std::string* pCaption = &names[i].strCaption;
        Staged& s = staged[i];
        if (e.cCmpType == eCPD_FCT_SLIDE) {
            std::snprintf(strMsg, sizeof(strMsg), "filetype is [%d]\n", e.cFileType);
            LOG_Write(strMsg);
        }
        int bOk = !cnu_Stopped(pbStop) && std::fseek(in.f, e.nDataOffset, SEEK_SET) == 0;
        if (bOk) {
            bOk = e.cCmpType == eCPD_FCT_SLIDE && e.cFileType == eCPD_FTYPE_SBN
                      ? cnu_StoreSbn(in.f, e.lDataSize, s.strWork, s.strWork2, s.strTemp, pbStop)
                      : cnu_CopyOut(in.f, e.lDataSize, s.strTemp, pbStop);
        }
        // What the swap puts in place, so that an undo knows it from a
        // file that came later.
        if (bOk && !cnu_FileDigest(s.strTemp, &s.nNewSize, &s.strNewMd5)) bOk = 0;
        if (!bOk) {
            std::string msg = cnu_Stopped(pbStop) ? std::string("THREADM_UnpackContents::stopped\n")
                                                  : "THREADM_UnpackContents::err::cannot write[" + s.strTarget + "]\n";
            LOG_Write(msg.c_str());
            cnu_CleanUp(journal, staged);
            return 0;
        }
        if (e.cCmpType == eCPD_FCT_NONE) {
            CMN_ASSERT(e.cFileType != eCPD_FTYPE_MAINEXE);
            switch (e.cFileType) {
            case eCPD_FTYPE_README:
                if (cnu_Plan(plan, nIdx, eCLPD_PATHTYPE_README, nReadme, name, pCaption)) nReadme++;
                break;
            case eCPD_FTYPE_KIYAKU:
                if (cnu_Plan(plan, nIdx, eCLPD_PATHTYPE_KIYAKU, nKiyaku, name, pCaption)) nKiyaku++;
                break;
            case eCPD_FTYPE_MANUAL:
                if (cnu_Plan(plan, nIdx, eCLPD_PATHTYPE_MANUAL, nManual, name, pCaption)) nManual++;
                break;
            case eCPD_FTYPE_MSXROM:
                cnu_Plan(plan, nIdx, eCLPD_PATHTYPE_MSXROM, nRom, folder + name, nullptr);
                break;
            default:
                break;
            }
        } else if (e.cFileType == eCPD_FTYPE_SMD) {
            if (cnu_Plan(plan, nIdx, eCLPD_PATHTYPE_KZDSOUND, nSound, name, pCaption)) nSound++;
        } else if (e.cFileType == eCPD_FTYPE_SBN) {
            if (cnu_Plan(plan, nIdx, eCLPD_PATHTYPE_MAINEXE, nExe, name, pCaption, bPack02 ? 2 : (bOldPack ? 1 : 0))) {
                nExe++;
                nRom = nExe;
            }
        }
    }
    // The last point where a stop is taken: from here on the files are moved
    // in (a few renames) and recorded.
    if (cnu_Stopped(pbStop)) {
        LOG_Write("THREADM_UnpackContents::stopped\n");
        cnu_CleanUp(journal, staged);
        return 0;
    }
    std::vector<std::unique_ptr<BusyClaim>> others;
    if (!staged.empty() && !cnu_SettleOthers(folder, journal, staged, &others)) {
        cnu_CleanUp(journal, staged);
        return 0;
    }
    if (!staged.empty() && !cnu_Commit(staged, journal)) return 0;
    for (const PendingRecord& r : plan) {
        if (!CONTENTSLIST_SetPath(nIdx, r.nKind, r.nSlot, r.strPath.c_str())) continue;
        if (r.bCaption) CONTENTSLIST_SetSentence(nIdx, r.nKind, r.nSlot, r.strCaption.c_str());
        if (r.nSlotValue >= 0) CONTENTSLIST_SetSlotValue(nIdx, r.nSlot, r.nSlotValue);
    }
    return 1;
}

int THREADM_UnpackVersionPack(const void* pBuf, int nHdrVersion, const char* pFolder, int nBufSize, int nHeaderSize)
{
    return THREADM_UnpackVersionPackEx(pBuf, nHdrVersion, pFolder, nBufSize, nHeaderSize, nullptr, nullptr);
}

int THREADM_UnpackVersionPackEx(const void* pBuf, int nHdrVersion, const char* pFolder, int nBufSize,
                                int nHeaderSize, const CntUnpackHooks* pHooks, int* pnFailed)
{
    if (pnFailed != nullptr) *pnFailed = 0;
    CMN_ASSERT(pBuf != NULL && pFolder != NULL && nBufSize > 0);
    if (pBuf == nullptr || pFolder == nullptr || nBufSize < CPD_LEN_MAGIC) return 0;
    if (std::memcmp(pBuf, CPD_STR_PACKHEADER_ID5, CPD_LEN_MAGIC) != 0) return 0;
    CMN_ASSERT(nHdrVersion == 2);
    if (nHdrVersion != 2) return 0;

    // The whole pack is checked before anything is written.
    const size_t nSize = static_cast<size_t>(nBufSize);
    CpdHeader hdr;
    std::vector<CpdName> names;
    if (!CPD_ReadHeader(pBuf, nSize, &hdr) || hdr.nHeaderSize != nHeaderSize || hdr.nTotalSize != nBufSize ||
        !CPD_ReadNames(pBuf, hdr, 1, CNU_TOKEN_VERSION, names)) {
        LOG_Write("THREADM_UnpackVersionPack::err::pack header does not fit\n");
        return 0;
    }
    std::vector<CpdEntry> entries(names.size());
    size_t nOff = static_cast<size_t>(hdr.nHeaderSize);
    for (size_t i = 0; i < names.size(); i++) {
        if (!CPD_ReadEntry(pBuf, nSize, &nOff, &entries[i])) {
            LOG_Write("THREADM_UnpackVersionPack::err::pack entries do not fit\n");
            return 0;
        }
    }

    const std::string folder = pFolder;
    std::vector<bool> usable(names.size());
    std::vector<bool> skipped(names.size());
    int nRefused = 0;
    for (size_t i = 0; i < names.size(); i++) {
        const std::string& name = names[i].strName;
        // An entry the reader leaves out is never written, so only its name's
        // safety counts, not whether its path would fit.
        bool bInside = CMNFILE_IsSafeRelPath(name.c_str()) && !CNTUNPACK_IsWorkName(name.c_str());
        skipped[i] = bInside && pHooks != nullptr && pHooks->pfnSkip != nullptr &&
                     pHooks->pfnSkip(pHooks->pCtx, name.c_str());
        size_t nExtra = pHooks != nullptr && pHooks->nTempExtra > 0 ? static_cast<size_t>(pHooks->nTempExtra) : 0;
        const size_t nSubFolder = cnu_FolderOf(name).size();   // its last separator included
        const bool bFolderFits = nSubFolder == 0 || folder.size() + nSubFolder - 1 < CNU_FOLDER_VERSION;
        usable[i] = bInside && !skipped[i] && folder.size() + name.size() + nExtra < CNU_PATH_VERSION && bFolderFits;
        if (!usable[i] && !skipped[i]) {
            std::string msg = "THREADM_UnpackVersionPack::err::name refused[" + name + "]\n";
            LOG_Write(msg.c_str());
            nRefused++;
        }
    }
    // A strict reader takes a pack with one name outside the folder for a
    // hostile pack and writes none of it.
    if (nRefused > 0 && pHooks != nullptr && pHooks->bRefuseBadNames) {
        if (pnFailed != nullptr) *pnFailed = nRefused;
        return 0;
    }
    for (size_t i = 0; i < names.size(); i++) {
        if (!usable[i]) continue;
        CNTUNPACK_MakeFolders(folder + names[i].strName, true);
    }
    int nFailed = nRefused;
    for (size_t i = 0; i < names.size(); i++) {
        const CpdEntry& e = entries[i];
        if (!usable[i]) continue;
        CMN_ASSERT(e.cCmpType == eCPD_FCT_NONE);
        if (e.cCmpType != eCPD_FCT_NONE) continue;
        CMN_ASSERT(e.cFileType != eCPD_FTYPE_MAINEXE);
        std::string path = folder + names[i].strName;
        std::string msg = "create file[" + path + "]\n";
        LOG_Write(msg.c_str());
        int bOk = pHooks != nullptr && pHooks->pfnWrite != nullptr
                      ? pHooks->pfnWrite(pHooks->pCtx, path.c_str(), e.pData, e.lDataSize)
                      : cnu_WriteReplace(e.pData, e.lDataSize, path, i);
        if (!bOk) {
            msg = "THREADM_UnpackVersionPack::err::cannot write[" + path + "]\n";
            LOG_Write(msg.c_str());
            nFailed++;
        }
    }
    if (pnFailed != nullptr) *pnFailed = nFailed;
    return 1;
}
