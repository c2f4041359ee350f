// tiv_launcher end to end: the real program under Wine with an installation
// written by the test (registry values, env.bin, members' stores).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmnutil.h"
#include "contentslist.h"
#include "md5.h"
#include "reg.h"
#include "testdir.h"
#include "teststore.h"
#include "wincapture.h"
#include "winprobe.h"

namespace {

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A web server on a free port of PANE_ADDR that notes each request line and answers
// only after nHoldMs: a slow service for the panes.
class PageServer {
public:
    // Starts Winsock, binds a TCP socket to PANE_ADDR with port 0, reads back the port the system
    // chose, listens with a backlog of 8 and then starts the accept loop. The port is known when
    // the constructor returns, so a test can write it into env.bin before the launcher starts.
    explicit PageServer(int nHoldMs) : m_nHoldMs(nHoldMs)
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        m_s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr(PANE_ADDR);
        // Port 0 lets the system pick a free port; the real number is known only after getsockname
        // fills the address in again.
        a.sin_port = 0;
        bind(m_s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        int n = sizeof(a);
        getsockname(m_s, reinterpret_cast<sockaddr*>(&a), &n);
        m_nPort = ntohs(a.sin_port);
        listen(m_s, 8);
        // The thread starts last, after m_s and m_nPort are set, because Run reads m_s from the
        // first moment.
        m_thread = std::thread([this] { Run(); });
    }
    // Closing the listening socket first makes the blocked accept in Run return INVALID_SOCKET,
    // which ends Run; joining before closing would wait forever. The per-connection threads are
    // detached and are not waited for here.
    ~PageServer()
    {
        closesocket(m_s);
        m_thread.join();
        WSACleanup();
    }
    int port() const { return m_nPort; }
    // Returns a copy made under the mutex, so the caller can walk it while connection threads keep
    // appending.
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    // Accept loop: each connection gets its own detached thread, which reads until the blank line
    // that ends the headers (or until recv returns 0 or fails), records the request line, waits
    // m_nHoldMs and then sends a fixed 200 reply with an empty HTML page before closing. The
    // request is recorded before the wait, so a test sees it arrive while the page is still held
    // back.
    void Run()
    {
        for (;;) {
            SOCKET c = accept(m_s, nullptr, nullptr);
            // accept fails once the destructor has closed m_s, and this is the loop's only way
            // out.
            if (c == INVALID_SOCKET) return;
            std::thread([this, c] {
                std::string req;
                char buf[1024];
                int n;
                // Headers that arrive over several recv calls are joined in 1024-byte pieces until
                // "\r\n\r\n" is in the text.
                while (req.find("\r\n\r\n") == std::string::npos && (n = recv(c, buf, sizeof(buf), 0)) > 0)
                    req.append(buf, n);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Only the text up to the first CRLF is kept, e.g. "GET /html/news.html
                    // HTTP/1.1". If no CRLF arrived, the whole received text is kept.
                    m_requests.push_back(req.substr(0, req.find("\r\n")));
                }
                Sleep(m_nHoldMs);
                const char reply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body></body></html>";
                // sizeof(reply) - 1 leaves out the array's terminating NUL.
                send(c, reply, sizeof(reply) - 1, 0);
                closesocket(c);
            }).detach();
        }
    }
    SOCKET m_s = INVALID_SOCKET;
    int m_nPort = 0;
    // How long, in milliseconds, each connection waits after its request is recorded before the
    // reply is sent.
    int m_nHoldMs;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

struct Launcher : ::testing::Test {
    TestDir dir;
    std::string app, cnt;
    InstallValues install;

    void SetUp() override
    {
        // Both paths end in a backslash so file names can be appended directly.
        app = dir.path() + "app\\";
        cnt = app + "contents\\";
        ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(cnt.c_str(), nullptr));
        // ASSERT_NO_FATAL_FAILURE stops SetUp here if install.Set failed one of its own
        // assertions, so no test runs against half-written registry values.
        ASSERT_NO_FATAL_FAILURE(install.Set(app, cnt));
        // No service on port 80 there (a demo's stand-in may hold 127.0.0.1).
        WriteAll(app + "env.bin", Inverted("[TITLENAME]\r\nテストの館\r\n[CGITOPPAGE]\r\n" PANE_ADDR "\r\n"));
        // The skin and layouts the build draws, as the installer lays them down.
        WriteAll(app + "skin.bin", ReadAll(std::string(SKIN_DIR) + "/skin.bin"));
        // The layout files are copied beside skin.bin; the spoiled-file test restores each one
        // from its own copy after each case.
        for (const char* f : { "lcs.bin", "lcd.bin", "lcm.bin" })
            WriteAll(app + f, ReadAll(std::string(SKIN_DIR) + "/" + f));
    }
    void TearDown() override
    {
        Probe_KillAll();
    }
    // Member folders are named by Md5 of the id, not by the id itself, so tests must reach a
    // member's files through this helper.
    std::string Member(const std::string& id) { return cnt + Md5(id) + "\\"; }
    // Creates the member's folder (CreateDirectoryA just fails if it already exists) and writes
    // REG.DAT from the id, the password and a StoreContents. For example, AddMember("member01",
    // "pass01", 3, {"B", "C", "A"}) gives three records titled B, C and A in that order.
    void AddMember(const std::string& id, const std::string& pw, int nRecords = 0,
                   const std::vector<std::string>& titles = {}, const std::vector<std::string>& captures = {})
    {
        CreateDirectoryA(Member(id).c_str(), nullptr);
        StoreContents contents;
        contents.nRecords = nRecords;
        contents.titles = titles;
        contents.captures = captures;
        WriteStore(Member(id) + "REG.DAT", id, pw, contents);
    }
    HANDLE Start(const std::string& args)
    {
        // The command line always starts with the program's own name, so args is exactly what
        // follows it. An empty args leaves only "tiv_launcher.exe " with a trailing space.
        return Probe_Start(Probe_HostPath(LAUNCHER_EXE), "tiv_launcher.exe " + args, app);
    }
    // Waits for a message box of that caption, checks its text, presses OK.
    void ExpectBox(const char* caption, const std::string& text)
    {
        // Message boxes are dialogs of class "#32770"; the wait allows up to 60000 ms.
        HWND box = Probe_WaitWindow("#32770", caption, 60000);
        ASSERT_NE(box, nullptr) << "no box \"" << caption << "\" for " << text;
        EXPECT_EQ(Probe_MessageBoxText(box), text);
        Probe_PressButton(box, IDOK);
        // Gone before the next box is looked for: it has the same caption.
        for (int i = 0; i < 1500 && IsWindow(box); i++) Sleep(20);
        ASSERT_FALSE(IsWindow(box)) << "the box did not close";
    }
    // A settings or screen file that cannot be loaded ends start-up with
    // these two boxes.
    void ExpectLoadFailureBoxes()
    {
        // Exact texts are compared, including the line break and the half-width parentheses around
        // the code.
        ExpectBox("エラー報告",
                  "ファイルのロードに失敗しました。再度インストールをお試しいただいたのちに失敗が続くようでしたら、\n"
                  "大変お手数ですがお客様サポートにご連絡をお願い致します(ZVQ:008)。");
        ExpectBox("エラー報告", "初期化処理に失敗しました。処理を中止します(ZVQ:006)");
    }
    // The log goes through Inverted, the same transform the fixture applies to the env.bin and
    // settings text it writes, so tests can search it for readable strings.
    std::string Log() { return Inverted(ReadAll(app + "tiv_launcher.log")); }
};

