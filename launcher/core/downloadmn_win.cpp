// The request queue: lists, the per-tick step and the posted results.
#include "downloadmn.h"

#include <cstdlib>
#include <cstring>

#include "cmnassert.h"
#include "cmnutil.h"
#include "log.h"
#include "threadm.h"
#include "userm.h"

// The queue's state shared by every function here: bInit gates them all, lstDl holds the requests
// that run one at a time, lstNoWait the background fetches. Init zeroes it, Term frees it and
// zeroes it again.
DmIf g_dmIf;

namespace {

HWND g_hMainWnd;   // the window of the last FrameMove: the progress window's parent
DmHostIf g_host;   // outside g_dmIf: DOWNLOADMN_Init and DOWNLOADMN_Term keep it

// The progress window through the host's table; a missing operation does nothing.
void ProgressCreate(HWND hParent, int nMax)
{
    if (g_host.pfnProgressCreate) g_host.pfnProgressCreate(hParent, nMax);
}
void ProgressSetMax(int nMax, int nPos)
{
    if (g_host.pfnProgressSetMax) g_host.pfnProgressSetMax(nMax, nPos);
}
void ProgressDestroy(void)
{
    if (g_host.pfnProgressDestroy) g_host.pfnProgressDestroy();
}
// Both the table entry and its answer must be nonzero; a missing entry counts as no window, so
// FrameMove then neither updates nor destroys one.
bool ProgressIsExist(void) { return g_host.pfnProgressIsExist && g_host.pfnProgressIsExist(); }

// Releases the six strings a record may own and nulls them, so a second call frees nothing twice;
// the record itself stays allocated. The password is zeroed before its memory is released, so it
// does not remain in freed heap.
void FreeStrings(DlItemIf* p)
{
    std::free(p->pPath);
    std::free(p->pKeyName);
    std::free(p->pOtPath);
    std::free(p->pWebPath);
    std::free(p->pUserId);
    if (p->pPassword) SecureZeroMemory(p->pPassword, std::strlen(p->pPassword));
    std::free(p->pPassword);
    p->pPath = p->pKeyName = p->pOtPath = p->pWebPath = p->pUserId = p->pPassword = nullptr;
}

// The strings are walked before LIST_Free, while the records can still be reached through the
// list.
void FreeList(LIST* pList)
{
    for (int i = 0; i < LIST_GetCnt(pList); i++) FreeStrings(static_cast<DlItemIf*>(LIST_GetAt(pList, i)));
    LIST_Free(pList);
}

DlItemIf* NewItem(int cntType)
{
    // calloc leaves every string null, hThread null and dlType at eDMD_DLT_NONE (0), so a new
    // record counts as waiting; null on no memory.
    DlItemIf* p = static_cast<DlItemIf*>(std::calloc(1, sizeof(DlItemIf)));
    if (p) p->cntType = cntType;
    return p;
}

// Appends a record with its strings; frees all of it when something is missing.
int Append(LIST* pList, DlItemIf* p, bool bStringsOk)
{
    // A null record (NewItem out of memory) is a plain failure, which lets callers hand NewItem's
    // result straight in.
    if (!p) return 0;
    // A failed string copy and a failed LIST_Add end the same way: FreeStrings releases whichever
    // copies did succeed before the record goes.
    if (!bStringsOk || !LIST_Add(pList, p)) {
        FreeStrings(p);
        std::free(p);
        return 0;
    }
    return 1;
}

// Only lstDl is searched; it keeps one queued request per kind for the catalogue, leave, version
// and user-check requests.
bool HasKind(int cntType)
{
    for (int i = 0; i < LIST_GetCnt(&g_dmIf.lstDl); i++) {
        if (static_cast<DlItemIf*>(LIST_GetAt(&g_dmIf.lstDl, i))->cntType == cntType) return true;
    }
    return false;
}

// A no-wait worker writes dlType from its own thread, hence the acquire load. -1 for an empty list
// matches no eDMD_DLT value, so every IsXxxTop_NoWait then answers 0.
int NoWaitState(void)
{
    DlItemIf* p = DOWNLOADMN_GetListTop_NoWait();
    return p ? __atomic_load_n(&p->dlType, __ATOMIC_ACQUIRE) : -1;
}

// -1 for an empty queue matches no state, so FrameMove neither starts nor finishes anything.
int TopState(void)
{
    DlItemIf* p = DOWNLOADMN_GetListTop();
    return p ? p->dlType : -1;
}

// A request runs only once its worker exists; one whose worker was refused is
// failed at once, so nobody waits for a thread that never came.
int MarkStarted(DlItemIf* p, int bStarted)
{
    // eDMD_DLT_ERROR is what lets FrameMove's finish check pick the request up although nothing is
    // downloading.
    p->dlType = bStarted ? eDMD_DLT_DONWLOADING : eDMD_DLT_ERROR;
    return bStarted;
}

}  // namespace

