/*
 * Builds and runs the player's skinned main window. create reads the three info lines, makes the
 * back buffer and fonts, and loads the skin text and each skin bitmap into a DC of its own. It
 * then registers the class and creates the window, whose WM_CREATE runs layout to place the
 * buttons, list and slider from the skin's positions. After that, fillList fills the song list and
 * the two side windows are made hidden. run pumps messages until WM_QUIT, and release undoes
 * create, deleting each skin DC together with the bitmap selected into it.
 */
#include "Win32MainWindow.h"

#include "Config.h"
#include "File.h"
#include "Player.h"
#include "ShiftJis.h"
#include "System.h"
#include "Trace.h"
#include "Win32KbdWindow.h"
#include "Win32LvlWindow.h"
#include "Win32RecordDialog.h"
#include "Win32ResFile.h"

#include <imm.h>
#include <windowsx.h>

#include <cstdio>
#include <new>
#include <cstring>

namespace {

// Source name that SYSTEM_CHECK reports with a failed check in this file.
const char kSource[] = "win32/Win32MainWindow.cpp";

const char kFontName[] = "ＭＳ ゴシック";

// Copies out a skin rectangle. w and h may be null when only the position is wanted, as for the
// tempo position in layout.
void ParseRect(const std::string& text, int* x, int* y, int* w, int* h)
{
    const SkinRect r = ParseSkinRect(text);
    *x = r.x;
    *y = r.y;
    if (w != nullptr) *w = r.w;
    if (h != nullptr) *h = r.h;
}

void ParsePoint(const std::string& text, int* x, int* y)
{
    const POINT p = ParseSkinPoint(text);
    *x = p.x;
    *y = p.y;
}

// Reads decimal "r,g,b". Unless all three numbers parse, the fallback text is read instead, so
// "10,20" gives the fallback colour. Each part is cut to a byte, so 300 becomes 44.
COLORREF ParseColor(const std::string& text, const char* fallback)
{
    int r = 0, g = 0, b = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d", &r, &g, &b) != 3) std::sscanf(fallback, "%d,%d,%d", &r, &g, &b);
    return RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
}

}   // namespace

const char Win32MainWindow::kClassName[] = "TIV VELQA SOUND PLAYER";

// Every handle and pointer starts null, so release and the destructor can run after a create that
// failed partway. The tempo colour starts red, as the skin fallback does.
Win32MainWindow::Win32MainWindow()
    : mInstance(nullptr), mPlayer(nullptr), mConfig(nullptr), mAccel(nullptr), mSkin(nullptr), mBackDC(nullptr),
      mBackOld(nullptr), mRegion(nullptr), mBgSkinDC(nullptr), mSysSkinDC(nullptr), mBtnSkinDC(nullptr),
      mWaveSkinDC(nullptr), mSpectSkinDC(nullptr), mStatusSkinDC(nullptr), mThumbDC(nullptr), mLargeFont(nullptr),
      mSmallFont(nullptr), mDisp(), mSs(), mStat(), mTitleRect(), mTime(), mTempoX(0), mTempoY(0),
      mDispColor(RGB(0, 0, 0)), mTitleColor(RGB(0, 0, 0)), mTempoColor(RGB(255, 0, 0)), mKbdWnd(nullptr), mLvlWnd(nullptr), mRecordDialog(nullptr),
      mDirty(0), mMode(MODE_TEXT), mLastState(0), mLastTime(0), mLastTotal(0), mStatus(),
      mPlayerNextPending(false), mPlayerNextSong(0)
{
    // Both 64-slot caches start filled with -1.
    for (int i = 0; i < 64; i++) mWaveCache[i] = mSpectCache[i] = -1;
}

// release runs first, so the side windows are deleted before the skin config they were given at
// create.
Win32MainWindow::~Win32MainWindow()
{
    release();
    delete mSkin;
}

