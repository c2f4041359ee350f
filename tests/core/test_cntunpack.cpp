// The content-pack reader against packs cut at every length, in both
// configurations (natively under the sanitizers): a pack that ends before
// its header, names or entries say is refused before anything is written.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__) && defined(__x86_64__)
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#define TIV_CAN_KILL_AT_CHANGE 1
#endif

#include "catalogue_fixture.h"
#include "cntpack.h"
#include "cntunpack.h"
#include "cntunpack_host.h"
#include "contentslist.h"
#include "md5.h"
#include "slide.h"
#include "testdir.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> B(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void OneContent()
{
    ResetCatalogue();
    g_pContIf = static_cast<ContIf*>(std::calloc(1, sizeof(ContIf)));
    g_nContCnt = 1;
    std::strcpy(g_pContIf[0].strContentsId, "C0001");
}

TEST(UnpackCut, EveryShorterPackIsRefusedAndTheWholeOneUnpacks)
{
    TestDir d;
    std::vector<uint8_t> pack;
    ASSERT_EQ(CPD_Build(CPD_STR_PACKHEADER_ID02, 2, {
        { "sub/readme.txt", "はじめに", eCPD_FTYPE_README, eCPD_FCT_NONE, B("read me") },
        { "game.exe", "ゲーム", eCPD_FTYPE_SBN, eCPD_FCT_SLIDE, B(std::string(500, 'g') + "end") },
        { "bgm.dat", "", eCPD_FTYPE_SMD, eCPD_FCT_SLIDE, B("music music music") },
        { "disk.rom", "", eCPD_FTYPE_MSXROM, eCPD_FCT_NONE, B("rom") },
    }, pack), 1);
    const std::string member = d.path() + "member/";
    const std::string temp = d.file("tempfile.bin");
    for (size_t n = 0; n < pack.size(); n++) {
        OneContent();
        WriteAll(temp, std::string(pack.begin(), pack.begin() + n));
        ASSERT_EQ(THREADM_UnpackContents("C0001", member.c_str(), temp.c_str(), 0, 1), 0) << "cut at " << n;
        ASSERT_FALSE(fs::exists(member)) << "cut at " << n;
        ASSERT_EQ(g_pContIf[0].strReadmePath[0][0], '\0') << "cut at " << n;
    }
    OneContent();
    WriteAll(temp, std::string(pack.begin(), pack.end()));
    ASSERT_EQ(THREADM_UnpackContents("C0001", member.c_str(), temp.c_str(), 0, 1), 1);
    EXPECT_EQ(ReadAll(member + "sub/readme.txt"), "read me");
    std::vector<uint8_t> sbn;
    std::string exe = std::string(500, 'g') + "end";
    SLIDE_EncodeBuffer(exe.data(), exe.size(), sbn);
    EXPECT_EQ(ReadAll(member + "game.sbn"), std::string(sbn.begin(), sbn.end()));
    EXPECT_FALSE(fs::exists(member + "tmp"));
    EXPECT_FALSE(fs::exists(member + "tmp2"));
    EXPECT_STREQ(CONTENTSLIST_GetPath(0, eCLPD_PATHTYPE_README, 0), "sub/readme.txt");
    EXPECT_STREQ(CONTENTSLIST_GetPath(0, eCLPD_PATHTYPE_MAINEXE, 0), "game.exe");
    EXPECT_EQ(CONTENTSLIST_GetSlotValue(0, 0), 2);
    EXPECT_STREQ(CONTENTSLIST_GetPath(0, eCLPD_PATHTYPE_KZDSOUND, 0), "bgm.dat");
    // A ROM is recorded by its absolute path, and only when that fits its
    // slot: how long it is depends on where the tree was checked out.
    const std::string rom = member + "disk.rom";
    const char* recorded = CONTENTSLIST_GetPath(0, eCLPD_PATHTYPE_MSXROM, 1);
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded, rom.size() < CLPD_PATH_LEN ? rom : std::string()) << rom.size() << " bytes";
    ResetCatalogue();
}

// The client-version pack in memory, cut at every length (the caller's size
// is the cut; the header size it passes is what the pack says).
TEST(UnpackCut, EveryShorterVersionPackIsRefused)
{
    TestDir d;
    std::vector<uint8_t> pack;
    ASSERT_EQ(CPD_Build(CPD_STR_PACKHEADER_ID5, 1, {
        { "version.txt", "", 1, eCPD_FCT_NONE, B("tiv_launcher.exe,1.02\r\n") },
        { "player/chipplay.exe", "", 3, eCPD_FCT_NONE, B("MZ player") },
    }, pack), 1);
    const std::string app = d.path() + "app/";
    const int nHeader = pack[12];
    for (size_t n = 0; n < pack.size(); n++) {
        // A block of exactly n bytes, so that the sanitizers see any read past it.
        std::vector<uint8_t> cut(pack.begin(), pack.begin() + n);
        ASSERT_EQ(THREADM_UnpackVersionPack(cut.data(), 2, app.c_str(), static_cast<int>(n), nHeader), 0)
            << "cut at " << n;
        ASSERT_FALSE(fs::exists(app)) << "cut at " << n;
    }
    ASSERT_EQ(THREADM_UnpackVersionPack(pack.data(), 2, app.c_str(), static_cast<int>(pack.size()), nHeader), 1);
    EXPECT_EQ(ReadAll(app + "player/chipplay.exe"), "MZ player");
}