int DOWNLOADMN_SetHost(const DmHostIf* pHost)
{
    // A copy, so the caller's table may be a local as in the header's example; null clears every
    // entry and turns all four progress helpers into no-ops.
    if (pHost) g_host = *pHost;
    else std::memset(&g_host, 0, sizeof(g_host));
    return 1;
}

int DOWNLOADMN_Init(void)
{
    // The host table lives outside g_dmIf, so this memset leaves it in place.
    std::memset(&g_dmIf, 0, sizeof(g_dmIf));
    LIST_Init(&g_dmIf.lstDl);
    LIST_Init(&g_dmIf.lstNoWait);
    g_dmIf.bInit = 1;
    return 1;
}

int DOWNLOADMN_Term(void)
{
    CMN_ASSERT(g_dmIf.bInit);
    if (!g_dmIf.bInit) return 0;
    // lstDl records are freed without any wait; this function stops no lstDl worker.
    FreeList(&g_dmIf.lstDl);
    // Background fetches are asked to stop and waited for, never ended from
    // outside (a file half written, a lock held). One still held by the
    // network past the wait keeps its record: it reads it when its call
    // returns (and then keeps no file).
    bool bLeftRunning = false;
    for (int i = 0; i < LIST_GetCnt(&g_dmIf.lstNoWait); i++) {
        DlItemIf* p = static_cast<DlItemIf*>(LIST_GetAt(&g_dmIf.lstNoWait, i));
        if (p->hThread) {
            // Set before the wait so a worker polling bStop can see it; WaitForSingleObject
            // returns when the thread ends or after THREADM_STOP_WAIT_MS.
            __atomic_store_n(&p->bStop, 1, __ATOMIC_SEQ_CST);
            if (WaitForSingleObject(p->hThread, THREADM_STOP_WAIT_MS) == WAIT_TIMEOUT) {
                LOG_Write("DOWNLOADMN_Term::a fetch held by the network is left to end by itself\n");
                bLeftRunning = true;
                continue;
            }
            // Only a thread that has ended gets its handle closed and cleared.
            CloseHandle(p->hThread);
            p->hThread = nullptr;
        }
    }
    // If any fetch was left running, the whole no-wait list, finished records included, stays
    // allocated so the running worker's record remains valid.
    if (!bLeftRunning) FreeList(&g_dmIf.lstNoWait);
    // Clears bInit too, so the queue functions see an uninitialised queue until the next Init.
    std::memset(&g_dmIf, 0, sizeof(g_dmIf));
    return 1;
}

int DOWNLOADMN_Add(const char* pDownloadPath, const char* pKeyName, int pathType)
{
    CMN_ASSERT(g_dmIf.bInit);
    CMN_ASSERT(pDownloadPath && *pDownloadPath && pKeyName && *pKeyName);
    CMN_ASSERT(pathType == 0 || pathType == 3 || pathType == 6);
    if (!g_dmIf.bInit || !pDownloadPath || !*pDownloadPath || !pKeyName || !*pKeyName) return 0;
    // A file request matches on path and path type, not key name: the same path queued under
    // another key answers 1 and adds nothing.
    for (int i = 0; i < LIST_GetCnt(&g_dmIf.lstDl); i++) {
        DlItemIf* p = static_cast<DlItemIf*>(LIST_GetAt(&g_dmIf.lstDl, i));
        if (p->cntType == eDMD_DT_FILE && p->pathType == pathType && p->pPath &&
            std::strcmp(p->pPath, pDownloadPath) == 0) {
            return 1;
        }
    }
    DlItemIf* p = NewItem(eDMD_DT_FILE);
    if (!p) return 0;
    p->pPath = CMNUTIL_DupStr(pDownloadPath);
    p->pKeyName = CMNUTIL_DupStr(pKeyName);
    p->pathType = pathType;
    return Append(&g_dmIf.lstDl, p, p->pPath && p->pKeyName);
}