TEST_F(Launcher, BadCommandLinesAreRefusedWithTheirMessages)
{
    // Each case gives a command line plus the caption and exact text of the single box it must
    // raise before the program exits with code 0. The sale cases change one comma-separated field
    // at a time: an empty third field, a fourth field other than tiv, and a fifth field other than
    // playgame. Each change yields its own code.
    struct Case { const char* args; const char* caption; const char* text; };
    const Case cases[] = {
        { "", "エラー報告", "不正な起動です。処理を中止します(ZVQ:000)" },
        { "-start ,", "エラー報告", "不正な起動です。処理を中止します(ZVQ:001)" },
        { "-start TIV,", "エラー報告", "不正な起動です。処理を中止します(ZVQ:002)" },
        { "-salegame u1,pw,,tiv,playgame,", "報告", "適用が完了いたしました。(ZVQ:110)" },
        { "-salegame u1,pw,c1,xyz,playgame,", "報告", "不正な起動です。処理を中止します(ZVQ:009)。" },
        { "-salegame u1,pw,c1,tiv,play,", "報告", "不正な起動です。処理を中止します(ZVQ:010)。" },
    };
    for (const auto& c : cases) {
        HANDLE h = Start(c.args);
        ASSERT_NE(h, nullptr);
        ExpectBox(c.caption, c.text);
        EXPECT_EQ(Probe_WaitExit(h, 60000), 0) << c.args;
        CloseHandle(h);
        // This is checked after the process has exited. A window of class "TIV Launcher" still
        // there would mean a refused start created the main window.
        EXPECT_EQ(FindWindowA("TIV Launcher", nullptr), nullptr) << "a refused start made its window: " << c.args;
    }
    // The sale start's password never reaches the log.
    HANDLE h = Start("-salegame u1,secretpw,c1,xyz,playgame,");
    // xyz makes this start refused with ZVQ:009, so the log covers only the refused path, and the
    // password appears only on the command line.
    ExpectBox("報告", "不正な起動です。処理を中止します(ZVQ:009)。");
    Probe_WaitExit(h, 60000);
    CloseHandle(h);
    // Log() is read again for the failure message so that it shows the whole log.
    EXPECT_EQ(Log().find("secretpw"), std::string::npos) << Log();
}

TEST_F(Launcher, ASecondInstanceEndsSilently)
{
    // Holding this named mutex in the test's process makes the launcher meet an existing instance.
    // The mutex is released only after the launcher has exited.
    HANDLE hMutex = CreateMutexA(nullptr, FALSE, "Q7Manager_integrate");
    ASSERT_NE(hMutex, nullptr);
    HANDLE h = Start("-start tiv,");
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
    CloseHandle(hMutex);
    // A timeout of 0 looks only once: after the exit, no box of either caption may exist.
    EXPECT_EQ(Probe_WaitWindow("#32770", "報告", 0), nullptr);
    EXPECT_EQ(Probe_WaitWindow("#32770", "エラー報告", 0), nullptr);
    // No log file may appear either, so the instance check must come before the launcher writes
    // anything.
    EXPECT_FALSE(Exists(app + "tiv_launcher.log"));
}

TEST_F(Launcher, NoStoreEndsWithUserInformationMissing)
{
    HANDLE h = Start("-start tiv");   // the field ends at the end of the text
    // No REG.DAT exists anywhere under the installation. Note that this message uses full-width
    // parentheses, unlike the others; the comparison is exact.
    ExpectBox("報告", "ユーザ情報が存在しません。処理を中止します（ZVQ:018）");
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
}

// The installation's registry values: without the application folder the
// account search stops (ZVQ:003, then ZVQ:018); without the skin's name the
// start-up stops (ZVQ:007, then ZVQ:006). Each start ends by itself.
TEST_F(Launcher, MissingInstallationValuesEndStartUpWithTheirMessages)
{
    // One member with one record is added, so the failure can come only from the emptied registry
    // value.
    AddMember("member01", "pass01", 1);
    struct { const char* name; const char* caption1; const char* text1; const char* caption2; const char* text2; } cases[] = {
        { "apppath", "エラー報告", "アプリケーションパスを取得できませんでした。処理を中止します(ZVQ:003)", "報告",
          "ユーザ情報が存在しません。処理を中止します（ZVQ:018）" },
        { "skin", "エラー報告",
          "インストールに失敗しました。再度インストールをお試しいただいたのちに失敗が続くようでしたら、\n"
          "大変お手数ですがお客様サポートにご連絡をお願い致します(ZVQ:007)。",
          "エラー報告", "初期化処理に失敗しました。処理を中止します(ZVQ:006)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HKEY hKey;
        // Both values are rewritten on each pass, so the value the previous case emptied is sound
        // again before this case empties its own.
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, REG_TIV_KEY, 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);
        REG_SetString(hKey, "apppath", app.c_str());
        REG_SetString(hKey, "skin", "skin.bin");
        // The value is set to an empty string rather than deleted, so the case covers an entry
        // that exists but is empty.
        REG_SetString(hKey, c.name, "");
        RegCloseKey(hKey);
        HANDLE h = Start("-start tiv,");
        ASSERT_NE(h, nullptr);
        ExpectBox(c.caption1, c.text1);
        ExpectBox(c.caption2, c.text2);
        EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
        CloseHandle(h);
    }
}