// The updater's way through the same reader: one escaping name refuses the
// whole pack, its own entries are left out, and every write goes through
// its hook, which may fail a file (counted, the pack still read).
TEST(UnpackHooks, StrictReaderRefusesWholePacksAndCountsFailedWrites)
{
    TestDir d;
    // Its names must fit the reader's 260-byte paths: a test folder deep in a
    // clone may not leave room, so the pack then goes to a short folder.
    std::string app = d.path() + "app/";
    if (app.size() > 200) {
        app = (fs::temp_directory_path().root_path() / "tmp" /
               ("tiv-unpackhooks-" + std::to_string(std::hash<std::string>{}(d.path())))).string() + "/";
        if (app.size() > 200 || !fs::is_directory(fs::temp_directory_path().root_path() / "tmp"))
            GTEST_SKIP() << "no folder short enough for the pack's paths";
        std::error_code ec;
        fs::remove_all(app, ec);
    }
    fs::create_directories(app);
    std::vector<uint8_t> hostile;
    ASSERT_EQ(CPD_Build(CPD_STR_PACKHEADER_ID5, 1, {
        { "ok.txt", "", 3, eCPD_FCT_NONE, B("ok") },
        { "../evil.txt", "", 3, eCPD_FCT_NONE, B("evil") },
    }, hostile), 1);
    struct Seen { std::vector<std::string> written; bool bFailB; } seen = { {}, true };
    CntUnpackHooks hooks = {
        &seen,
        [](void*, const char* pName) { return std::strstr(pName, "pullagent.exe") != nullptr ? 1 : 0; },
        [](void* pCtx, const char* pPath, const void*, int) {
            Seen* s = static_cast<Seen*>(pCtx);
            std::string path = pPath;
            if (s->bFailB && path.size() >= 1 && path.back() == 'B') return 0;
            s->written.push_back(path);
            return 1;
        },
        1, 0 };
    int nFailed = -1;
    EXPECT_EQ(THREADM_UnpackVersionPackEx(hostile.data(), 2, app.c_str(), static_cast<int>(hostile.size()),
                                          hostile[12], &hooks, &nFailed), 0);
    EXPECT_EQ(nFailed, 1);
    EXPECT_TRUE(seen.written.empty());
    EXPECT_FALSE(fs::exists(app + "ok.txt"));
    // The lenient default passes over the escaping entry and writes the rest.
    EXPECT_EQ(THREADM_UnpackVersionPackEx(hostile.data(), 2, app.c_str(), static_cast<int>(hostile.size()),
                                          hostile[12], nullptr, &nFailed), 1);
    EXPECT_EQ(nFailed, 1);
    EXPECT_TRUE(fs::exists(app + "ok.txt"));
    EXPECT_FALSE(fs::exists(fs::path(app).parent_path().parent_path() / "evil.txt"));

    std::vector<uint8_t> pack;
    ASSERT_EQ(CPD_Build(CPD_STR_PACKHEADER_ID5, 1, {
        { "A", "", 3, eCPD_FCT_NONE, B("a") },
        { "tools/pullagent.exe", "", 3, eCPD_FCT_NONE, B("MZ") },
        { "B", "", 3, eCPD_FCT_NONE, B("b") },
    }, pack), 1);
    EXPECT_EQ(THREADM_UnpackVersionPackEx(pack.data(), 2, app.c_str(), static_cast<int>(pack.size()), pack[12],
                                          &hooks, &nFailed), 1);
    EXPECT_EQ(nFailed, 1);
    ASSERT_EQ(seen.written.size(), 1u);
    EXPECT_EQ(seen.written[0], app + "A");
    EXPECT_FALSE(fs::exists(app + "tools"));
}

// Every file below a folder with its bytes (folders alone do not count).
std::map<std::string, std::string> Files(const std::string& folder)
{
    std::map<std::string, std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) out[e.path().string().substr(folder.size())] = ReadAll(e.path().string());
    }
    return out;
}

std::string Packed(const std::vector<CpdFile>& files, const char* pMagic = CPD_STR_PACKHEADER_ID5)
{
    std::vector<uint8_t> pack;
    EXPECT_EQ(CPD_Build(pMagic, 2, files, pack), 1);
    return std::string(pack.begin(), pack.end());
}

int Unpack(const TestDir& d, const std::string& member, const std::string& pack, const char* pKey = "C0001")
{
    const std::string temp = d.file("tempfile.bin");
    WriteAll(temp, pack);
    return THREADM_UnpackContents(pKey, member.c_str(), temp.c_str(), 0, 0);
}

// The unpacker's work files, its journals and every download's temporary
// begin with one reserved prefix; a name in a pack that begins with it, or
// could be the short (8.3) alias of such a name, or is the first download
// temporary, in any case and in any folder, refuses the pack whole: no file
// of a pack can ever be taken for one of ours, or move over one mid-swap.
// Look-alikes that are neither install as the pack says, and outlive an
// update that goes through the executable's work files.
TEST(UnpackWorkNames, APackNamingAWorkFileOrItsAliasIsRefusedWhole)
{
    TestDir d;
    const std::string member = d.path() + "member/";
    const char* const refused[] = {
        "~tiv1.new", "~TIV0.old", "sub/~tiv0.new", "~Tiv", "~tivdata/x.txt",
        "~TIV_0~1.OLD",     // Windows' alias of "~tiv,0.old"
        "~T3A5F~1.OLD",     // its alias once a folder holds many names alike
        "_TIV~WVY.NEW",     // Wine's alias
        "tempfile.bin", "TempFile.BIN",
    };
    for (const char* pName : refused) {
        SCOPED_TRACE(pName);
        EXPECT_EQ(CNTUNPACK_IsWorkName(pName), 1);
        OneContent();
        EXPECT_EQ(Unpack(d, member, Packed({ { "a.txt", "", 3, eCPD_FCT_NONE, B("a") },
                                             { pName, "", 3, eCPD_FCT_NONE, B("mine") } })), 0);
        EXPECT_FALSE(fs::exists(member + "a.txt"));
        // The client-version pack passes over the name alone.
        const std::string app = d.path() + "app/";
        std::vector<uint8_t> ver;
        ASSERT_EQ(CPD_Build(CPD_STR_PACKHEADER_ID5, 1, { { "ok.txt", "", 3, eCPD_FCT_NONE, B("ok") },
                                                         { pName, "", 3, eCPD_FCT_NONE, B("mine") } }, ver), 1);
        int nFailed = 0;
        EXPECT_EQ(THREADM_UnpackVersionPackEx(ver.data(), 2, app.c_str(), static_cast<int>(ver.size()),
                                              CPD_GetInt32(ver.data() + 12), nullptr, &nFailed), 1);
        EXPECT_EQ(nFailed, 1);
        EXPECT_EQ(Files(app), (std::map<std::string, std::string>{ { "ok.txt", "ok" } }));
        fs::remove_all(app);
    }
    // Every download slot's temporary, whichever slot the pack is read in.
    for (int k = 0; k < 32; k++) {
        char name[64];
        ASSERT_EQ(CNTUNPACK_DownloadTempName(name, sizeof(name), k), 1);
        EXPECT_EQ(CNTUNPACK_IsWorkName(name), 1) << name;
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(CNTUNPACK_IsWorkName(upper.c_str()), 1) << upper;
        fs::create_directories(member);
        const std::string own = member + name;
        WriteAll(own, Packed({ { "a.txt", "", 3, eCPD_FCT_NONE, B("a") },
                               { "TempFile.BIN", "", 3, eCPD_FCT_NONE, B("mine") } }));
        OneContent();
        EXPECT_EQ(THREADM_UnpackContents("C0001", member.c_str(), own.c_str(), 0, 0), 0) << name;
        EXPECT_FALSE(fs::exists(member + "a.txt")) << name;
        fs::remove(own);
    }

    const std::vector<CpdFile> v1 = {
        { "tiv1.new", "", 3, eCPD_FCT_NONE, B("n1") },
        { "x~tiv0.old", "", 3, eCPD_FCT_NONE, B("o0") },
        { "game.exe", "", eCPD_FTYPE_SBN, eCPD_FCT_SLIDE, B("exe one") },
        { "~tab.txt", "", 3, eCPD_FCT_NONE, B("t") },
        { "_tab.txt", "", 3, eCPD_FCT_NONE, B("u") },
        { "tmp", "", 3, eCPD_FCT_NONE, B("mine") },
        { "GAME~1.DAT", "", 3, eCPD_FCT_NONE, B("short") },
        { "tempfile.bin.txt", "", 3, eCPD_FCT_NONE, B("not the temporary") },
    };
    OneContent();
    ASSERT_EQ(Unpack(d, member, Packed(v1)), 1);
    auto files = Files(member);
    files.erase("game.sbn");
    const std::map<std::string, std::string> want = {
        { "tiv1.new", "n1" }, { "x~tiv0.old", "o0" }, { "~tab.txt", "t" }, { "_tab.txt", "u" }, { "tmp", "mine" },
        { "GAME~1.DAT", "short" }, { "tempfile.bin.txt", "not the temporary" },
    };
    EXPECT_EQ(files, want);
    OneContent();
    ASSERT_EQ(Unpack(d, member, Packed({ { "game.exe", "", eCPD_FTYPE_SBN, eCPD_FCT_SLIDE, B("exe two") } })), 1);
    files = Files(member);
    files.erase("game.sbn");
    EXPECT_EQ(files, want);
    ResetCatalogue();
}