int DOWNLOADMN_Add_GetContentsList(const char* pKeyName)
{
    CMN_ASSERT(g_dmIf.bInit);
    if (!g_dmIf.bInit || !pKeyName || !*pKeyName) return 0;
    // A catalogue request while one is queued or running answers 1 without a new record.
    if (HasKind(eDMD_DT_CONTENTSLIST)) return 1;
    DlItemIf* p = NewItem(eDMD_DT_CONTENTSLIST);
    if (!p) return 0;
    p->pKeyName = CMNUTIL_DupStr(pKeyName);
    return Append(&g_dmIf.lstDl, p, p->pKeyName != nullptr);
}

int DOWNLOADMN_Add_Resign(const char* pUserId)
{
    CMN_ASSERT(g_dmIf.bInit);
    if (!g_dmIf.bInit || !pUserId || !*pUserId) return 0;
    // Unlike the other kinds, a leave request already queued makes this return 0, so the caller
    // can tell the second one was refused.
    if (HasKind(eDMD_DT_RESIGNVELQA)) return 0;
    DlItemIf* p = NewItem(eDMD_DT_RESIGNVELQA);
    if (!p) return 0;
    p->pUserId = CMNUTIL_DupStr(pUserId);
    return Append(&g_dmIf.lstDl, p, p->pUserId != nullptr);
}

int DOWNLOADMN_Add_GetZvqVersion(void)
{
    if (!g_dmIf.bInit) {
        LOG_Write("DOWNLOADMN_Add_GetZvqVersion::g_dmIf.bInit == FALSE\n");
        return 0;
    }
    if (HasKind(eDMD_DT_ZVQVERSION)) return 1;
    // A NewItem failure reaches Append as null and returns 0; the version request owns no strings,
    // hence true.
    return Append(&g_dmIf.lstDl, NewItem(eDMD_DT_ZVQVERSION), true);
}

int DOWNLOADMN_Add_CheckUser(const char* pUserId, const char* pPassword)
{
    if (!g_dmIf.bInit) return 0;
    if (!pUserId || !*pUserId) {
        LOG_Write("DOWNLOADMN_Add_CheckUser::err::pUserName\n");
        return 0;
    }
    if (!pPassword || !*pPassword) {
        LOG_Write("DOWNLOADMN_Add_CheckUser::err::pPassword\n");
        return 0;
    }
    // The first queued check keeps its own user id and password; the new ones are not copied.
    if (HasKind(eDMD_DT_CHECKUSER)) return 1;
    DlItemIf* p = NewItem(eDMD_DT_CHECKUSER);
    if (!p) return 0;
    p->pUserId = CMNUTIL_DupStr(pUserId);
    p->pPassword = CMNUTIL_DupStr(pPassword);
    // On a failed copy Append frees the other one, the password passing through SecureZeroMemory
    // in FreeStrings.
    return Append(&g_dmIf.lstDl, p, p->pUserId && p->pPassword);
}

int DOWNLOADMN_Add_Web(const char* pOtPath, const char* pWebPath)
{
    CMN_ASSERT(g_dmIf.bInit);
    CMN_ASSERT(pOtPath && *pOtPath && pWebPath && *pWebPath);
    if (!g_dmIf.bInit || !pOtPath || !*pOtPath || !pWebPath || !*pWebPath) return 0;
    // Fetches are matched on the web path alone, so a second target file for the same web path is
    // not queued.
    for (int i = 0; i < LIST_GetCnt(&g_dmIf.lstNoWait); i++) {
        DlItemIf* p = static_cast<DlItemIf*>(LIST_GetAt(&g_dmIf.lstNoWait, i));
        if (p->pWebPath && std::strcmp(p->pWebPath, pWebPath) == 0) return 1;
    }
    DlItemIf* p = NewItem(eDMD_DT_NOWAIT_FILE);
    if (!p) return 0;
    p->pOtPath = CMNUTIL_DupStr(pOtPath);
    p->pWebPath = CMNUTIL_DupStr(pWebPath);
    return Append(&g_dmIf.lstNoWait, p, p->pOtPath && p->pWebPath);
}