TEST_F(Launcher, OneStoreOpensTheShapedWindowAndClosingSavesTheStore)
{
    // Two records, so the size check after the close compares a store with more than one record.
    AddMember("member01", "pass01", 2);
    // A file that merely carries the name is no store: passed over.
    CreateDirectoryA((cnt + "junk\\").c_str(), nullptr);
    // Five bytes named REG.DAT, too short to be a store; the search must skip it and still find
    // member01's store.
    WriteAll(cnt + "junk\\REG.DAT", "short");
    WriteAll(cnt + "junk\\Reg.Dat", "not searched");
    std::string member = Member("member01");
    // An old time stamp: closing must write the store again.
    HANDLE hf = CreateFileA((member + "REG.DAT").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hf, INVALID_HANDLE_VALUE);
    FILETIME old = { 0x2AC18000, 0x01BF53EB };   // 2000-01-01
    SetFileTime(hf, nullptr, nullptr, &old);
    CloseHandle(hf);
    // The bytes before the run are kept so the size after the close can be compared with them.
    std::string before = ReadAll(member + "REG.DAT");

    HANDLE h = Start("-start tiv,");
    HWND w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
    ASSERT_NE(w, nullptr);
    // Waits until the window is shown; the 500 ms pause and the check after it make sure it stays
    // visible rather than flashing once.
    Probe_WaitFor([&] { return IsWindowVisible(w) != FALSE; }, 60000);
    Sleep(500);
    EXPECT_TRUE(IsWindowVisible(w));
    // The caption from env.bin comes once start-up has read it, which on a
    // busy machine is later than the window first shows.
    char title[256] = "";
    EXPECT_TRUE(Probe_WaitFor([&] { GetWindowTextA(w, title, sizeof(title)); return std::string(title) == "テストの館"; },
                              30000)) << title;
    RECT rc;
    GetWindowRect(w, &rc);
    // A 640x300 window centred on the screen: on a 1024x768 screen, left = 512 - 320 = 192 and top
    // = 384 - 150 = 234.
    EXPECT_EQ(rc.right - rc.left, 640);
    EXPECT_EQ(rc.bottom - rc.top, 300);
    EXPECT_EQ(rc.left, GetSystemMetrics(SM_CXSCREEN) / 2 - 320);
    EXPECT_EQ(rc.top, GetSystemMetrics(SM_CYSCREEN) / 2 - 150);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn returns ERROR when the window has no region, so this assertion also proves a
    // region was set. The corner points (0,0) and (639,299) fall outside it while the centre falls
    // inside, so the window is shaped rather than rectangular.
    ASSERT_NE(GetWindowRgn(w, rgn), ERROR);
    struct { int x, y; bool in; } pts[] = { { 0, 0, false }, { 320, 150, true }, { 10, 150, true },
                                            { 500, 10, false }, { 639, 299, false }, { 600, 290, true } };
    for (auto& p : pts) EXPECT_EQ(PtInRegion(rgn, p.x, p.y) != 0, p.in) << p.x << "," << p.y;
    DeleteObject(rgn);

    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
    // The expected text is what StoreUser gives for the store AddMember wrote, so the member's id,
    // password and records survive the save.
    EXPECT_EQ(StoreUser(member + "REG.DAT"), std::string("member01/pass01/2xpU"));
    WIN32_FILE_ATTRIBUTE_DATA fa;
    ASSERT_TRUE(GetFileAttributesExA((member + "REG.DAT").c_str(), GetFileExInfoStandard, &fa));
    // A write time later than the old stamp shows the close rewrote the file, even though its size
    // is unchanged.
    EXPECT_GT(CompareFileTime(&fa.ftLastWriteTime, &old), 0) << "the store was not saved";
    EXPECT_EQ(ReadAll(member + "REG.DAT").size(), before.size()) << "two records in, two records out";
    std::string log = Log();
    // The line is matched exactly as the program writes it, trailing newline included.
    EXPECT_NE(log.find("InitApp_LauncherMode::staring\n"), std::string::npos) << log;
    // rfind finds the last closing line; its presence shows the log ran to the end of the run.
    EXPECT_NE(log.rfind("WinMain::normal end\n"), std::string::npos) << "the log was cut or emptied";
}

TEST_F(Launcher, FirstStartMakesTheMembersFolderAndTheDefaultSettings)
{
    // The store that names the member lies elsewhere under the application
    // folder; the member's own folder does not exist yet.
    CreateDirectoryA((app + "moved\\").c_str(), nullptr);
    // The only store for "newbie" lies under app\moved\, outside contents\, and no folder for that
    // member exists yet.
    WriteStore(app + "moved\\REG.DAT", "newbie", "pw");
    std::string member = Member("newbie");
    ASSERT_FALSE(Exists(member));
    ASSERT_FALSE(Exists(app + "appset.bin"));
    HANDLE h = Start("-start tiv,");
    HWND w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
    ASSERT_NE(w, nullptr);
    // appset.bin appearing marks the point where start-up has written its defaults; the extra 300
    // ms gives the member's folders time to appear.
    Probe_WaitFor([&] { return Exists(app + "appset.bin"); }, 60000);
    Sleep(300);
    // Start-up creates save and skin inside the new member folder.
    EXPECT_TRUE(Exists(member + "save"));
    EXPECT_TRUE(Exists(member + "skin"));
    // Defaults: display mode 2, with automatic update and automatic download both 0.
    EXPECT_EQ(ReadAll(app + "appset.bin"),
              Inverted("[DEF_DISPMODE]\n2\n\n[AUTO_UPDATECONTENTS]\n0\n\n[AUTO_DOWNLOADCONTENTS]\n0\n\n"));
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
    // The close must not create a REG.DAT in the member folder for a member who has no records.
    EXPECT_FALSE(Exists(member + "REG.DAT")) << "nothing to save for a member without a catalogue";
}