// Order matters here. The back DC must exist before any skin picture, since holdPicture makes its
// DCs compatible with mBackDC. The skin must be loaded before the colours are read and before
// layout runs. On any failure it returns false with what was made so far, which release frees.
bool Win32MainWindow::create(HINSTANCE instance, Player* player, Config* config)
{
    SYSTEM_CHECK(kSource, player != NULL, false);
    SYSTEM_CHECK(kSource, config != NULL, false);
    mInstance = instance;
    mPlayer = player;
    mConfig = config;
    // Empty strings when the archive's info section lacks a key.
    mInfo[0] = config->getString("info", "title01", "");
    mInfo[1] = config->getString("info", "title02", "");
    mInfo[2] = config->getString("info", "title03", "");

    // Back buffer and fonts.
    HDC screen = GetDC(nullptr);
    // Only the compatible memory DC is kept, so the screen DC is given back at once.
    mBackDC = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // A 24-bit DIB the size of the client area, into which the whole window is drawn before being
    // copied out in WM_PAINT.
    if (mBackDC == nullptr || !mBackBitmap.create(WIDTH, HEIGHT, 24)) {
        System::error("[MainWindow]バックバッファの作成に失敗しました\n");
        return false;
    }
    // The DC's original bitmap is kept so release can select it back before deleting the DC,
    // leaving the DIB to mBackBitmap.
    mBackOld = SelectObject(mBackDC, mBackBitmap.getHandle());
    SetMapMode(mBackDC, MM_TEXT);
    SetBkMode(mBackDC, TRANSPARENT);
    SetTextColor(mBackDC, RGB(0, 0, 0));
    // Two Shift-JIS fonts of height 12 and 10, sharing the same face name.
    mLargeFont = CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, kFontName);
    mSmallFont = CreateFontA(10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, kFontName);

    // The skin text is needed below for the colours and in layout for every position and sprite
    // origin.
    if (!loadSkin()) return false;

    // Skin bitmaps: each in a DC of its own, which keeps it for the window's life.
    if ((mBgSkinDC = loadSkinBitmap("main_bg")) == nullptr) return false;
    // Each missing picture fails create; pictures already held stay in their members for release
    // to free.
    if ((mSysSkinDC = loadSkinBitmap("sys_btn")) == nullptr) return false;
    if ((mBtnSkinDC = loadSkinBitmap("main_btn")) == nullptr) return false;
    if ((mWaveSkinDC = loadSkinBitmap("main_wave")) == nullptr) return false;
    if ((mSpectSkinDC = loadSkinBitmap("main_spect")) == nullptr) return false;
    if ((mStatusSkinDC = loadSkinBitmap("main_stat")) == nullptr) return false;

    // The screenshot, held as the skin pictures are: reported when missing,
    // and the window opens with an empty DC in its place.
    const std::string shot = config->getString("config", "screenshot", "");
    // The screenshot is read from a file path named in the archive's config section, not from the
    // skin.
    HBITMAP thumb = static_cast<HBITMAP>(LoadImageA(nullptr, shot.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (thumb == nullptr) {
        System::error("[MainWindow]スクリーンショット画像がロードできません(%s)\n", shot.c_str());
        mThumbDC = CreateCompatibleDC(mBackDC);
    } else {
        mThumbDC = holdPicture(thumb);
    }

    // When the section is missing, an empty string is parsed, so the fallback applies. When only a
    // key is missing, getString yields the same default text.
    ConfigSection* colors = mSkin->getSection("main_color");
    mDispColor = ParseColor(colors != nullptr ? colors->getString("disp", "0,0,0") : "", "0,0,0");
    mTitleColor = ParseColor(colors != nullptr ? colors->getString("title", "0,0,0") : "", "0,0,0");
    mTempoColor = ParseColor(colors != nullptr ? colors->getString("tempo", "255,0,0") : "", "255,0,0");

    // Every dirty flag is set, so the first draw renders all parts.
    mDirty = DIRTY_ALL | DIRTY_DISP | DIRTY_CONTENTS;

    WNDCLASSEXA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // No background brush, and WM_ERASEBKGND returns 1: nothing is erased, because each paint
    // copies the full back buffer over the client area.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = kClassName;
    if (!registerClass(wc)) {
        System::error("[MainWindow]クラスの登録に失敗しました\n");
        return false;
    }
    mAccel = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(103));

    const DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Grows the WIDTH x HEIGHT client rectangle to the outer size this style needs.
    RECT r = {0, 0, WIDTH, HEIGHT};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    // wndProc answers WM_CREATE with layout, and a -1 from it (a missing skin section) makes this
    // creation fail.
    if (!Win32Window::create(kClassName, kClassName, style, 0, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, instance, nullptr)) {
        System::error("[MainWindow]ウィンドウの生成に失敗しました\n");
        return false;
    }
    // Set directly, not through setTitle, so no SetWindowText call is made.
    mTitle = kClassName;

    // No caption: the outline is a rounded rectangle and the window is
    // dragged by any part that is neither a control nor the title strip.
    mRegion = MakeRoundedPopup(mHWnd, WIDTH, HEIGHT);
    ShowWindow(mHWnd, SW_SHOWDEFAULT);
    UpdateWindow(mHWnd);

    // Only after window creation, because the list control itself is made by layout during
    // WM_CREATE.
    fillList();

    // Side windows come last and hidden, with the same player and skin. The kbd and lvl buttons
    // show them.
    mKbdWnd = new (std::nothrow) Win32KbdWindow();
    if (mKbdWnd == nullptr || !mKbdWnd->create(instance, SW_HIDE, player, mSkin)) {
        System::error("[MainWindow]キーボードウィンドウの生成に失敗しました\n");
        return false;
    }
    mLvlWnd = new (std::nothrow) Win32LvlWindow();
    if (mLvlWnd == nullptr || !mLvlWnd->create(instance, SW_HIDE, player, mSkin)) {
        System::error("[MainWindow]レベルメータウィンドウの生成に失敗しました\n");
        return false;
    }
    return true;
}