// A file where a folder stands, or must stand for another file of the
// pack, refuses the pack before anything is written or moved.
TEST(UnpackClash, AFileWhereAFolderGoesRefusesThePack)
{
    struct Case {
        const char* name;
        std::vector<CpdFile> files;
    } cases[] = {
        { "folder first", { { "d/e/f.txt", "", 3, eCPD_FCT_NONE, B("f") }, { "d/e", "", 3, eCPD_FCT_NONE, B("e") } } },
        { "file first", { { "d/e", "", 3, eCPD_FCT_NONE, B("e") }, { "d/e/f.txt", "", 3, eCPD_FCT_NONE, B("f") } } },
        { "other case", { { "D/E/f.txt", "", 3, eCPD_FCT_NONE, B("f") }, { "d/e", "", 3, eCPD_FCT_NONE, B("e") } } },
        { "installed folder", { { "x", "", 3, eCPD_FCT_NONE, B("x") } } },
        { "installed folder, packed name", { { "x.exe", "", eCPD_FTYPE_SMD, eCPD_FCT_SLIDE, B("m") } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir d;
        const std::string member = d.path() + "member/";
        OneContent();
        ASSERT_EQ(Unpack(d, member, Packed({ { "x/y.txt", "", 3, eCPD_FCT_NONE, B("y") },
                                             { "x.smd/z.txt", "", 3, eCPD_FCT_NONE, B("z") } })), 1);
        const auto before = Files(member);
        EXPECT_EQ(Unpack(d, member, Packed(c.files)), 0);
        EXPECT_EQ(Files(member), before);
        EXPECT_FALSE(fs::exists(member + "d"));
    }
    ResetCatalogue();
}

// The client-version pack: a folder path that Windows could never make
// (248 characters or more) refuses that entry up front, as a path too long
// for its buffer does.
TEST(UnpackVersionFolders, AFolderPathPastWhatWindowsMakesIsRefused)
{
    TestDir d;
    std::string app = d.path() + "app/";
    if (app.size() > 120) {
        // A test folder deep in a clone leaves no room below 248: a folder
        // near the root instead, of this test folder's own (two clones, or a
        // native and a Windows run of one, must not share it), padded to
        // 100 characters so that the pack's names stay as short as in a
        // shallow clone and meet no other limit of the pack.
        const std::string own = (fs::temp_directory_path().root_path() / "tmp" /
                                 ("tiv-unpackfolders-" + std::to_string(std::hash<std::string>{}(d.path())))).string();
        std::error_code ec;
        fs::remove_all(own, ec);
        app = own + "/" + std::string(98 - own.size(), 'p') + "/";
    }
    fs::create_directories(app);
    // A name whose folder path (without its last separator) has n characters.
    auto nameWithFolder = [&](size_t n) {
        const size_t nSub = n - app.size();
        const size_t nFull = (nSub - 1) / 101;
        std::string sub(nSub - 101 * nFull, 'a');
        for (size_t j = 0; j < nFull; j++) sub += "/" + std::string(100, static_cast<char>('b' + j));
        return sub + "/f";
    };
    for (size_t n : { 247, 248, 255 }) {
        SCOPED_TRACE(n);
        const std::string name = nameWithFolder(n);
        ASSERT_EQ(app.size() + name.size() - 2, n);
        std::vector<uint8_t> pack;
        ASSERT_EQ(CPD_Build(CPD_STR_PACKHEADER_ID5, 1, { { name, "", 3, eCPD_FCT_NONE, B("f") },
                                                           { "ok.txt", "", 3, eCPD_FCT_NONE, B("ok") } }, pack), 1);
        int nFailed = -1;
        ASSERT_EQ(THREADM_UnpackVersionPackEx(pack.data(), 2, app.c_str(), static_cast<int>(pack.size()), pack[12],
                                              nullptr, &nFailed), 1);
        EXPECT_EQ(nFailed, n < 248 ? 0 : 1);
        EXPECT_EQ(fs::exists(app + name), n < 248);
        EXPECT_TRUE(fs::exists(app + "ok.txt"));
    }
}

#ifdef TIV_CAN_KILL_AT_CHANGE
// Runs fn in a child process that is killed at once after its n-th
// successful change of a folder (a rename: the moves of files and of the
// journal; a delete): 1 when it was killed there, 0 when it ended with
// fewer changes.
int RunKilledAfterChange(int nKillAfter, const std::function<void()>& fn)
{
    const pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int nChanges = 0;
    bool bInCall = false;
    int nSignal = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(nSignal)));
        nSignal = 0;
        if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) return 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            nSignal = WSTOPSIG(status);
            continue;
        }
        if (bInCall) {
            user_regs_struct regs;
            ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
            const long nr = static_cast<long>(regs.orig_rax);
            const bool bChange = nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2 ||
                                 nr == SYS_unlink || nr == SYS_unlinkat;
            if (bChange && static_cast<long>(regs.rax) == 0 && ++nChanges == nKillAfter) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return 1;
            }
        }
        bInCall = !bInCall;
    }
}

#endif