TEST_F(Launcher, SeveralStoresAskForTheAccount)
{
    AddMember("alice", "a-pw");
    AddMember("bob", "b-pw");
    // Cancelled: the chooser's failure, then no user.
    HANDLE h = Start("-start tiv,");
    HWND dlg = Probe_WaitWindow("#32770", "アカウント選択", 60000);
    ASSERT_NE(dlg, nullptr);
    // The dialog may be found before its controls exist or are filled.
    HWND combo = nullptr;
    // Polls up to 400 times, 50 ms apart (20 s), until combo box 1006 exists and lists at least
    // two entries; the check after the loop then requires exactly two, one per store.
    for (int i = 0; i < 400; i++, Sleep(50)) {
        combo = GetDlgItem(dlg, 1006);
        if (combo != nullptr && SendMessageA(combo, CB_GETCOUNT, 0, 0) >= 2) break;
    }
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    // Button 1000 closes the chooser without a choice, which gives ZVQ:004 and then ZVQ:018.
    Probe_PressButton(dlg, 1000);
    ExpectBox("エラー報告", "アカウント選択に失敗しました。処理を中止します(ZVQ:004)");
    ExpectBox("報告", "ユーザ情報が存在しません。処理を中止します（ZVQ:018）");
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);

    // Chosen: the launcher goes on with that member.
    h = Start("-start tiv,");
    dlg = Probe_WaitWindow("#32770", "アカウント選択", 60000);
    ASSERT_NE(dlg, nullptr);
    // IDOK accepts whatever entry the chooser has selected, without the test picking one.
    Probe_PressButton(dlg, IDOK);
    Probe_WaitFor([&] { return !IsWindow(dlg); }, 60000);
    EXPECT_FALSE(IsWindow(dlg));
    HWND w = FindWindowA("TIV Launcher", nullptr);
    ASSERT_NE(w, nullptr);
    Probe_WaitFor([&] { return IsWindowVisible(w) != FALSE; }, 60000);
    // One second for any late box to show before checking that none did.
    Sleep(1000);
    for (const char* caption : { "報告", "エラー報告" }) {
        HWND box = Probe_WaitWindow("#32770", caption, 0);
        EXPECT_EQ(box, nullptr) << "a message box where the launcher should run: " << (box ? Probe_MessageBoxText(box) : "");
    }
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
    EXPECT_NE(Log().find("InitApp_LauncherMode::staring"), std::string::npos) << Log();
}

TEST_F(Launcher, AMissingEnvBinFailsStartUpWithBothMessages)
{
    AddMember("member01", "pass01");
    // env.bin is removed after the member is added, so only the settings file is missing.
    DeleteFileA((app + "env.bin").c_str());
    HANDLE h = Start("-start tiv,");
    ExpectLoadFailureBoxes();
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
}

TEST_F(Launcher, AMissingOrUnusableSkinOrLayoutFailsStartUpAndTheStoreIsKept)
{
    // Each case spoils one file of a sound installation; start-up then ends
    // as it does without env.bin, and the member's store survives the close.
    std::string skin = ReadAll(app + "skin.bin");
    std::string noBg = skin;
    noBg[12 + 36] = 2;   // the first entry, the background, becomes type 2
    // file names the installation file to spoil. When remove is true the file is deleted;
    // otherwise bytes replaces it. log is a text that must appear in the run's log.
    struct Case { const char* name; const char* file; std::string bytes; bool remove; const char* log; };
    const Case cases[] = {
        { "no skin", "skin.bin", "", true, "LoadSkin::err::CMNFILE_ReadFileEx" },
        { "cut skin", "skin.bin", skin.substr(0, skin.size() / 2), false, "LoadSkin::err::bitmap past the end" },
        { "skin without background", "skin.bin", noBg, false, "no background in the skin" },
        { "no lcs.bin", "lcs.bin", "", true, "cfRet == ERRID_CMNFILE_NONE" },
        { "lcd.bin without BG", "lcd.bin", Inverted("TITLE\r\n0,0,600,16\r\n"), false, "no row background" },
        { "lcs.bin taller than a list item", "lcs.bin", Inverted("BG\r\n0,0,600,256\r\n"), false,
          "no row background" },
        { "no lcm.bin", "lcm.bin", "", true, "cfRet == ERRID_CMNFILE_NONE" },
    };
    AddMember("member01", "pass01", 2);
    std::string store = Member("member01") + "REG.DAT";
    for (const auto& c : cases) {
        std::string saved = ReadAll(app + c.file);
        if (c.remove) DeleteFileA((app + c.file).c_str());
        else WriteAll(app + c.file, c.bytes);
        // The log is deleted so that each case's search sees only its own run.
        DeleteFileA((app + "tiv_launcher.log").c_str());
        HANDLE h = Start("-start tiv,");
        ExpectLoadFailureBoxes();
        EXPECT_EQ(Probe_WaitExit(h, 60000), 0) << c.name;
        CloseHandle(h);
        // The store must be unchanged after the failed start, with the same id, password and
        // records.
        EXPECT_EQ(StoreUser(store), std::string("member01/pass01/2xpU")) << c.name;
        std::string log = Log();
        EXPECT_NE(log.find(c.log), std::string::npos) << c.name << "\n" << log;
        // The store is saved even though start-up failed, which the log shows with this line.
        EXPECT_NE(log.find("CONTENTSLIST_Save2::end\n"), std::string::npos) << c.name << ": the store was not saved\n" << log;
        WriteAll(app + c.file, saved);
    }
}

TEST_F(Launcher, TheMainWindowShowsTheSkinsBackground)
{
    // A member with no records.
    AddMember("member01", "pass01");
    HANDLE h = Start("-start tiv,");
    HWND w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Probe_WaitFor([&] { return IsWindowVisible(w) != FALSE; }, 60000));
    RECT rc;
    GetWindowRect(w, &rc);
    // Pixels of the screen where the window lies, at places of the skin's
    // background that no control covers (colours of mkart.pl's palette).
    struct Probe { int x, y; COLORREF c; const char* what; };
    // Offsets are relative to the window's top left corner and are read from the screen, so any
    // window covering the launcher would change the readings.
    const Probe probes[] = {
        { 300, 10, RGB(40, 60, 110), "title strip" }, { 300, 25, RGB(255, 255, 255), "line under the strip" },
        { 30, 6, RGB(250, 210, 40), "logo" }, { 10, 150, RGB(40, 180, 200), "list frame" },
        { 11, 150, RGB(24, 40, 80), "frame beside the list" },
    };
    // The window paints once start-up has loaded the skin: wait for it.
    std::string got;
    // Retries up to 100 times, 100 ms apart (10 s), until every probe matches; got keeps the last
    // round's readings for the failure message.
    for (int tries = 0; tries < 100; tries++, Sleep(100)) {
        HDC hdc = GetDC(nullptr);
        got.clear();
        bool all = true;
        for (const auto& p : probes) {
            COLORREF c = GetPixel(hdc, rc.left + p.x, rc.top + p.y);
            all = all && c == p.c;
            char s[96];
            std::snprintf(s, sizeof(s), "%s %06lx want %06lx; ", p.what, static_cast<unsigned long>(c),
                          static_cast<unsigned long>(p.c));
            got += s;
        }
        ReleaseDC(nullptr, hdc);
        if (all) break;
    }
    // Each pixel is read again so that a failure names its own probe.
    for (const auto& p : probes) {
        HDC hdc = GetDC(nullptr);
        EXPECT_EQ(GetPixel(hdc, rc.left + p.x, rc.top + p.y), p.c) << p.what << "\n" << got;
        ReleaseDC(nullptr, hdc);
    }
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
}