// Both counts answer 0 before Init and after Term.
int DOWNLOADMN_GetCnt(void) { return g_dmIf.bInit ? LIST_GetCnt(&g_dmIf.lstDl) : 0; }
int DOWNLOADMN_GetCnt_NoWait(void) { return g_dmIf.bInit ? LIST_GetCnt(&g_dmIf.lstNoWait) : 0; }

DlItemIf* DOWNLOADMN_GetListTop(void) { return DOWNLOADMN_GetListAt(0); }

DlItemIf* DOWNLOADMN_GetListTop_NoWait(void)
{
    if (!g_dmIf.bInit || LIST_GetCnt(&g_dmIf.lstNoWait) == 0) return nullptr;
    return static_cast<DlItemIf*>(LIST_GetAt(&g_dmIf.lstNoWait, 0));
}

DlItemIf* DOWNLOADMN_GetListAt(int n)
{
    if (!g_dmIf.bInit || n < 0 || n >= LIST_GetCnt(&g_dmIf.lstDl)) return nullptr;
    return static_cast<DlItemIf*>(LIST_GetAt(&g_dmIf.lstDl, n));
}

int DOWNLOADMN_IsDownloading(void)
{
    // Any record in the running state counts, not only the top.
    for (int i = 0; i < DOWNLOADMN_GetCnt(); i++) {
        if (DOWNLOADMN_GetListAt(i)->dlType == eDMD_DLT_DONWLOADING) return TRUE;
    }
    return FALSE;
}

int DOWNLOADMN_IsWaitingTop_NoWait(void) { return NoWaitState() == eDMD_DLT_NONE; }
int DOWNLOADMN_IsDownloadingTop_NoWait(void) { return NoWaitState() == eDMD_DLT_DONWLOADING; }
int DOWNLOADMN_IsFinishedTop_NoWait(void)
{
    int s = NoWaitState();
    return s == eDMD_DLT_FINISHED || s == eDMD_DLT_ERROR;
}

int DOWNLOADMN_GetTopType(void)
{
    DlItemIf* p = DOWNLOADMN_GetListTop();
    // eDMD_DT_MAX for an empty queue, which StopTopThread's switch treats as nothing to stop.
    return p ? p->cntType : eDMD_DT_MAX;
}

const char* DOWNLOADMN_GetDownloadingKeyName(void)
{
    for (int i = 0; i < DOWNLOADMN_GetCnt(); i++) {
        DlItemIf* p = DOWNLOADMN_GetListAt(i);
        if (p->dlType == eDMD_DLT_DONWLOADING) return p->pKeyName;
    }
    return nullptr;
}

int DOWNLOADMN_RemoveListTop(void)
{
    if (!g_dmIf.bInit) return FALSE;
    // An empty queue still answers TRUE.
    if (LIST_GetCnt(&g_dmIf.lstDl) == 0) return TRUE;
    // Strings first: after LIST_DelTop the record is no longer reachable as the top.
    FreeStrings(static_cast<DlItemIf*>(LIST_GetAt(&g_dmIf.lstDl, 0)));
    LIST_DelTop(&g_dmIf.lstDl);
    return TRUE;
}

int DOWNLOADMN_RemoveListTop_NoWait(void)
{
    if (!g_dmIf.bInit) return FALSE;
    if (LIST_GetCnt(&g_dmIf.lstNoWait) == 0) return TRUE;
    DlItemIf* p = static_cast<DlItemIf*>(LIST_GetAt(&g_dmIf.lstNoWait, 0));
    // Only an ended fetch is removed by the poll: its thread is gone or going.
    if (p->hThread) {
        // Bounded wait: the fetch has already reported an end state; the handle is closed whatever
        // the wait returns.
        WaitForSingleObject(p->hThread, THREADM_STOP_WAIT_MS);
        CloseHandle(p->hThread);
        p->hThread = nullptr;
    }
    FreeStrings(p);
    LIST_DelTop(&g_dmIf.lstNoWait);
    return TRUE;
}

int DOWNLOADMN_RemoveFinished(void)
{
    if (!g_dmIf.bInit) return FALSE;
    // Pops records from the top while they are in the running state and stops at the first that is
    // not.
    while (DOWNLOADMN_GetCnt() > 0 && DOWNLOADMN_GetListTop()->dlType == eDMD_DLT_DONWLOADING) {
        DOWNLOADMN_RemoveListTop();
    }
    return TRUE;
}

