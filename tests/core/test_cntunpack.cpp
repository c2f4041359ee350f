// The content-pack reader against packs cut at every length, in both
// configurations (natively under the sanitizers): a pack that ends before
// its header, names or entries say is refused before anything is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#if defined(__linux__) && defined(__x86_64__)
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#define TIV_CAN_KILL_AT_RENAME 1
#endif

#include "catalogue_fixture.h"
#include "cntpack.h"
#include "cntunpack.h"
#include "contentslist.h"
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

int Unpack(const TestDir& d, const std::string& member, const std::string& pack)
{
    const std::string temp = d.file("tempfile.bin");
    WriteAll(temp, pack);
    return THREADM_UnpackContents("C0001", member.c_str(), temp.c_str(), 0, 0);
}

// Names a pack may hold that look like the unpacker's work files: each is
// installed as the pack says, and an installed one outlives an update that
// has a game executable (whose stream goes through work files).
TEST(UnpackWorkNames, NoNameOfAPackIsTakenForAWorkFile)
{
    TestDir d;
    const std::string member = d.path() + "member/";
    OneContent();
    const std::vector<CpdFile> v1 = {
        { "~tiv1.new", "", 3, eCPD_FCT_NONE, B("n1") },
        { "~tiv0.old", "", 3, eCPD_FCT_NONE, B("o0") },
        { "game.exe", "", eCPD_FTYPE_SBN, eCPD_FCT_SLIDE, B("exe one") },
        { "~tiv0.new", "", 3, eCPD_FCT_NONE, B("n0") },
        { "tmp", "", 3, eCPD_FCT_NONE, B("mine") },
        { "tmp2", "", 3, eCPD_FCT_NONE, B("mine too") },
    };
    ASSERT_EQ(Unpack(d, member, Packed(v1)), 1);
    auto files = Files(member);
    files.erase("game.sbn");
    const std::map<std::string, std::string> want = {
        { "~tiv1.new", "n1" }, { "~tiv0.old", "o0" }, { "~tiv0.new", "n0" }, { "tmp", "mine" }, { "tmp2", "mine too" },
    };
    EXPECT_EQ(files, want);
    OneContent();
    ASSERT_EQ(Unpack(d, member, Packed({ { "game.exe", "", eCPD_FTYPE_SBN, eCPD_FCT_SLIDE, B("exe two") } })), 1);
    files = Files(member);
    files.erase("game.sbn");
    EXPECT_EQ(files, want);
    ResetCatalogue();
}

// The download's temporary lies in the member's folder and is deleted once
// the pack is in: a pack that names it (in any case) would lose that file
// at once, so it is refused whole; from elsewhere the same pack installs.
TEST(UnpackWorkNames, APackThatNamesItsOwnFileIsRefused)
{
    TestDir d;
    const std::string member = d.path() + "member/";
    fs::create_directories(member);
    OneContent();
    const std::string pack = Packed({ { "a.txt", "", 3, eCPD_FCT_NONE, B("a") },
                                      { "TempFile.BIN", "", 3, eCPD_FCT_NONE, B("mine") } });
    const std::string own = member + "tempfile.bin";
    WriteAll(own, pack);
    EXPECT_EQ(THREADM_UnpackContents("C0001", member.c_str(), own.c_str(), 0, 0), 0);
    EXPECT_EQ(ReadAll(own), pack);
    EXPECT_FALSE(fs::exists(member + "a.txt"));
    fs::remove(own);
    ASSERT_EQ(Unpack(d, member, pack), 1);
    EXPECT_EQ(ReadAll(member + "TempFile.BIN"), "mine");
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

#ifdef TIV_CAN_KILL_AT_RENAME
// Runs fn in a child process that is killed at once after its n-th
// successful rename (the moves of files and of the journal): 1 when it was
// killed there, 0 when it ended with fewer renames.
int RunKilledAfterRename(int nKillAfter, const std::function<void()>& fn)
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
    int nRenames = 0;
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
            const bool bRename = nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2;
            if (bRename && static_cast<long>(regs.rax) == 0 && ++nRenames == nKillAfter) {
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
#ifndef TIV_CAN_KILL_AT_RENAME
    GTEST_SKIP() << "ends a process at its n-th rename through ptrace: x86-64 Linux only";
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
        const bool bKilled = RunKilledAfterRename(k, [&] {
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

}  // namespace