TEST_F(Launcher, TheSettingsButtonOpensOneDialogWhoseOkRewritesTheSettings)
{
    AddMember("member01", "pass01");
    const char* caption = "アプリケーション設定";
    // Settings dialogs of the launcher's process (the dialog tests may show
    // one of their own meanwhile).
    DWORD pid = 0;
    // Counts top-level "#32770" windows with this caption that belong to process pid, and stores
    // the first one in *pFirst. Until openSettings has set pid, no window matches.
    auto dialogs = [&](HWND* pFirst) {
        int n = 0;
        for (HWND d = nullptr; (d = FindWindowExA(nullptr, d, "#32770", caption)) != nullptr;) {
            DWORD p = 0;
            GetWindowThreadProcessId(d, &p);
            if (p == pid && n++ == 0 && pFirst != nullptr) *pFirst = d;
        }
        return n;
    };
    // The settings button's command, as the main screen's button sends it.
    auto openSettings = [&](HWND w) {
        GetWindowThreadProcessId(w, &pid);
        // Control id 47 with BN_CLICKED and a null lParam is the command the main window receives
        // from its settings button.
        PostMessageA(w, WM_COMMAND, MAKEWPARAM(47, BN_CLICKED), 0);
        HWND dlg = nullptr;
        // Waits up to 60 s; if no dialog comes, nullptr is returned.
        Probe_WaitFor([&] { return dialogs(&dlg) > 0; }, 60000);
        return dlg;
    };
    auto checked = [](HWND dlg, int id) { return SendDlgItemMessageA(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED; };
    const std::string defaults =
        Inverted("[DEF_DISPMODE]\n2\n\n[AUTO_UPDATECONTENTS]\n0\n\n[AUTO_DOWNLOADCONTENTS]\n0\n\n");

    HANDLE h = Start("-start tiv,");
    HWND w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
    ASSERT_NE(w, nullptr);
    // Start-up's own write of the defaults must be finished before the dialog's writes are
    // compared with them.
    ASSERT_TRUE(Probe_WaitFor([&] { return ReadAll(app + "appset.bin") == defaults; }, 60000));
    HWND dlg = openSettings(w);
    ASSERT_NE(dlg, nullptr);
    // Pressed again while open: still one dialog.
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(47, BN_CLICKED), 0);
    Sleep(500);
    // After the second press and a 500 ms pause there must still be exactly one dialog.
    EXPECT_EQ(dialogs(nullptr), 1);
    ASSERT_TRUE(Probe_WaitFor([&] { return checked(dlg, 1005); }, 10000)) << "the default page is not shown";

    // CANCEL after a change writes nothing.
    SendDlgItemMessageA(dlg, 1006, BM_CLICK, 0, 0);
    Probe_PressButton(dlg, 1000);
    ASSERT_TRUE(Probe_WaitFor([&] { return !IsWindow(dlg); }, 10000));
    EXPECT_EQ(ReadAll(app + "appset.bin"), defaults);

    // OK writes the dialog's values.
    dlg = openSettings(w);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Probe_WaitFor([&] { return checked(dlg, 1005); }, 10000));
    // Clicking 1008 and 1009 and then OK turns DEF_DISPMODE 2 into 4 and AUTO_UPDATECONTENTS 0
    // into 1, while AUTO_DOWNLOADCONTENTS stays 0.
    SendDlgItemMessageA(dlg, 1008, BM_CLICK, 0, 0);
    SendDlgItemMessageA(dlg, 1009, BM_CLICK, 0, 0);
    Probe_PressButton(dlg, IDOK);
    ASSERT_TRUE(Probe_WaitFor([&] { return !IsWindow(dlg); }, 10000));
    const std::string saved =
        Inverted("[DEF_DISPMODE]\n4\n\n[AUTO_UPDATECONTENTS]\n1\n\n[AUTO_DOWNLOADCONTENTS]\n0\n\n");
    EXPECT_EQ(ReadAll(app + "appset.bin"), saved);
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
    EXPECT_EQ(ReadAll(app + "appset.bin"), saved) << "start-up or shutdown changed the settings";

    // The next start keeps them: the page selector opens on the saved page
    // and the dialog shows it.
    h = Start("-start tiv,");
    w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
    ASSERT_NE(w, nullptr);
    Probe_WaitFor([&] { return IsWindowVisible(w) != FALSE; }, 60000);
    EXPECT_TRUE(Probe_WaitFor([&] {
        // ComboBox 10 is the page selector; selection index 4 matches the saved DEF_DISPMODE of 4.
        HWND combo = Child(w, "ComboBox", 10);
        return combo != nullptr && SendMessageA(combo, CB_GETCURSEL, 0, 0) == 4;
    }, 30000)) << "the page selector is not on the saved page";
    dlg = openSettings(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Probe_WaitFor([&] { return checked(dlg, 1008) && checked(dlg, 1009); }, 10000));
    // 1005 was checked by default; 1010 and 1005 must now be off, because 1008 and 1009 come from
    // the saved file.
    EXPECT_FALSE(checked(dlg, 1005));
    EXPECT_FALSE(checked(dlg, 1010));
    // Closing the launcher closes the dialog without saving.
    SendDlgItemMessageA(dlg, 1007, BM_CLICK, 0, 0);
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
    EXPECT_EQ(ReadAll(app + "appset.bin"), saved);
}