// A power loss at any point of an update: the next use of the content's
// folder finds either the old files or the new ones, whole, and no work
// file of the unpacker (the record changes only with the new files, so
// the old ones are what it still describes). (Under Wine the same is shown
// for one point through a process ended half-way.)
TEST(UnpackCrash, AnUpdateKilledAtAnyMoveIsSettledBeforeTheFolderIsUsed)
{
#ifndef TIV_CAN_KILL_AT_CHANGE
    GTEST_SKIP() << "ends a process at its n-th change of a folder through ptrace: x86-64 Linux only";
#else
    TestDir d;
    const std::string member = d.path() + "member/";
    const std::string v1 = Packed({ { "a.txt", "", 1, eCPD_FCT_NONE, B("a1") },
                                    { "sub/b.txt", "", 4, eCPD_FCT_NONE, B("b1") },
                                    { "game.exe", "", eCPD_FTYPE_SBN, eCPD_FCT_SLIDE, B("game one") },
                                    { "c.txt", "", 3, eCPD_FCT_NONE, B("c1") } });
    const std::string v2 = Packed({ { "a.txt", "", 1, eCPD_FCT_NONE, B("a2") },
                                    { "sub/b.txt", "", 4, eCPD_FCT_NONE, B("b2") },
                                    { "game.exe", "", eCPD_FTYPE_SBN, eCPD_FCT_SLIDE, B("game two") },
                                    { "sub/new/d.txt", "", 3, eCPD_FCT_NONE, B("d2") } });
    fs::remove_all(member);
    OneContent();
    ASSERT_EQ(Unpack(d, member, v1), 1);
    const auto oldFiles = Files(member);
    OneContent();
    ASSERT_EQ(Unpack(d, member, v2), 1);
    const auto newFiles = Files(member);
    ASSERT_NE(oldFiles, newFiles);
    int nOld = 0, nNew = 0;
    for (int k = 1;; k++) {
        SCOPED_TRACE(k);
        fs::remove_all(member);
        OneContent();
        ASSERT_EQ(Unpack(d, member, v1), 1);
        const std::string temp = d.file("tempfile.bin");
        WriteAll(temp, v2);
        const bool bKilled = RunKilledAfterChange(k, [&] {
            THREADM_UnpackContents("C0001", member.c_str(), temp.c_str(), 0, 0);
        }) == 1;
        EXPECT_EQ(THREADM_SettleContents("C0001", member.c_str()), 1);
        const auto files = Files(member);
        if (files == oldFiles) nOld++;
        else if (files == newFiles) nNew++;
        else ADD_FAILURE() << "neither the old files nor the new ones after " << k << " moves";
        if (!bKilled) break;
        ASSERT_LT(k, 100);
    }
    // Killed before the first file moved, and after the last one.
    EXPECT_GT(nOld, 1);
    EXPECT_GT(nNew, 1);
    // The next unpack of the same content finds the folder settled too.
    OneContent();
    EXPECT_EQ(Unpack(d, member, v2), 1);
    EXPECT_EQ(Files(member), newFiles);
    ResetCatalogue();
#endif
}


// --- two contents, one folder -----------------------------------------------

#ifdef TIV_CAN_KILL_AT_CHANGE
void TwoContents()
{
    ResetCatalogue();
    g_pContIf = static_cast<ContIf*>(std::calloc(2, sizeof(ContIf)));
    g_nContCnt = 2;
    std::strcpy(g_pContIf[0].strContentsId, "A0001");
    std::strcpy(g_pContIf[1].strContentsId, "B0001");
}

// The files of a folder split by owner: those of names (one content's) and
// the rest.
std::map<std::string, std::string> Only(const std::map<std::string, std::string>& files,
                                        const std::set<std::string>& names, bool bIn)
{
    std::map<std::string, std::string> out;
    for (const auto& f : files) {
        if ((names.count(f.first) != 0) == bIn) out.insert(f);
    }
    return out;
}

void CopyFolder(const std::string& from, const std::string& to)
{
    fs::remove_all(to);
    if (fs::exists(from)) fs::copy(from, to, fs::copy_options::recursive);
}
#endif

// Two contents with files in one folder (and one subfolder), each updated
// and cut by a crash at any change of its swap (B first, then A, whose
// unpack settles what B left), then one of them settled and cut at any
// change of that, then both settled, in either order: each content ends
// with exactly its old files or exactly its new ones, and no work file is
// left. One content's swap or settle never takes another's backup for its
// own.
TEST(UnpackCrash, TwoContentsInOneFolderEachEndWholeWhereverTheirSwapsAndSettlesAreCut)
{
#ifndef TIV_CAN_KILL_AT_CHANGE
    GTEST_SKIP() << "ends a process at its n-th change of a folder through ptrace: x86-64 Linux only";
#else
    TestDir d;
    const std::string member = d.path() + "member/";
    const std::string snapB = d.path() + "afterB/";
    const std::string snapA = d.path() + "afterA/";
    auto packA = [](const char* v) {
        return Packed({ { "a.txt", "", 3, eCPD_FCT_NONE, B(std::string("a ") + v) },
                        { "sub/a.rom", "", 3, eCPD_FCT_NONE, B(std::string("a rom ") + v) } });
    };
    auto packB = [](const char* v) {
        return Packed({ { "b1.txt", "", 3, eCPD_FCT_NONE, B(std::string("b1 ") + v) },
                        { "b2.txt", "", 3, eCPD_FCT_NONE, B(std::string("b2 ") + v) },
                        { "sub/b.txt", "", 3, eCPD_FCT_NONE, B(std::string("b sub ") + v) } });
    };
    const std::set<std::string> namesA = { "a.txt", "sub/a.rom" };
    const std::string updateA = d.file("a.bin"), updateB = d.file("b.bin");
    WriteAll(updateA, packA("new"));
    WriteAll(updateB, packB("new"));
    auto installOld = [&] {
        fs::remove_all(member);
        TwoContents();
        EXPECT_EQ(Unpack(d, member, packA("old"), "A0001"), 1);
        EXPECT_EQ(Unpack(d, member, packB("old"), "B0001"), 1);
    };
    installOld();
    const auto oldFiles = Files(member);
    TwoContents();
    ASSERT_EQ(Unpack(d, member, packA("new"), "A0001"), 1);
    ASSERT_EQ(Unpack(d, member, packB("new"), "B0001"), 1);
    const auto newFiles = Files(member);
    const auto oldA = Only(oldFiles, namesA, true), newA = Only(newFiles, namesA, true);
    const auto oldB = Only(oldFiles, namesA, false), newB = Only(newFiles, namesA, false);
    ASSERT_EQ(oldB.size(), 3u);

    auto unpack = [&](const char* pKey, const std::string& pack) {
        return [&, pKey] { THREADM_UnpackContents(pKey, member.c_str(), pack.c_str(), 0, 0); };
    };
    int nCases = 0;
    std::set<std::string> endings;
    for (int kb = 1;; kb++) {
        installOld();
        const bool bCutB = RunKilledAfterChange(kb, unpack("B0001", updateB)) == 1;
        CopyFolder(member, snapB);
        for (int ka = 1;; ka++) {
            CopyFolder(snapB, member);
            const bool bCutA = RunKilledAfterChange(ka, unpack("A0001", updateA)) == 1;
            CopyFolder(member, snapA);
            for (int nOrder = 0; nOrder < 2; nOrder++) {
                const char* pFirst = nOrder == 0 ? "A0001" : "B0001";
                const char* pSecond = nOrder == 0 ? "B0001" : "A0001";
                for (int ks = 1;; ks++) {
                    SCOPED_TRACE(testing::Message() << "B cut after " << kb << ", A after " << ka << ", " << pFirst
                                                    << " settled first, cut after " << ks);
                    CopyFolder(snapA, member);
                    const bool bCutS = RunKilledAfterChange(ks, [&] {
                        THREADM_SettleContents(pFirst, member.c_str());
                    }) == 1;
                    EXPECT_EQ(THREADM_SettleContents(pFirst, member.c_str()), 1);
                    EXPECT_EQ(THREADM_SettleContents(pSecond, member.c_str()), 1);
                    const auto files = Files(member);
                    const auto a = Only(files, namesA, true), b = Only(files, namesA, false);
                    EXPECT_TRUE(a == oldA || a == newA) << "A is neither old nor new";
                    EXPECT_TRUE(b == oldB || b == newB) << "B is neither old nor new (or a work file stays)";
                    endings.insert(std::string(a == newA ? "A new" : "A old") + (b == newB ? ", B new" : ", B old"));
                    nCases++;
                    if (!bCutS) break;
                    ASSERT_LT(ks, 100);
                }
            }
            if (!bCutA) break;
            ASSERT_LT(ka, 100);
        }
        if (!bCutB) break;
        ASSERT_LT(kb, 100);
    }
    // Every ending was met: each swap cut before its first move and after its last.
    EXPECT_EQ(endings.size(), 4u);
    std::printf("%d cut points, endings met: %zu\n", nCases, endings.size());
    ResetCatalogue();
#endif
}