int DOWNLOADMN_Cancel(void)
{
    if (!g_dmIf.bInit) return 0;
    // Frees every queued request, running top included, without stopping a worker;
    // DOWNLOADMN_CancelAll stops the workers first.
    FreeList(&g_dmIf.lstDl);
    return 1;
}

int DOWNLOADMN_CancelAll(DtIf* pDtIf)
{
    // The workers first: once stopped, none of them can hand a reply in.
    THREADM_StopAll();
    if (pDtIf != nullptr) {
        // A reply still here was never posted, since FrameMove nulls the pointer once it hands a
        // reply on.
        std::free(pDtIf->pRecvBuf);
        pDtIf->pRecvBuf = nullptr;
    }
    return DOWNLOADMN_Cancel();
}

int DOWNLOADMN_StartDownload(DtIf* pDtIf)
{
    // Takes the first waiting record, skipping running and failed ones; called from StartNext,
    // where that record is the top.
    for (int i = 0; i < DOWNLOADMN_GetCnt(); i++) {
        DlItemIf* p = DOWNLOADMN_GetListAt(i);
        CMN_ASSERT(p->dlType != eDMD_DLT_FINISHED);
        if (p->dlType != eDMD_DLT_NONE) continue;
        LOG_Write("DOWNLOADMN_StartDownload::start\n");
        LOG_Write("path is ..\n");
        LOG_WriteLine(p->pPath);
        // The worker is given pointers into pDtIf for progress, size and the finished word, so
        // pDtIf has to stay in place while the request runs.
        return MarkStarted(p, THREADM_Start_Download(p->pPath, &pDtIf->nReadedSize, &pDtIf->nFileSize,
                                                     p->pKeyName, &pDtIf->nReturn, p->pathType));
    }
    return FALSE;
}

int DOWNLOADMN_StartGetContentsList(DtIf* pDtIf)
{
    DlItemIf* p = DOWNLOADMN_GetListTop();
    // Sends the signed-in password from USERM, not one kept in the record.
    return MarkStarted(p, THREADM_Start_GetContentsList(&pDtIf->nReadedSize, &pDtIf->nFileSize, &pDtIf->nReturn,
                                                        &pDtIf->nPostRet, &pDtIf->pRecvBuf, &pDtIf->nRecvSize,
                                                        p->pKeyName, USERM_GetPassword()));
}

int DOWNLOADMN_StartResign(DtIf* pDtIf)
{
    DlItemIf* p = DOWNLOADMN_GetListTop();
    return MarkStarted(p, THREADM_Start_ResignVelqa(&pDtIf->nReadedSize, &pDtIf->nFileSize, &pDtIf->nReturn,
                                                    &pDtIf->nPostRet, &pDtIf->pRecvBuf, &pDtIf->nRecvSize,
                                                    p->pUserId, USERM_GetPassword()));
}

int DOWNLOADMN_StartGetZvqVersion(DtIf* pDtIf)
{
    DlItemIf* p = DOWNLOADMN_GetListTop();
    return MarkStarted(p, THREADM_Start_GetZvqVersion(&pDtIf->nReadedSize, &pDtIf->nFileSize, &pDtIf->nReturn,
                                                      &pDtIf->nPostRet, &pDtIf->pRecvBuf, &pDtIf->nRecvSize));
}

int DOWNLOADMN_StartCheckUser(DtIf* pDtIf)
{
    DlItemIf* p = DOWNLOADMN_GetListTop();
    // Sends the record's own copies, which stay allocated until RemoveListTop frees them after the
    // result is posted.
    return MarkStarted(p, THREADM_Start_CheckUser(&pDtIf->nReadedSize, &pDtIf->nFileSize, &pDtIf->nReturn,
                                                  &pDtIf->nPostRet, &pDtIf->pRecvBuf, &pDtIf->nRecvSize,
                                                  p->pUserId, p->pPassword));
}