// mSkin is allocated first and kept even when loading fails; the destructor deletes it.
// skin\skin.txt on disk wins over the module's own TEXT resource named skin.txt.
bool Win32MainWindow::loadSkin()
{
    mSkin = new (std::nothrow) Config();
    if (mSkin == nullptr) {
        System::error("[MainWindow]skin設定情報領域の確保に失敗しました\n");
        return false;
    }
    File* file = System::openFile("skin\\skin.txt", File::MODE_READ);
    if (file == nullptr) {
        Win32ResFile* res = new (std::nothrow) Win32ResFile();
        if (res != nullptr && res->open(mInstance, "skin.txt", "TEXT")) {
            file = res;
        } else {
            delete res;
        }
    }
    if (file == nullptr) {
        System::error("[MainWindow]skin設定ファイルが見つかりません\n");
        return false;
    }
    const bool loaded = mSkin->load(file);
    // Whichever file was opened is deleted here, whether or not load succeeded.
    delete file;
    if (!loaded) {
        System::error("[MainWindow]skin設定ファイルの読み込みに失敗しました\n");
        return false;
    }
    return true;
}

// A null picture fails through SYSTEM_CHECK with nullptr, which makes create return false.
HDC Win32MainWindow::loadSkinBitmap(const char* name)
{
    HBITMAP bmp = LoadSkinPicture(mInstance, name);
    SYSTEM_CHECK(kSource, bmp != NULL, nullptr);
    return holdPicture(bmp);
}

// On success, ownership of bmp passes to the returned DC. On failure the bitmap is deleted here,
// so the caller never has to free it.
HDC Win32MainWindow::holdPicture(HBITMAP bmp)
{
    // The DC keeps the picture selected; release() deletes the two together.
    // A picture is never deleted while it is selected: Wine only marks it,
    // frees it with the DC, and a later delete then hits a handle that may
    // be another object's by then.
    HDC dc = CreateCompatibleDC(mBackDC);
    if (dc == nullptr) {
        DeleteObject(bmp);
        return nullptr;
    }
    SelectObject(dc, bmp);
    return dc;
}

