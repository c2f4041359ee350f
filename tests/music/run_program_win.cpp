/*
 * Runs a program with its arguments joined into one command line, its standard output and error
 * sent to files fresh for each run, waits up to a minute for it and returns its exit code with
 * both captured texts. Quote prepares each argument, OpenOutput opens the inheritable files the
 * child writes to, and RunProgram joins them; HostPath only forwards to Probe_HostPath.
 */
#include "run_program.h"

#include "testdir.h"
#include "winprobe.h"

#include <windows.h>

namespace {

// One argument quoted for the C runtime's command-line parser.
std::string Quote(const std::string& a)
{
    // An argument without blanks or quotes passes as it is; an empty one becomes "" so the child
    // still sees it.
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string q = "\"";
    size_t slashes = 0;
    for (char c : a) {
        if (c == '\\') {
            slashes++;
            continue;
        }
        // Backslashes count as literal unless a quote follows, so before a quote they are doubled
        // plus one: a\"b becomes "a\\\"b".
        if (c == '"') q.append(slashes * 2 + 1, '\\');
        else q.append(slashes, '\\');
        slashes = 0;
        q += c;
    }
    q.append(slashes * 2, '\\');
    return q + "\"";
}

HANDLE OpenOutput(const char* name)
{
    // The handle is made inheritable so the child can receive it through STARTF_USESTDHANDLES.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramResult RunProgram(const std::string& exe, const std::vector<std::string>& args)
{
    ProgramResult r;
    std::string line = Quote(exe);
    for (const std::string& a : args) line += " " + Quote(a);
    // Fresh names each run: Wine may close a finished child's handles a
    // moment after the wait returns, and the next run must not find the
    // old file still held.
    static int runs = 0;
    runs++;
    const std::string outPath = "program-" + std::to_string(runs) + "-stdout.txt";
    const std::string errPath = "program-" + std::to_string(runs) + "-stderr.txt";
    HANDLE out = OpenOutput(outPath.c_str());
    HANDLE err = OpenOutput(errPath.c_str());
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
        return r;
    }
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back(0);
    BOOL ok = Probe_CreateProcess(exe.c_str(), cmd.data(), TRUE, CREATE_NO_WINDOW, nullptr, &si, &pi);
    // The error is taken before CloseHandle can overwrite it.
    const DWORD startError = ok ? 0 : GetLastError();
    CloseHandle(out);
    CloseHandle(err);
    bool ended = false;
    if (ok) {
        DWORD code = static_cast<DWORD>(-1);
        if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(pi.hProcess, &code);
            r.exitCode = static_cast<int>(code);
            ended = true;
        } else {
            // On timeout the exit code is left as ProgramResult's own.
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, 5000);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // Output is read whether or not the program ran, so partial output reaches the message.
    r.out = ReadAll(outPath);
    r.err = ReadAll(errPath);
    // Why there is no exit code, for the failure's message.
    if (!ok) r.err += "(the program did not start: error " + std::to_string(startError) + ")";
    else if (!ended) r.err += "(the program did not end within a minute)";
    return r;
}

std::string HostPath(const std::string& unixPath)
{
    return Probe_HostPath(unixPath);
}