int DOWNLOADMN_StartNext(DtIf* pDtIf)
{
    // Progress, sizes and the reply pointer start at zero; nReturn -1 is the value FrameMove reads
    // as not finished.
    std::memset(pDtIf, 0, sizeof(*pDtIf));
    pDtIf->nReturn = -1;
    DlItemIf* p = DOWNLOADMN_GetListTop();
    if (!p) return 0;
    CMN_ASSERT(p->dlType == eDMD_DLT_NONE);
    int bStarted = FALSE;
    switch (p->cntType) {
    case eDMD_DT_FILE: bStarted = DOWNLOADMN_StartDownload(pDtIf); break;
    case eDMD_DT_CONTENTSLIST: bStarted = DOWNLOADMN_StartGetContentsList(pDtIf); break;
    case eDMD_DT_RESIGNVELQA: bStarted = DOWNLOADMN_StartResign(pDtIf); break;
    case eDMD_DT_ZVQVERSION: bStarted = DOWNLOADMN_StartGetZvqVersion(pDtIf); break;
    case eDMD_DT_CHECKUSER: bStarted = DOWNLOADMN_StartCheckUser(pDtIf); break;
    default: CMN_ASSERT(!"unknown request kind"); break;
    }
    if (!bStarted) {
        // Nothing runs for this request: it ends here, failed, with a code the
        // main window already knows (file and version requests 1, no reply
        // for the others); FrameMove posts it on this same tick. No progress
        // window: there is no progress to show.
        p->dlType = eDMD_DLT_ERROR;
        // Example: a refused catalogue request publishes 0, and FrameMove then posts
        // msgContentsList with size 0 and the pRecvBuf that the memset left null.
        int code = p->cntType == eDMD_DT_FILE || p->cntType == eDMD_DT_ZVQVERSION ? 1 : 0;
        LOG_Write("DOWNLOADMN_StartNext::the worker did not start\n");
        THREADM_PublishFinished(&pDtIf->nReturn, code);
        return 0;
    }
    // A fixed maximum of 100 until FrameMove's next tick passes the real size through
    // ProgressSetMax.
    ProgressCreate(g_hMainWnd, 100);
    return 1;
}

int DOWNLOADMN_StartNext_NoWait(void)
{
    DlItemIf* p = DOWNLOADMN_GetListTop_NoWait();
    CMN_ASSERT(p && p->cntType == eDMD_DT_NOWAIT_FILE && p->dlType == eDMD_DLT_NONE);
    if (!p || p->cntType != eDMD_DT_NOWAIT_FILE) return 0;
    // lRet -1 and the running state are set before the worker is made; on failure lRet 1 and
    // eDMD_DLT_ERROR make IsFinishedTop_NoWait true, so the same FrameMove removes the record.
    p->lRet = -1;
    p->dlType = eDMD_DLT_DONWLOADING;
    if (!THREADM_Start_NoWaitDownload(p)) {
        p->lRet = 1;
        p->dlType = eDMD_DLT_ERROR;
        return 0;
    }
    return 1;
}

int DOWNLOADMN_StopTopThread(void)
{
    switch (DOWNLOADMN_GetTopType()) {
    case eDMD_DT_FILE: return THREADM_Stop_Download();
    case eDMD_DT_CONTENTSLIST: return THREADM_Stop_GetContentsList();
    case eDMD_DT_RESIGNVELQA: return THREADM_Stop_ResignVelqa();
    case eDMD_DT_ZVQVERSION: return THREADM_Stop_GetZvqVersion();
    case eDMD_DT_CHECKUSER: return THREADM_Stop_CheckUser();
    default: return 0;
    }
}