// Runs inside WM_CREATE and returns its result: 0, or -1 when a skin section is missing, which
// aborts window creation. The IME is detached from the window first.
int Win32MainWindow::layout(HWND hwnd)
{
    ImmAssociateContext(hwnd, nullptr);
    ConfigSection* pos = mSkin->getSection("main_pos");
    if (pos == nullptr) {
        System::error("[MainWindow]main_posセクションが取得できません\n");
        return -1;
    }
    ConfigSection* sys = mSkin->getSection("sys_skin");
    if (sys == nullptr) {
        System::error("[MainWindow]sys_skinセクションが取得できません\n");
        return -1;
    }
    ConfigSection* main = mSkin->getSection("main_skin");
    if (main == nullptr) {
        System::error("[MainWindow]main_skinセクションが取得できません\n");
        return -1;
    }

    // Each button's rectangle comes from main_pos under its key. Its sprite origin comes from
    // sys_skin and is drawn from mSysSkinDC for close and minimize; for every other button it
    // comes from main_skin and is drawn from mBtnSkinDC.
    struct Button {
        Win32BitmapButton* button;
        const char* key;
        int id;
        bool system;
    } buttons[] = {
        {&mCloseBtn, "close", ID_CLOSE, true}, {&mMinimizeBtn, "minimize", ID_MINIMIZE, true},
        {&mPlayBtn, "play", ID_PLAY, false},   {&mStopBtn, "stop", ID_STOP, false},
        {&mRecBtn, "rec", ID_REC, false},      {&mTminBtn, "tmin", ID_TMIN, false},
        {&mTdecBtn, "tdec", ID_TDEC, false},   {&mTrstBtn, "trst", ID_TRST, false},
        {&mTincBtn, "tinc", ID_TINC, false},   {&mTmaxBtn, "tmax", ID_TMAX, false},
        {&mDspBtn, "dsp", ID_DSP, false},      {&mKbdBtn, "kbd", ID_KBD, false},
        {&mLvlBtn, "lvl", ID_LVL, false},      {&mCfgBtn, "cfg", ID_CFG, false},
    };
    for (const Button& b : buttons) {
        int x, y, w, h, sx, sy;
        ParseRect(pos->getString(b.key, ""), &x, &y, &w, &h);
        ParsePoint((b.system ? sys : main)->getString(b.key, ""), &sx, &sy);
        b.button->create(b.key, x, y, w, h, hwnd, b.id, mInstance, b.system ? mSysSkinDC : mBtnSkinDC, sx, sy, 1);
    }

    int x, y, w, h;
    ParseRect(pos->getString("list", ""), &x, &y, &w, &h);
    // The list reuses x, y, w, h. w is still needed below for the time column's width.
    mList.create(WC_LISTVIEWA, "",
                 WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 0, x, y, w,
                 h, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_LIST)), mInstance, nullptr);
    mList.setExtendedStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    // The title column is 400 wide and the time column gets the list width less 420. For a
    // 500-wide list, the time column is 80.
    column.cx = 400;
    column.pszText = const_cast<char*>("タイトル");
    mList.insertColumn(0, &column);
    column.fmt = LVCFMT_RIGHT;
    column.cx = w - 420;
    column.pszText = const_cast<char*>("演奏時間");
    column.iSubItem = 1;
    mList.insertColumn(1, &column);

    ParseRect(pos->getString("disp", ""), &mDisp.x, &mDisp.y, &mDisp.w, &mDisp.h);
    // Only the tempo text's position is used, so width and height are not asked for.
    ParseRect(pos->getString("tempo", ""), &mTempoX, &mTempoY, nullptr, nullptr);
    ParseRect(pos->getString("ss", ""), &mSs.x, &mSs.y, &mSs.w, &mSs.h);
    ParseRect(pos->getString("stat", ""), &mStat.x, &mStat.y, &mStat.w, &mStat.h);
    ParseRect(pos->getString("title", ""), &mTitleRect.x, &mTitleRect.y, &mTitleRect.w, &mTitleRect.h);
    ParseRect(pos->getString("time", ""), &mTime.x, &mTime.y, &mTime.w, &mTime.h);

    ParseRect(pos->getString("vol", ""), &x, &y, &w, &h);
    mVolTB.create(TRACKBAR_CLASSA, "vol", WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 0, x, y, w, h, hwnd,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_VOL)), mInstance, nullptr);
    // Positions 0 to 100, starting at the top; onVolume maps them to the Player's volume range.
    mVolTB.setRange(0, 100, false);
    mVolTB.setPos(100, true);
    return 0;
}

// Redraw is off while the rows go in and turned back on at the end. Each row's lParam is the
// ConfigEntry pointer that rowEntry reads back, so the entries must outlive the list.
void Win32MainWindow::fillList()
{
    SendMessageA(mList.getHandle(), WM_SETREDRAW, FALSE, 0);
    const std::vector<ConfigEntry*>* titles = mConfig->getEntries("title");
    int row = 0;
    if (titles != nullptr) {
        for (ConfigEntry* entry : *titles) {
            // The list keeps 255 bytes of a title: cut between characters, so
            // that no lone lead byte takes the terminator for its partner.
            char text[256];
            const std::string title = entry->getString("title", "UNKNOWN");
            const size_t keep = ShiftJisFit(title, sizeof text - 1);
            title.copy(text, keep);
            text[keep] = '\0';
            LVITEMA item = {};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = row;
            item.pszText = text;
            item.lParam = reinterpret_cast<LPARAM>(entry);
            mList.insertItem(&item);
            // Length is kept in milliseconds and shown as m:ss. For example, 185000 gives 185
            // seconds, shown as "3:05".
            const uint32_t seconds = static_cast<uint32_t>(entry->getInt("length", 0)) / 1000;
            std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
            // The buffer is reused for the time text, because the list view copied the title when
            // the row was inserted.
            item = LVITEMA();
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.iSubItem = 1;
            item.pszText = text;
            mList.setItem(&item);
            row++;
        }
    }
    // Row 0 is selected and focused, so Play and next or previous start from the top.
    mList.ensureVisible(0, false);
    mList.setItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(mList.getHandle(), WM_SETREDRAW, TRUE, 0);
}

