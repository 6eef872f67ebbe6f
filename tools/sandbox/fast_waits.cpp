// SPDX-License-Identifier: Apache-2.0
// Preloaded by tools/device-sandbox into boot_setup and the tools it
// starts: every relative sleep lasts 1/N of what it asks, N being
// DEVICE_SANDBOX_SPEED (1 when unset). The shipped binary stays as built;
// only its waits get shorter. Clocks are left alone, so the DHCP client and
// server keep their own real timing.
//
// glibc's sleep() does not go through the interposable nanosleep(), so
// sleep() and usleep() are covered on their own.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

std::int64_t speed()
{
    const char* text = std::getenv("DEVICE_SANDBOX_SPEED");
    const long value = text ? std::strtol(text, nullptr, 10) : 1;
    return value > 0 ? value : 1;
}

std::int64_t to_nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * nanoseconds_per_second + time.tv_nsec;
}

timespec from_nanoseconds(std::int64_t nanoseconds)
{
    timespec time{};
    time.tv_sec = static_cast<time_t>(nanoseconds / nanoseconds_per_second);
    time.tv_nsec = static_cast<long>(nanoseconds % nanoseconds_per_second);
    return time;
}

using ClockNanosleep = int (*)(clockid_t, int, const timespec*, timespec*);

ClockNanosleep real_clock_nanosleep()
{
    return reinterpret_cast<ClockNanosleep>(dlsym(RTLD_NEXT, "clock_nanosleep"));
}

} // namespace

extern "C" {

int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remain)
{
    const ClockNanosleep real = real_clock_nanosleep();
    if (!real)
        return ENOSYS;
    if ((flags & TIMER_ABSTIME) != 0 || !request)
        return real(clock, flags, request, remain);
    const std::int64_t factor = speed();
    const timespec shorter = from_nanoseconds(to_nanoseconds(*request) / factor);
    timespec left{};
    const int result = real(clock, flags, &shorter, &left);
    if (result == EINTR && remain)
        *remain = from_nanoseconds(to_nanoseconds(left) * factor);
    return result;
}

int nanosleep(const timespec* request, timespec* remain)
{
    const int result = clock_nanosleep(CLOCK_REALTIME, 0, request, remain);
    if (result == 0)
        return 0;
    errno = result;
    return -1;
}

unsigned int sleep(unsigned int seconds)
{
    const timespec request{static_cast<time_t>(seconds), 0};
    timespec left{};
    if (nanosleep(&request, &left) == 0)
        return 0;
    return static_cast<unsigned int>(left.tv_sec) + (left.tv_nsec > 0 ? 1u : 0u);
}

int usleep(useconds_t microseconds)
{
    const timespec request = from_nanoseconds(static_cast<std::int64_t>(microseconds) * 1000);
    return nanosleep(&request, nullptr);
}

} // extern "C"