int DOWNLOADMN_FrameMove(HWND hWnd, UINT msgContentsList, UINT msgDownload, UINT msgResign, UINT msgVersion,
                         DtIf* pDtIf, UINT msgCheckUser)
{
    CMN_ASSERT(g_dmIf.bInit);
    CMN_ASSERT(pDtIf != nullptr);
    if (!g_dmIf.bInit || !pDtIf) return 0;
    // Recorded before StartNext so a progress window opened on this tick gets this window as
    // parent.
    g_hMainWnd = hWnd;

    // Progress is pushed only while something runs and the host has a window; the values only feed
    // the display, hence relaxed loads.
    if (DOWNLOADMN_IsDownloading() && ProgressIsExist()) {
        ProgressSetMax(__atomic_load_n(&pDtIf->nFileSize, __ATOMIC_RELAXED),
                       __atomic_load_n(&pDtIf->nReadedSize, __ATOMIC_RELAXED));
    }
    // Only a waiting top is started; a failed top is left for the block below to post and remove.
    if (!DOWNLOADMN_IsDownloading() && TopState() == eDMD_DLT_NONE) {
        LOG_Write("DL待ちをリストから発見\n");
        DOWNLOADMN_StartNext(pDtIf);
    }
    // A running request, or one whose worker was refused (its failure is
    // already in the finished word).
    if (DOWNLOADMN_IsDownloading() || TopState() == eDMD_DLT_ERROR) {
        // -1 means still running; any other value is the code the worker or StartNext published.
        int nFinished = THREADM_LoadFinished(&pDtIf->nReturn);
        if (nFinished != -1) {
            if (ProgressIsExist()) ProgressDestroy();
            // The top's thread is stopped even after it reported its end, before its record is
            // removed; the next request starts on a later tick.
            DOWNLOADMN_StopTopThread();
            DlItemIf* pTop = DOWNLOADMN_GetListTop();
            switch (pTop->cntType) {
            case eDMD_DT_FILE: {
                DlResultIf* r = static_cast<DlResultIf*>(std::calloc(1, sizeof(DlResultIf)));
                if (r) {
                    // The id is copied with one byte held back in a zeroed buffer, so it always
                    // ends in a terminator; a failed calloc still posts, with lParam null.
                    std::strncpy(r->strContentsId, pTop->pKeyName ? pTop->pKeyName : "", sizeof(r->strContentsId) - 1);
                    r->pathType = pTop->pathType;
                }
                PostMessageA(hWnd, msgDownload, static_cast<WPARAM>(nFinished), reinterpret_cast<LPARAM>(r));
                break;
            }
            case eDMD_DT_CONTENTSLIST:
                // The receiver's now; a message that cannot be posted takes nothing.
                if (!PostMessageA(hWnd, msgContentsList, static_cast<WPARAM>(pDtIf->nRecvSize),
                                  reinterpret_cast<LPARAM>(pDtIf->pRecvBuf))) {
                    std::free(pDtIf->pRecvBuf);
                }
                pDtIf->pRecvBuf = nullptr;
                break;
            case eDMD_DT_RESIGNVELQA: {
                ResignResultIf* r = static_cast<ResignResultIf*>(std::calloc(1, sizeof(ResignResultIf)));
                // Example: a 0-byte reply posts a zeroed record (nSize 0, pBuf null) and its
                // buffer is freed here; a failed calloc posts null.
                if (r && pDtIf->nRecvSize > 0) {
                    r->nSize = pDtIf->nRecvSize;
                    r->pBuf = pDtIf->pRecvBuf;
                } else {
                    std::free(pDtIf->pRecvBuf);   // an empty reply: nobody else will free it
                }
                pDtIf->pRecvBuf = nullptr;
                PostMessageA(hWnd, msgResign, 0, reinterpret_cast<LPARAM>(r));
                break;
            }
            case eDMD_DT_ZVQVERSION:
                PostMessageA(hWnd, msgVersion, static_cast<WPARAM>(nFinished), 0);
                break;
            case eDMD_DT_CHECKUSER:
                // The receiver frees the reply; a program that asked for no
                // message gets none, and nothing is left behind.
                if (msgCheckUser == 0 || !PostMessageA(hWnd, msgCheckUser, static_cast<WPARAM>(pDtIf->nRecvSize),
                                                       reinterpret_cast<LPARAM>(pDtIf->pRecvBuf))) {
                    std::free(pDtIf->pRecvBuf);
                }
                pDtIf->pRecvBuf = nullptr;
                break;
            default:
                CMN_ASSERT(!"不正なコンテンツタイプのDL処理が行われた");
                break;
            }
            // The record goes only after the message was built, since the file result copies
            // pKeyName from it.
            DOWNLOADMN_RemoveListTop();
        }
    }
    // Checked before the removal below, so a fetch started now is removed on this tick only if its
    // start failed.
    if (DOWNLOADMN_IsWaitingTop_NoWait() && DOWNLOADMN_GetCnt_NoWait() > 0) {
        LOG_Write("DL待ち(NO WAIT)をリストから発見\n");
        DOWNLOADMN_StartNext_NoWait();
    }
    // Removes a finished or failed fetch; the next one starts on a later tick.
    if (DOWNLOADMN_IsFinishedTop_NoWait()) DOWNLOADMN_RemoveListTop_NoWait();
    return 1;
}