// --- the journal ------------------------------------------------------------

// A journal with its digest over what follows: of the release before
// (2, entries as Entry writes them) or of this one (3).
std::string Journal2(const std::string& body, int nVersion = 2)
{
    uint8_t digest[16];
    MD5_Digest(body.data(), body.size(), digest);
    char hex[33];
    for (int i = 0; i < 16; i++) std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned>(digest[i]));
    return "tiv unpack journal " + std::to_string(nVersion) + "\n" + hex + "\n" + body;
}

std::string Entry(char cHadOld, const std::string& rel)
{
    return std::string(1, cHadOld) + " " + std::to_string(rel.size()) + " " + rel + "\n";
}

#ifdef TIV_CAN_KILL_AT_CHANGE
// Runs fn in a child that cannot open one more file (every descriptor in
// use, as when a process has none to spare): fn's result.
int RunWithNoFileToSpare(const std::function<int()>& fn)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = dup(0);
        if (fd < 0) _exit(99);
        close(fd);
        // The lowest free descriptor is fd: no new one below the limit.
        rlimit rl;
        getrlimit(RLIMIT_NOFILE, &rl);
        rl.rlim_cur = static_cast<rlim_t>(fd);
        if (setrlimit(RLIMIT_NOFILE, &rl) != 0) _exit(98);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// A journal that cannot be opened for the moment is kept and nothing is
// acted on (the content is not to be used yet); the next settle that can
// read it undoes the swap it describes.
TEST(UnpackJournal, AJournalThatCannotBeReadNowIsKeptForTheNextSettle)
{
#ifndef TIV_CAN_KILL_AT_CHANGE
    GTEST_SKIP() << "needs fork and a descriptor limit: x86-64 Linux only";
#else
    TestDir d;
    const std::string member = d.path() + "member/";
    auto pack = [](const char* v) {
        return Packed({ { "x.txt", "", 3, eCPD_FCT_NONE, B(std::string("x ") + v) },
                        { "y.txt", "", 3, eCPD_FCT_NONE, B(std::string("y ") + v) } });
    };
    const std::string update = d.file("update.bin");
    WriteAll(update, pack("new"));
    // Cut the update where x is new and y still old.
    bool bHalf = false;
    for (int k = 1; k < 100 && !bHalf; k++) {
        fs::remove_all(member);
        OneContent();
        ASSERT_EQ(Unpack(d, member, pack("old")), 1);
        ASSERT_EQ(RunKilledAfterChange(k, [&] {
            THREADM_UnpackContents("C0001", member.c_str(), update.c_str(), 0, 0);
        }), 1);
        bHalf = ReadAll(member + "x.txt") == "x new" && ReadAll(member + "y.txt") == "y old";
    }
    ASSERT_TRUE(bHalf);
    const auto half = Files(member);
    ASSERT_TRUE(fs::exists(member + "~tiv,C0001.jnl"));

    EXPECT_EQ(RunWithNoFileToSpare([&] { return THREADM_SettleContents("C0001", member.c_str()); }), 0);
    EXPECT_EQ(Files(member), half);
    // Nor does an unpack go ahead over it.
    const std::string newer = d.file("newer.bin");
    WriteAll(newer, pack("newer"));
    EXPECT_EQ(RunWithNoFileToSpare([&] {
        return THREADM_UnpackContents("C0001", member.c_str(), newer.c_str(), 0, 0) + 10;
    }), 10);
    EXPECT_EQ(Files(member), half);

    EXPECT_EQ(THREADM_SettleContents("C0001", member.c_str()), 1);
    EXPECT_EQ(Files(member), (std::map<std::string, std::string>{ { "x.txt", "x old" }, { "y.txt", "y old" } }));
    ResetCatalogue();
#endif
}

