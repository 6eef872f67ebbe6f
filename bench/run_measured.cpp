// SPDX-License-Identifier: Apache-2.0
// run_measured [--report FILE] PROGRAM [ARGS...]: starts PROGRAM in this
// folder with this environment (tools/device-sandbox --wrap gives it the
// device's) and waits for it; its exit status is PROGRAM's. Its console is
// this one's. With --report, FILE then gets
//   peak_kib=N cpu_ns=N
// the program's own peak resident memory and CPU time, read when it exits
// (a ptrace exit stop, before its memory is released), so nothing of its
// children or of this launcher is counted.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long read_peak_kib(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    std::FILE* file = std::fopen(path, "r");
    long peak = -1;
    char line[256];
    while (file && std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
            break;
    if (file)
        std::fclose(file);
    return peak;
}

long long read_cpu_ns(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", pid);
    std::FILE* file = std::fopen(path, "r");
    long long ns = -1;
    if (file && std::fscanf(file, "%lld", &ns) != 1)
        ns = -1;
    if (file)
        std::fclose(file);
    return ns;
}

} // namespace

int main(int argc, char** argv)
{
    const char* report = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--report") == 0) {
        report = argv[2];
        argv += 2;
        argc -= 2;
    }
    const bool measure = report != nullptr;
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_measured [--report FILE] PROGRAM [ARGS...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        if (measure && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(127);
        execv(argv[1], argv + 1);
        std::perror("run_measured: exec");
        _exit(127);
    }
    int status;
    if (!measure) {
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The first stop follows the exec: what ran before it was the launcher's.
    waitpid(pid, &status, 0);
    const long long cpu_at_exec = read_cpu_ns(pid);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long peak_kib = -1;
    long long cpu_ns = -1;
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        int pass_signal = WSTOPSIG(status);
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peak_kib = read_peak_kib(pid);
            cpu_ns = read_cpu_ns(pid) - cpu_at_exec;
            pass_signal = 0;
        }
        ptrace(PTRACE_CONT, pid, nullptr, pass_signal);
    }
    std::FILE* out = std::fopen(report, "w");
    if (!out)
        return 1;
    std::fprintf(out, "peak_kib=%ld cpu_ns=%lld\n", peak_kib, cpu_ns);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