// Accelerator keys become WM_COMMAND for the main window and are not dispatched further. A
// GetMessage result of 0 (WM_QUIT) or -1 ends the loop, and the WM_QUIT code (0 from
// PostQuitMessage) is returned.
int32_t Win32MainWindow::run()
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (mAccel != nullptr && mHWnd != nullptr && TranslateAcceleratorA(mHWnd, mAccel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int32_t>(msg.wParam);
}

void Win32MainWindow::setTitle(const std::string& text)
{
    mTitle = text;
    if (mHWnd != nullptr) SetWindowTextA(mHWnd, text.c_str());
}

// Called on the player thread. The status is copied whole under the window lock so a paint never
// reads half of it, and the side windows are called after the lock is let go. The result is false
// if either side window rejects the status.
bool Win32MainWindow::setStatus(const PlayerStatus* status)
{
    if (status == nullptr) return false;
    {
        ObjectLocker hold(*this);
        mStatus = *status;
    }
    bool ok = true;
    if (mKbdWnd != nullptr && !mKbdWnd->setStatus(status)) ok = false;
    if (mLvlWnd != nullptr && !mLvlWnd->setStatus(status)) ok = false;
    return ok;
}

bool Win32MainWindow::setMask(uint32_t mask)
{
    // The channel mask is shown by the keyboard and level-meter windows.
    if (mKbdWnd != nullptr) mKbdWnd->setMask(mask);
    if (mLvlWnd != nullptr) mLvlWnd->setMask(mask);
    return true;
}

// Under the window lock, because record sets and clears mRecordDialog on the window thread. It
// returns false in every case.
bool Win32MainWindow::notifyRecord(int32_t value)
{
    ObjectLocker hold(*this);
    if (mRecordDialog != nullptr) mRecordDialog->setProgress(value);
    return false;
}

// Called on the player thread once per tick. It marks the contents dirty, draws into the back
// buffer, and invalidates the window only when draw returns true.
bool Win32MainWindow::update()
{
    refreshPlayButton();
    {
        ObjectLocker hold(*this);
        mDirty |= DIRTY_CONTENTS;
    }
    if (draw() && mHWnd != nullptr) InvalidateRect(mHWnd, nullptr, FALSE);
    if (mKbdWnd != nullptr) mKbdWnd->update();
    if (mLvlWnd != nullptr) mLvlWnd->update();
    return true;
}

void Win32MainWindow::requestNext(bool repeatAll, bool playing, bool fromPlayer)
{
    if (mHWnd == nullptr) return;
    // Bit 0 carries "playing" and bit 1 "repeat all", so repeatAll with playing gives 3.
    const WPARAM w = (repeatAll ? 2 : 0) + (playing ? 1 : 0);
    if (!fromPlayer) {
        PostMessageA(mHWnd, WM_NEXT_SONG, w, 0);
        return;
    }
    // The Player asks on every tick of the gap: one request waits at a time,
    // tagged with the song it was made for. The Player's lock is held here
    // (its tick asks), so no song can start between the gap's end and the tag.
    if (mPlayerNextPending.exchange(true)) return;
    mPlayerNextSong = mPlayer->getSongChanges();
    // If the post fails, the flag is cleared so a later tick of the same gap can ask again.
    if (!PostMessageA(mHWnd, WM_NEXT_SONG, w, kFromPlayer)) mPlayerNextPending = false;
}

void Win32MainWindow::requestPrevious(bool repeatAll, bool playing)
{
    if (mHWnd == nullptr) return;
    PostMessageA(mHWnd, WM_PREVIOUS_SONG, (repeatAll ? 2 : 0) + (playing ? 1 : 0), 0);
}

// Tears down in order: the window (whose WM_DESTROY releases the side windows), then the side
// windows, the back DC with its original bitmap selected back, the region, each skin DC with its
// picture, and the fonts. Every member is nulled, so a second call, as from the destructor, frees
// nothing twice.
void Win32MainWindow::release()
{
    if (mHWnd != nullptr && IsWindow(mHWnd)) destroy();
    // The player thread is gone by now: nothing calls the side windows any more.
    delete mKbdWnd;
    delete mLvlWnd;
    mKbdWnd = nullptr;
    mLvlWnd = nullptr;
    if (mBackDC != nullptr) {
        SelectObject(mBackDC, mBackOld);
        DeleteDC(mBackDC);
        mBackDC = nullptr;
    }
    if (mRegion != nullptr) {
        DeleteObject(mRegion);
        mRegion = nullptr;
    }
    HDC* dcs[] = {&mBgSkinDC, &mSysSkinDC, &mBtnSkinDC, &mWaveSkinDC, &mSpectSkinDC, &mStatusSkinDC, &mThumbDC};
    for (HDC* dc : dcs) {
        if (*dc == nullptr) continue;
        // The bitmap selected into it goes with it.
        HGDIOBJ bmp = GetCurrentObject(*dc, OBJ_BITMAP);
        DeleteDC(*dc);
        if (bmp != nullptr) DeleteObject(bmp);
        *dc = nullptr;
    }
    if (mLargeFont != nullptr) DeleteObject(mLargeFont);
    if (mSmallFont != nullptr) DeleteObject(mSmallFont);
    mLargeFont = mSmallFont = nullptr;
}

// WM_PAINT draws, then copies the back buffer under the window lock, since the player thread draws
// into it through update. WM_NCHITTEST reports every point outside the title strip as caption, so
// the window drags from anywhere but the strip; child controls answer their own hit tests.
LRESULT Win32MainWindow::wndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return layout(hwnd);
    case WM_DESTROY:
        // Released, not deleted: the player thread may still hand them a
        // status or an update until it is joined, which they then ignore.
        if (mKbdWnd != nullptr) mKbdWnd->destroy();
        if (mLvlWnd != nullptr) mLvlWnd->destroy();
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        draw();
        {
            ObjectLocker hold(*this);
            BitBlt(dc, 0, 0, WIDTH, HEIGHT, mBackDC, 0, 0, SRCCOPY);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    // Owner-drawn skin buttons: the message goes to the button whose handle matches the item's
    // window.
    case WM_DRAWITEM: {
        DRAWITEMSTRUCT* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        Win32BitmapButton* all[] = {&mCloseBtn, &mMinimizeBtn, &mPlayBtn, &mStopBtn, &mRecBtn,
                                    &mTminBtn,  &mTdecBtn,     &mTrstBtn, &mTincBtn, &mTmaxBtn,
                                    &mDspBtn,   &mKbdBtn,      &mLvlBtn,  &mCfgBtn};
        for (Win32BitmapButton* b : all)
            if (b->getHandle() != nullptr && b->getHandle() == di->hwndItem) b->drawItem(di);
        return 0;
    }
    case WM_NOTIFY: {
        LRESULT result = 0;
        onNotify(reinterpret_cast<NMHDR*>(lParam), &result);
        return result;
    }
    case WM_NCHITTEST: {
        // GET_X_LPARAM keeps the sign, so screen points left of or above the primary monitor stay
        // correct.
        POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &p);
        const bool inTitle = p.x >= mTitleRect.x && p.x < mTitleRect.x + mTitleRect.w && p.y >= mTitleRect.y &&
                             p.y < mTitleRect.y + mTitleRect.h;
        return inTitle ? HTCLIENT : HTCAPTION;
    }
    case WM_COMMAND:
        onCommand(LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        // Only the volume trackbar's scrolls are handled.
        if (reinterpret_cast<HWND>(lParam) == mVolTB.getHandle()) onVolume(LOWORD(wParam));
        return 0;
    // Client clicks arrive only from the title strip, since the rest is reported as caption. A
    // left click asks for the next song, a right click for the previous one, with pause and
    // recording counted as playing.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (x >= mTitleRect.x && x < mTitleRect.x + mTitleRect.w && y >= mTitleRect.y &&
            y < mTitleRect.y + mTitleRect.h) {
            const int32_t state = mPlayer->getState();
            const bool playing = state == Player::STATE_PLAY || state == Player::STATE_PAUSE ||
                                 state == Player::STATE_RECORD;
            if (msg == WM_LBUTTONDOWN) requestNext(mPlayer->getRepeatAll(), playing, false);
            else requestPrevious(mPlayer->getRepeatAll(), playing);
        }
        return 0;
    }
    case WM_NEXT_SONG:
        onNextSong(wParam, lParam, true);
        return 0;
    case WM_PREVIOUS_SONG:
        onNextSong(wParam, lParam, false);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