// A journal the settle would follow out of the folder, or one damaged on
// the disk, is never acted on: every file (the victim outside the folder,
// the installed ones, a backup) stays as it is, and the journal is kept
// aside whole, not deleted.
TEST(UnpackJournal, AHostileOrDamagedJournalIsKeptAsideAndNeverFollowed)
{
    TestDir d;
    const std::string member = d.path() + "member/";
    const std::string victim = d.file("victim.txt");
    const std::string v1 = "tiv unpack journal 1\n";
    std::string flipped = Journal2("U\n" + Entry('1', "a.txt"));
    flipped[flipped.size() - 10] = '0';   // the entry's old-file flag
    const struct Case {
        const char* what;
        std::string journal;
        std::string backup;   // planted as "~tiv,0.old", when not empty
    } cases[] = {
        { "first release, climbs out", v1 + "U\n" + Entry('0', "../victim.txt"), "" },
        { "first release, climbs out with a backup beside", v1 + "U\n" + Entry('1', "../victim.txt"), "planted" },
        { "climbs out", Journal2("U\n" + Entry('0', "../victim.txt")), "" },
        { "absolute", Journal2("U\n" + Entry('0', victim)), "" },
        { "through a subfolder", Journal2("U\n" + Entry('0', "sub/../../victim.txt")), "" },
        { "drive", Journal2("U\n" + Entry('0', "C:../victim.txt")), "" },
        { "a work file", Journal2("U\n" + Entry('0', "~tiv,C0001.jnl")), "" },
        { "too long", Journal2("U\n" + Entry('0', std::string(2100, 'v'))), "" },
        { "flipped flag", flipped, "" },
        { "unknown state", Journal2("X\n" + Entry('0', "a.txt")), "" },
        { "cut short", Journal2("U\n" + Entry('0', "a.txt")).substr(0, 60), "" },
        { "an undo that does not know its new file", Journal2("U\n0 - - 5 a.txt\n", 3), "" },
        { "a new file's digest cut short", Journal2("U\n0 1 0cc175b9c0f1b6a831c399e26977 5 a.txt\n", 3), "" },
        { "no journal at all", "PK\x03\x04", "" },
    };
    const std::string update = d.file("update.bin");
    WriteAll(update, Packed({ { "a.txt", "", 3, eCPD_FCT_NONE, B("a2") } }));
    const struct Ending {
        const char* what;
        std::function<void()> run;
    } endings[] = {
        { "an update", [&] {
             EXPECT_EQ(THREADM_UnpackContents("C0001", member.c_str(), update.c_str(), 0, 0), 0);
         } },
        { "a stopped update", [&] {
             const int bStop = 1;
             EXPECT_EQ(THREADM_UnpackContents("C0001", member.c_str(), update.c_str(), 0, 0, &bStop), 0);
         } },
#ifdef TIV_CAN_KILL_AT_CHANGE
        { "an update killed after its first change", [&] {
             RunKilledAfterChange(1, [&] { THREADM_UnpackContents("C0001", member.c_str(), update.c_str(), 0, 0); });
         } },
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(member);
        OneContent();
        ASSERT_EQ(Unpack(d, member, Packed({ { "a.txt", "", 3, eCPD_FCT_NONE, B("a") } })), 1);
        WriteAll(victim, "victim");
        WriteAll(member + "~tiv,C0001,0.old", "backup");
        if (!c.backup.empty()) WriteAll(member + "~tiv,0.old", c.backup);
        WriteAll(member + "~tiv,C0001.jnl", c.journal);
        const auto before = Files(member);

        EXPECT_EQ(THREADM_SettleContents("C0001", member.c_str()), 1);
        EXPECT_EQ(ReadAll(victim), "victim");
        auto after = Files(member);
        EXPECT_EQ(after["~tiv,C0001.bad"], c.journal);
        after.erase("~tiv,C0001.bad");
        auto want = before;
        want.erase("~tiv,C0001.jnl");
        EXPECT_EQ(after, want);
        // Settled as far as it can be; the backup nobody can place is the
        // only copy of an old file: an update never removes it to make room,
        // nor when it ends early (stopped, or killed after its first change
        // and then settled).
        EXPECT_EQ(THREADM_SettleContents("C0001", member.c_str()), 1);
        for (const Ending& end : endings) {
            SCOPED_TRACE(end.what);
            end.run();
            EXPECT_EQ(THREADM_SettleContents("C0001", member.c_str()), 1);
            EXPECT_EQ(ReadAll(member + "~tiv,C0001,0.old"), "backup");
            EXPECT_EQ(ReadAll(member + "a.txt"), "a");
        }
    }
    ResetCatalogue();
}

// A swap an earlier release left half-done is still undone: one of the
// first release (no digest, its work names shared by every content, its
// names held to its own rule, which let a pack install "_TOWN~1.DAT") and
// one of the release before this (a digest, no new file's size or MD5).
TEST(UnpackJournal, AJournalOfAnEarlierReleaseIsStillSettled)
{
    TestDir d;
    const std::string member = d.path() + "member/";
    for (const int nVersion : { 1, 2 }) {
        SCOPED_TRACE(nVersion);
        const std::string work = nVersion == 1 ? "~tiv," : "~tiv,C0001,";
        fs::remove_all(member);
        fs::create_directories(member + "sub");
        WriteAll(member + "a.txt", "a new");
        WriteAll(member + work + "0.old", "a old");
        WriteAll(member + "sub/b.txt", "b old");
        WriteAll(member + "sub/" + work + "1.new", "b new");
        WriteAll(member + "c.txt", "c new, had none");
        std::string body = "U\n" + Entry('1', "a.txt") + Entry('1', "sub/b.txt") + Entry('0', "c.txt");
        std::map<std::string, std::string> want = { { "a.txt", "a old" },
                                                    { (fs::path("sub") / "b.txt").string(), "b old" } };
        if (nVersion == 1) {
            WriteAll(member + "_TOWN~1.DAT", "town new");
            WriteAll(member + "~tiv,3.old", "town old");
            body += Entry('1', "_TOWN~1.DAT");
            want["_TOWN~1.DAT"] = "town old";
        }
        WriteAll(member + "~tiv,C0001.jnl", nVersion == 1 ? "tiv unpack journal 1\n" + body : Journal2(body));
        OneContent();
        EXPECT_EQ(THREADM_SettleContents("C0001", member.c_str()), 1);
        EXPECT_EQ(Files(member), want);
    }
    ResetCatalogue();
}

// --- a crash that meets a file held for a moment ----------------------------
//
// On Windows a file is often held for a moment: a scanner or an indexer
// reading a file just written, another program opening it without
// sharing. The host seam refuses one open, remove or move as such a hold
// would, at each step in turn.

#ifdef TIV_CAN_KILL_AT_CHANGE
// Refuses the n-th call the host makes (counting from the scope's start),
// and no other.
class OneRefusal {
public:
    explicit OneRefusal(int nAt) : m_nAt(nAt) { CNTUNPACK_SetRefuse(&OneRefusal::Hook, this); }
    ~OneRefusal() { CNTUNPACK_SetRefuse(nullptr, nullptr); }
    OneRefusal(const OneRefusal&) = delete;
    OneRefusal& operator=(const OneRefusal&) = delete;
    // Whether the run reached the refused call (else it made fewer calls).
    bool Reached() const { return m_nCalls >= m_nAt; }
    const std::string& What() const { return m_strWhat; }

private:
    static int Hook(void* pCtx, int nOp, const char* pPath)
    {
        OneRefusal* self = static_cast<OneRefusal*>(pCtx);
        if (++self->m_nCalls != self->m_nAt) return 0;
        static const char* const kOps[] = { "open", "remove", "move" };
        self->m_strWhat = std::string(kOps[nOp]) + " " + fs::path(pPath).filename().string();
        return 1;
    }
    int m_nAt;
    int m_nCalls = 0;
    std::string m_strWhat;
};