TEST_F(Launcher, TheMainScreenShowsItsControlsAndTheSortPanel)
{
    AddMember("member01", "pass01", 3, { "B", "C", "A" });
    // The cursor is parked away so that no button shows its hover face in the pixel checks.
    SetCursorPos(0, 0);   // no hover on the buttons
    HANDLE h = Start("-start tiv,");
    HWND w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
    ASSERT_NE(w, nullptr);
    // A visible OC child marks the main screen as built.
    ASSERT_TRUE(Probe_WaitFor([&] { HWND p = Child(w, "OC"); return p != nullptr && IsWindowVisible(p); }, 60000));
    // Position and size are in screen pixels relative to the window's top left. A cx of -1 skips
    // the size check, as it does for the page selector.
    struct Want { const char* cls; int id; bool visible; int x, y, cx, cy; };
    const Want wants[] = {
        { "Button", 1, true, 16, 30, 80, 22 }, { "Button", 46, true, 100, 30, 80, 22 },
        { "Button", 67, true, 184, 30, 80, 22 }, { "Button", 47, true, 268, 30, 80, 22 },
        { "Button", 55, true, 576, 30, 24, 22 }, { "Button", 3, true, 604, 30, 24, 22 },
        { "ListBox", 8, true, 12, 78, 617, 170 },
        // The store has pages: start-up shows the page selector.
        { "ComboBox", 10, true, 356, 30, -1, -1 },
        { "OC", 0, true, 12, 56, 600, 20 },
    };
    RECT rcMain;
    GetWindowRect(w, &rcMain);
    for (const Want& c : wants) {
        HWND hc = Child(w, c.cls, c.id);
        ASSERT_NE(hc, nullptr) << c.cls << " " << c.id;
        EXPECT_EQ(IsWindowVisible(hc) != FALSE, c.visible) << c.cls << " " << c.id;
        RECT rc;
        GetWindowRect(hc, &rc);
        EXPECT_EQ(rc.left - rcMain.left, c.x) << c.cls << " " << c.id;
        EXPECT_EQ(rc.top - rcMain.top, c.y) << c.cls << " " << c.id;
        if (c.cx >= 0) {
            EXPECT_EQ(rc.right - rc.left, c.cx) << c.cls << " " << c.id;
            EXPECT_EQ(rc.bottom - rc.top, c.cy) << c.cls << " " << c.id;
        }
    }
    // Pixels at known places of the skin (mkart.pl's palette): the
    // background, a button's normal face, the close button, the sort panel's
    // header strip and its title-up box, the empty list.
    struct Probe { int x, y; COLORREF c; const char* what; };
    const Probe probes[] = {
        { 300, 10, RGB(40, 60, 110), "title strip" },
        { 24, 48, RGB(60, 110, 190), "update button face" },
        { 608, 48, RGB(220, 40, 40), "close button face" },
        { 17, 59, RGB(40, 60, 110), "sort panel strip" },
        { 12 + 263, 56 + 3, RGB(60, 110, 190), "title-up box of the sort panel" },
        { 12 + 300, 56 + 19, RGB(40, 180, 200), "sort panel's bottom line" },
        { 300, 200, RGB(255, 255, 255), "empty list" },
    };
    std::string got;
    // Retries up to 100 times, 100 ms apart, until every probe matches the window capture; got
    // keeps the last readings.
    for (int tries = 0; tries < 100; tries++, Sleep(100)) {
        Capture cap(w, CAPTURE_DIR, "main_screen");
        got.clear();
        bool all = true;
        for (const auto& pr : probes) {
            all = all && cap.at(pr.x, pr.y) == pr.c;
            got += std::string(pr.what) + " " + Hex(cap.at(pr.x, pr.y)) + " want " + Hex(pr.c) + "; ";
        }
        if (all) break;
    }
    // One last capture for the expectations, so a failure reports its pixel.
    Capture cap(w, CAPTURE_DIR, "main_screen");
    for (const auto& pr : probes) EXPECT_EQ(cap.at(pr.x, pr.y), pr.c) << pr.what << "\n" << got;
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
}

TEST_F(Launcher, ClicksOnTheSortPanelOpenTheMenuAtTheItemAndReorderTheTitles)
{
    AddMember("member01", "pass01", 3, { "B", "C", "A" });
    HANDLE h = Start("-start tiv,");
    HWND w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
    ASSERT_NE(w, nullptr);
    HWND panel = nullptr;
    ASSERT_TRUE(Probe_WaitFor([&] { panel = Child(w, "OC"); return panel != nullptr && IsWindowVisible(panel); },
                              60000));
    DWORD pid = 0;
    // pid is used to tell the launcher's dialogs from any others.
    GetWindowThreadProcessId(w, &pid);
    RECT rcPanel;
    GetWindowRect(panel, &rcPanel);
    // Brings the launcher to the front so the clicks reach it.
    SetForegroundWindow(w);

    // The maker item (lcm.bin 296,2,120,16): the sort menu opens with its
    // top left corner on the item's.
    auto menu = [&] {
        for (HWND d = nullptr; (d = FindWindowExA(nullptr, d, "#32770", nullptr)) != nullptr;) {
            DWORD p = 0;
            GetWindowThreadProcessId(d, &p);
            if (p == pid && GetDlgItem(d, 1019) != nullptr && IsWindowVisible(d)) return d;
        }
        return HWND(nullptr);
    };
    // Clicks 20,8 inside the maker item, which lies at 296,2 in the panel and is 120x16.
    ClickAt(rcPanel.left + 296 + 20, rcPanel.top + 2 + 8);
    HWND dlg = nullptr;
    ASSERT_TRUE(Probe_WaitFor([&] { return (dlg = menu()) != nullptr; }, 20000)) << "no sort menu";
    RECT rcDlg;
    GetWindowRect(dlg, &rcDlg);
    // The menu's top left corner must sit exactly on the item's top left corner, on screen.
    EXPECT_EQ(rcDlg.left, rcPanel.left + 296);
    EXPECT_EQ(rcDlg.top, rcPanel.top + 2);
    // Only a choice ends the menu: the one maker name (empty) keeps every row.
    HWND names = GetDlgItem(dlg, 1019);
    // Selects row 0 and posts the LBN_SELCHANGE the list box would send, with the list's handle as
    // lParam.
    SendMessageA(names, LB_SETCURSEL, 0, 0);
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(1019, LBN_SELCHANGE), reinterpret_cast<LPARAM>(names));
    ASSERT_TRUE(Probe_WaitFor([&] { return !IsWindow(dlg); }, 10000));

    // The title-up item (262,2,14,16): the first click sorts the titles
    // up, the second down. The rows' titles are read from the launcher.
    HWND list = Child(w, "ListBox", 8);
    ASSERT_NE(list, nullptr);
    // Row titles live in the launcher's memory: LB_GETITEMDATA gives an address in its process. Up
    // to 63 bytes there are copied into a zeroed buffer, so the text is always terminated.
    HANDLE hProc = OpenProcess(PROCESS_VM_READ, FALSE, pid);
    ASSERT_NE(hProc, nullptr);
    auto titles = [&] {
        std::string s;
        LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            char t[64] = "";
            LRESULT addr = SendMessageA(list, LB_GETITEMDATA, i, 0);
            SIZE_T got = 0;
            ReadProcessMemory(hProc, reinterpret_cast<LPCVOID>(addr), t, sizeof(t) - 1, &got);
            s += std::string(t) + ";";
        }
        return s;
    };
    // The store's three rows are shown: one missing is a fault, not a reason to skip.
    EXPECT_TRUE(Probe_WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 3; }, 10000))
        << "rows shown: " << SendMessageA(list, LB_GETCOUNT, 0, 0);
    // Clicks 7,8 inside the 14x16 title-up item at 262,2. From the stored order B, C, A, the first
    // click must give A;B;C; and the second C;B;A;.
    ClickAt(rcPanel.left + 262 + 7, rcPanel.top + 2 + 8);
    EXPECT_TRUE(Probe_WaitFor([&] { return titles() == "A;B;C;"; }, 10000)) << titles();
    ClickAt(rcPanel.left + 262 + 7, rcPanel.top + 2 + 8);
    EXPECT_TRUE(Probe_WaitFor([&] { return titles() == "C;B;A;"; }, 10000)) << titles();
    CloseHandle(hProc);
    SetCursorPos(0, 0);
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
}