// Work files, journals and backups left in a folder; an old file kept
// aside for good ("*.kept*") is no leftover, so it is listed apart.
std::string Leftovers(const std::map<std::string, std::string>& files, bool bKept)
{
    std::string out;
    for (const auto& f : files) {
        const std::string name = fs::path(f.first).filename().string();
        if (name.compare(0, 4, "~tiv") != 0) continue;
        if ((name.find(".kept") != std::string::npos) == bKept) out += f.first + " ";
    }
    return out;
}

#endif

// Content A's update cut by a crash at every change, then content B's
// update, while one call of the host is refused at each step in turn (of
// A's settle, which B's update runs before its swap, or of B's own work).
// Both install shared.rom: in one case both old versions have it, in the
// other neither does and both updates add it. Whatever B's update
// answers, it is what the folder holds once both are settled: B new with
// its ROM, or B old and the ROM as A's own swap ended. A's settle never
// puts its old ROM back over B's new one, nor removes the one B added.
TEST(UnpackShared, AnUpdateOverAnotherContentsUnsettledSwapIsWhatItSays)
{
#ifndef TIV_CAN_KILL_AT_CHANGE
    GTEST_SKIP() << "ends a process at its n-th change of a folder through ptrace: x86-64 Linux only";
#else
    TestDir d;
    const std::string member = d.path() + "member/";
    const std::string snap = d.path() + "snap/";
    auto pack = [](const char* pWho, const char* pVer, bool bRom, const char* pRom) {
        std::vector<CpdFile> files = { { std::string(pWho) + ".txt", "", 3, eCPD_FCT_NONE,
                                         B(std::string(pWho) + " " + pVer) } };
        if (bRom) files.push_back({ "shared.rom", "", 3, eCPD_FCT_NONE, B(pRom) });
        return Packed(files);
    };
    const std::string updateA = d.file("a.bin"), updateB = d.file("b.bin");
    WriteAll(updateA, pack("a", "new", true, "rom A new"));
    WriteAll(updateB, pack("b", "new", true, "rom B new"));
    int nCases = 0, nOverUnsettled = 0, nRefusedOverUnsettled = 0;
    for (const bool bOldRom : { true, false }) {
        for (int ka = 1;; ka++) {
            fs::remove_all(member);
            TwoContents();
            ASSERT_EQ(Unpack(d, member, pack("a", "old", bOldRom, "rom old"), "A0001"), 1);
            ASSERT_EQ(Unpack(d, member, pack("b", "old", bOldRom, "rom old"), "B0001"), 1);
            const bool bCutA = RunKilledAfterChange(ka, [&] {
                THREADM_UnpackContents("A0001", member.c_str(), updateA.c_str(), 0, 0);
            }) == 1;
            CopyFolder(member, snap);
            for (int j = 1;; j++) {
                CopyFolder(snap, member);
                int nB = 0;
                bool bReached = false, bAUnsettled = false;
                std::string what;
                {
                    OneRefusal refuse(j);
                    nB = THREADM_UnpackContents("B0001", member.c_str(), updateB.c_str(), 0, 0);
                    bReached = refuse.Reached();
                    what = refuse.What();
                    bAUnsettled = fs::exists(member + "~tiv,A0001.jnl");
                }
                SCOPED_TRACE(testing::Message() << (bOldRom ? "both had the ROM" : "both add the ROM") << ", A cut after "
                                                << ka << ", call " << j << " refused (" << what << "), B answered " << nB);
                if (bAUnsettled) (nB == 1 ? nOverUnsettled : nRefusedOverUnsettled)++;
                EXPECT_EQ(THREADM_SettleContents("A0001", member.c_str()), 1);
                EXPECT_EQ(THREADM_SettleContents("B0001", member.c_str()), 1);
                const auto files = Files(member);
                const std::string a = ReadAll(member + "a.txt");
                EXPECT_TRUE(a == "a old" || a == "a new") << a;
                const std::string romA = a == "a new" ? "rom A new" : (bOldRom ? "rom old" : "");
                const std::string rom = fs::exists(member + "shared.rom") ? ReadAll(member + "shared.rom") : "";
                EXPECT_EQ(ReadAll(member + "b.txt"), nB == 1 ? "b new" : "b old");
                EXPECT_EQ(rom, nB == 1 ? "rom B new" : romA);
                EXPECT_EQ(Leftovers(files, false), "");
                nCases++;
                if (!bReached) break;
                ASSERT_LT(j, 200);
            }
            if (!bCutA) break;
            ASSERT_LT(ka, 100);
        }
    }
    // B went ahead over A's unsettled swap where that was safe, and was
    // refused where it was not.
    EXPECT_GT(nOverUnsettled, 0);
    EXPECT_GT(nRefusedOverUnsettled, 0);
    std::printf("%d cases; B over an unsettled A: %d went ahead, %d refused\n", nCases, nOverUnsettled,
                nRefusedOverUnsettled);
    ResetCatalogue();
#endif
}

// A's update, which adds save.dat, cut by a crash at every change; A's
// start settles it while one call of the host is refused at each step in
// turn. Once the settle has said the folder is settled, what comes to
// save.dat after it (a save the old game writes, or content B's update
// installing the file) is never undone by a later settle of A.
TEST(UnpackShared, AnUndoThatIsDoneNeverRunsAgain)
{
#ifndef TIV_CAN_KILL_AT_CHANGE
    GTEST_SKIP() << "ends a process at its n-th change of a folder through ptrace: x86-64 Linux only";
#else
    TestDir d;
    const std::string member = d.path() + "member/";
    const std::string snap = d.path() + "snap/";
    const std::string updateA = d.file("a.bin"), updateB = d.file("b.bin");
    WriteAll(updateA, Packed({ { "a.txt", "", 3, eCPD_FCT_NONE, B("a new") },
                               { "save.dat", "", 3, eCPD_FCT_NONE, B("save of the new game") } }));
    WriteAll(updateB, Packed({ { "save.dat", "", 3, eCPD_FCT_NONE, B("B's save.dat") } }));
    int nCases = 0;
    for (int ka = 1;; ka++) {
        fs::remove_all(member);
        TwoContents();
        ASSERT_EQ(Unpack(d, member, Packed({ { "a.txt", "", 3, eCPD_FCT_NONE, B("a old") } }), "A0001"), 1);
        const bool bCutA = RunKilledAfterChange(ka, [&] {
            THREADM_UnpackContents("A0001", member.c_str(), updateA.c_str(), 0, 0);
        }) == 1;
        CopyFolder(member, snap);
        for (int j = 1;; j++) {
            bool bReached = false;
            for (const bool bGame : { true, false }) {
                CopyFolder(snap, member);
                std::string what;
                int nFirst = 0;
                {
                    OneRefusal refuse(j);
                    nFirst = THREADM_SettleContents("A0001", member.c_str());
                    bReached = refuse.Reached();
                    what = refuse.What();
                }
                SCOPED_TRACE(testing::Message() << "A cut after " << ka << ", call " << j << " of its settle refused ("
                                                << what << "), " << (bGame ? "the old game saves" : "B installs save.dat"));
                // Not settled: the start shows its error and the next one settles.
                if (nFirst == 0) {
                    EXPECT_EQ(THREADM_SettleContents("A0001", member.c_str()), 1);
                }
                const std::string a = ReadAll(member + "a.txt");
                ASSERT_TRUE(a == "a old" || a == "a new") << a;
                if (bGame) {
                    if (a == "a old") WriteAll(member + "save.dat", "the member's own save");
                } else {
                    ASSERT_EQ(THREADM_UnpackContents("B0001", member.c_str(), updateB.c_str(), 0, 0), 1);
                }
                const auto before = Files(member);
                EXPECT_EQ(THREADM_SettleContents("A0001", member.c_str()), 1);
                EXPECT_EQ(THREADM_SettleContents("B0001", member.c_str()), 1);
                const auto after = Files(member);
                EXPECT_EQ(Leftovers(after, false), "");
                // Only work files may have gone.
                for (const auto& f : after) {
                    const auto was = before.find(f.first);
                    EXPECT_TRUE(was != before.end() && was->second == f.second) << f.first << " changed";
                }
                for (const auto& f : before) {
                    if (fs::path(f.first).filename().string().compare(0, 4, "~tiv") != 0) {
                        EXPECT_EQ(after.count(f.first), 1u) << f.first << " was removed";
                    }
                }
                nCases++;
            }
            if (!bReached) break;
            ASSERT_LT(j, 200);
        }
        if (!bCutA) break;
        ASSERT_LT(ka, 100);
    }
    std::printf("%d cases\n", nCases);
    ResetCatalogue();
#endif
}

// While a start settles content B on the interface thread (B's update was
// cut by a crash at any change), content A's update, which also installs
// shared.rom, waits for that settle to end rather than swapping under it:
// B's undo never lands on A's new ROM.
TEST(UnpackShared, AnUpdateWaitsForAnotherContentsSettleOnAnotherThread)
{
#ifndef TIV_CAN_KILL_AT_CHANGE
    GTEST_SKIP() << "ends a process at its n-th change of a folder through ptrace: x86-64 Linux only";
#else
    TestDir d;
    const std::string member = d.path() + "member/";
    auto pack = [](const char* pWho, const char* pVer, const char* pRom) {
        return Packed({ { std::string(pWho) + ".txt", "", 3, eCPD_FCT_NONE, B(std::string(pWho) + " " + pVer) },
                        { "shared.rom", "", 3, eCPD_FCT_NONE, B(pRom) } });
    };
    const std::string updateA = d.file("a.bin"), updateB = d.file("b.bin");
    WriteAll(updateA, pack("a", "new", "rom A new"));
    WriteAll(updateB, pack("b", "new", "rom B new"));
    // The settle on the other thread stops at its first call of the host
    // until it is let go.
    struct Gate {
        std::mutex lock;
        std::condition_variable cv;
        std::thread::id settler;
        bool bPaused = false, bGo = false;
        static int Hook(void* pCtx, int, const char*)
        {
            Gate* g = static_cast<Gate*>(pCtx);
            std::unique_lock<std::mutex> l(g->lock);
            if (std::this_thread::get_id() != g->settler || g->bGo) return 0;
            g->bPaused = true;
            g->cv.notify_all();
            g->cv.wait(l, [g] { return g->bGo; });
            return 0;
        }
    };
    int nCut = 0;
    for (int kb = 1;; kb++) {
        SCOPED_TRACE(testing::Message() << "B cut after " << kb);
        fs::remove_all(member);
        TwoContents();
        ASSERT_EQ(Unpack(d, member, pack("a", "old", "rom old"), "A0001"), 1);
        ASSERT_EQ(Unpack(d, member, pack("b", "old", "rom old"), "B0001"), 1);
        const bool bCutB = RunKilledAfterChange(kb, [&] {
            THREADM_UnpackContents("B0001", member.c_str(), updateB.c_str(), 0, 0);
        }) == 1;
        if (!bCutB) break;
        nCut++;
        const bool bHalfDone = fs::exists(member + "~tiv,B0001.jnl");
        ASSERT_LT(kb, 100);
        Gate gate;
        CNTUNPACK_SetRefuse(&Gate::Hook, &gate);
        int nSettledB = -1, nA = -1;
        std::atomic<bool> bADone(false);
        std::thread settler;
        {
            std::unique_lock<std::mutex> l(gate.lock);
            settler = std::thread([&] { nSettledB = THREADM_SettleContents("B0001", member.c_str()); });
            gate.settler = settler.get_id();
            gate.cv.wait(l, [&] { return gate.bPaused; });
        }
        std::thread updater([&] {
            nA = THREADM_UnpackContents("A0001", member.c_str(), updateA.c_str(), 0, 0);
            bADone = true;
        });
        // The update either ends on its own (it did not wait) or waits; the
        // settle is let go then.
        for (int t = 0; t < 50 && !bADone; t++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (bHalfDone) {
            EXPECT_FALSE(bADone) << "A's update did not wait for B's settle";
        }
        {
            std::lock_guard<std::mutex> l(gate.lock);
            gate.bGo = true;
        }
        gate.cv.notify_all();
        settler.join();
        updater.join();
        CNTUNPACK_SetRefuse(nullptr, nullptr);
        EXPECT_EQ(nSettledB, 1);
        EXPECT_EQ(nA, 1);
        EXPECT_EQ(THREADM_SettleContents("B0001", member.c_str()), 1);
        EXPECT_EQ(ReadAll(member + "a.txt"), "a new");
        EXPECT_EQ(ReadAll(member + "shared.rom"), "rom A new");
        const std::string b = ReadAll(member + "b.txt");
        EXPECT_TRUE(b == "b old" || b == "b new") << b;
        EXPECT_EQ(Leftovers(Files(member), false), "");
    }
    EXPECT_GT(nCut, 2);
    ResetCatalogue();
#endif
}

}  // namespace