TEST_F(Launcher, SaleModesShowTheSplashAtItsSizeInTheMiddleOfTheScreen)
{
    // No service answers here: the catalogue request fails on its own.
    WriteAll(app + "env.bin", Inverted("[TITLENAME]\r\nテストの館\r\n[CGITOPPAGE]\r\n" PANE_ADDR "\r\n"));
    // The splash layout and picture the sale modes show.
    WriteAll(app + "sp.bin", ReadAll(std::string(SKIN_DIR) + "/sp.bin"));
    WriteAll(app + "splash.bmp", ReadAll(std::string(SKIN_DIR) + "/splash.bmp"));
    AddMember("u1", "pw", 1);
    for (const char* mode : { "playgame", "playkzdp" }) {
        // Runs "-salegame u1,pw,C0000,tiv,playgame," and then the same with playkzdp.
        HANDLE h = Start(std::string("-salegame u1,pw,C0000,tiv,") + mode + ",");
        HWND w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
        ASSERT_NE(w, nullptr) << mode;
        RECT rc = {};
        // Waits until the window is 400 wide before checking the size and position.
        EXPECT_TRUE(Probe_WaitFor([&] { GetWindowRect(w, &rc); return rc.right - rc.left == 400; }, 30000)) << mode;
        EXPECT_EQ(rc.right - rc.left, 400) << mode;
        EXPECT_EQ(rc.bottom - rc.top, 240) << mode;
        // The centre is computed in double and truncated: on a 1025-wide screen, 512.5 - 200 =
        // 312.5 gives 312.
        EXPECT_EQ(rc.left, static_cast<int>(GetSystemMetrics(SM_CXSCREEN) / 2.0 - 200.0)) << mode;
        EXPECT_EQ(rc.top, static_cast<int>(GetSystemMetrics(SM_CYSCREEN) / 2.0 - 120.0)) << mode;
        // The picture: its top band and the red square near its corner.
        struct Probe { int x, y; COLORREF c; const char* what; };
        const Probe probes[] = { { 200, 10, RGB(24, 40, 80), "top band" }, { 370, 210, RGB(220, 40, 40), "red square" },
                                 { 200, 110, RGB(40, 60, 110), "body" } };
        std::string name = std::string("splash_") + mode;
        bool all = false;
        std::string got;
        // Retries up to 100 times, waiting 100 ms only after a round that did not match.
        for (int tries = 0; tries < 100 && !all; tries++) {
            Capture cap(w, CAPTURE_DIR, name);
            all = true;
            got.clear();
            for (const auto& pr : probes) {
                all = all && cap.at(pr.x, pr.y) == pr.c;
                got += std::string(pr.what) + " " + Hex(cap.at(pr.x, pr.y)) + " want " + Hex(pr.c) + "; ";
            }
            if (!all) Sleep(100);
        }
        EXPECT_TRUE(all) << mode << ": " << got;
        Probe_KillAll();
        CloseHandle(h);
        // The old window must be gone, or the next mode's wait could find it instead of the new
        // one.
        ASSERT_TRUE(Probe_WaitFor([] { return FindWindowA("TIV Launcher", nullptr) == nullptr; }, 20000));
    }
}

// A row picked in the real program: its capture is asked of the service once
// (the test's own stand-in) and lands in the image cache; the row shows the
// placeholder until it is there, then the capture.
TEST_F(Launcher, PickingARowFetchesItsCaptureOnceAndShowsItAfterThePlaceholder)
{
    const std::string addr = Probe_StandinAddr();
    // The test needs its own service address; an empty one ends it.
    ASSERT_FALSE(addr.empty()) << "runs with a stand-in of its own";
    const std::string site = Probe_HostPath(Probe_StandinDir()) + "\\";
    // Names the service address, the image URL prefix and the placeholder file the row shows while
    // its capture is missing.
    WriteAll(app + "env.bin", Inverted("[TITLENAME]\r\nテストの館\r\n[CGITOPPAGE]\r\n" + addr + "\r\n"
                                       "[IMAGEWEBPAGE]\r\nhttp://" + addr + "/image/\r\n"
                                       "[IMAGE_CONTENTSLIST_CONTENTS_UNDERCONSTRUCT]\r\nunderconstruct.bmp\r\n"));
    CreateDirectoryA((app + "cache").c_str(), nullptr);
    // The placeholder is already in the cache before start-up.
    WriteAll(app + "cache\\underconstruct.bmp", ReadAll(std::string(SKIN_DIR) + "/underconstruct.bmp"));
    CreateDirectoryA((site + "root\\image").c_str(), nullptr);
    WriteAll(site + "root\\image\\cap1.bmp", ReadAll(std::string(SKIN_DIR) + "/capture3.bmp"));
    // One record titled A whose capture is cap1.bmp.
    AddMember("member01", "pass01", 1, { "A" }, { "cap1.bmp" });
    SetCursorPos(0, 0);
    HANDLE h = Start("-start tiv,");
    HWND w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
    ASSERT_NE(w, nullptr);
    HWND list = nullptr;
    ASSERT_TRUE(Probe_WaitFor([&] {
        list = Child(w, "ListBox", 8);
        return list != nullptr && SendMessageA(list, LB_GETCOUNT, 0, 0) == 1;
    }, 60000));
    SetForegroundWindow(w);
    RECT rcList, rcMain;
    GetWindowRect(list, &rcList);
    GetWindowRect(w, &rcMain);
    // lcd.bin's capture item lies at (4, 29) of the row; a point of its
    // bottom band: the placeholder's grey, the capture's ground.
    const int px = rcList.left - rcMain.left + 4 + 10, py = rcList.top - rcMain.top + 29 + 80;
    const COLORREF kPlaceholder = RGB(200, 200, 200), kCapture = RGB(40, 180, 200);
    // Clicks the first row at 300,12 inside the list, then moves the cursor away so no hover
    // changes the pixels.
    ClickAt(rcList.left + 300, rcList.top + 12);
    SetCursorPos(0, 0);
    std::vector<COLORREF> seen;
    bool bDone = Probe_WaitFor([&] {
        // Until the row is 125 high, no colour is recorded.
        if (SendMessageA(list, LB_GETITEMHEIGHT, 0, 0) != 125) return false;
        COLORREF c = Capture(w, CAPTURE_DIR, "row_capture").at(px, py);
        // Only changes are recorded, so a placeholder followed by the capture gives exactly two
        // entries.
        if (seen.empty() || seen.back() != c) seen.push_back(c);
        return c == kCapture;
    }, 30000);
    std::string got;
    for (COLORREF c : seen) got += Hex(c) + " ";
    EXPECT_TRUE(bDone) << "colours seen: " << got;
    ASSERT_FALSE(seen.empty());
    // The first colour seen must be the placeholder's grey, so the capture cannot have been shown
    // at once.
    EXPECT_EQ(Hex(seen.front()), Hex(kPlaceholder)) << "colours seen: " << got;
    EXPECT_TRUE(ReadAll(app + "cache\\cap1.bmp") == ReadAll(std::string(SKIN_DIR) + "/capture3.bmp"))
        << "the capture as the service sent it";
    int nGets = 0;
    std::string log = ReadAll(site + "req.log");
    // Counts each occurrence; p++ moves past a match so it is not counted twice.
    for (size_t p = 0; (p = log.find("GET\t/image/cap1.bmp\t", p)) != std::string::npos; p++) nGets++;
    EXPECT_EQ(nGets, 1) << log;
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
}

TEST_F(Launcher, TheNewsAndBannerPanesAskForTheirPagesOnceWithoutHoldingTheWindow)
{
    // Each page is held for 4000 ms, so the panes are still waiting while the window is tested.
    PageServer server(4000);
    char env[512];
    // The same port goes into both URLs.
    std::snprintf(env, sizeof(env),
                  "[TITLENAME]\r\nテストの館\r\n[CGITOPPAGE]\r\n" PANE_ADDR "\r\n"
                  "[HTMLPAGE_NEWPRODUCT]\r\nhttp://" PANE_ADDR ":%d/html/news.html\r\n"
                  "[HTMLPAGE_BANNER]\r\nhttp://" PANE_ADDR ":%d/html/banner.html\r\n",
                  server.port(), server.port());
    WriteAll(app + "env.bin", Inverted(env));
    AddMember("member01", "pass01", 1);
    HANDLE h = Start("-start tiv,");
    HWND w = Probe_WaitWindow("TIV Launcher", nullptr, 60000);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Probe_WaitFor([&] { return Child(w, "OC") != nullptr; }, 60000));
    // The panes sit where the skin puts them (entries 49 and 50), when this
    // build has a hosting layer; without one the screen comes up without them.
    HWND news = nullptr, banner = nullptr;
    // Each pane is told apart only by its position in the window: news at 12,254 and banner at
    // 420,254.
    for (HWND c = FindWindowExA(w, nullptr, "AtlAxWin71", nullptr); c; c = FindWindowExA(w, c, "AtlAxWin71", nullptr)) {
        RECT rc, rcMain;
        GetWindowRect(c, &rc);
        GetWindowRect(w, &rcMain);
        if (rc.left - rcMain.left == 12 && rc.top - rcMain.top == 254) news = c;
        if (rc.left - rcMain.left == 420 && rc.top - rcMain.top == 254) banner = c;
    }
    // When neither pane exists, only the list is checked, and the test is skipped at the end.
    bool bPanes = news != nullptr || banner != nullptr;
    if (bPanes) {
        EXPECT_NE(news, nullptr);
        EXPECT_NE(banner, nullptr);
        // Both requests must reach the server (up to 30 s), so the pages are held from here on.
        EXPECT_TRUE(Probe_WaitFor([&] { return server.requests().size() >= 2; }, 30000));
        // The pages are still on their way: the window answers all the same.
        DWORD_PTR r = 0;
        DWORD t0 = GetTickCount();
        // WM_NULL must be answered within 1000 ms while both pages are still held; the tick count
        // checks the elapsed time as well.
        EXPECT_NE(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &r), 0);
        EXPECT_LT(GetTickCount() - t0, 1000u);
        Sleep(5000);   // once the pages came, nothing asks again
        std::string all;
        int nNews = 0, nBanner = 0;
        for (const std::string& r : server.requests()) {
            all += r + "\n";
            // rfind with position 0 tests whether the line starts with the text.
            nNews += r.rfind("GET /html/news.html ", 0) == 0;
            nBanner += r.rfind("GET /html/banner.html ", 0) == 0;
        }
        EXPECT_EQ(nNews, 1) << all;
        EXPECT_EQ(nBanner, 1) << all;
    }
    EXPECT_TRUE(IsWindowVisible(Child(w, "ListBox", 8)));
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Probe_WaitExit(h, 60000), 0);
    CloseHandle(h);
    // The skip comes after the launcher has been closed and has exited, so no process outlives the
    // test.
    if (!bPanes) GTEST_SKIP() << "no hosting layer for the web panes in this build: the screen came up without them";
}

}  // namespace
