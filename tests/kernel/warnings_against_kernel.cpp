// SPDX-License-Identifier: Apache-2.0
// The network warnings against this machine's kernel. For each static
// configuration of a generated set, the commands the player runs (its
// `ifconfig` and `route` steps, taken from the dry run of a start on a
// record holding the configuration) run with busybox's applets in a network
// namespace of the test's own; the kernel then says whether the address was
// set as written and whether the default route reaches something, and that
// must agree with whether check warns of [IPAddress], [Mask] or [Gateway]:
// a warning where the network works is a false alarm, none where it does
// not is a miss. Prints a table by class and exits 1 on any miss or false
// alarm, 77 (skipped) where it cannot make namespaces.
//
//   kernel_warnings_test [--seed N] [--count N] [--show N] [--list]
// or KERNEL_WARNINGS_SEED and KERNEL_WARNINGS_COUNT in the environment.
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_network.h"
#include "settings_core/dry_run.h"
#include "settings_core/network_warnings.h"
#include "settings_fixtures.h"
#include "static_configurations.h"

namespace {

// Filled by read_options, from the environment first and then from the command line over it.
// `count` is for the whole set, shared out among the classes.
struct Options {
    std::uint64_t seed = 0;
    std::size_t count = 2000;
    std::size_t show = 5; // mismatches printed in full, of each kind
    bool list = false;    // a line for every configuration
};

// The whole text must be a number; an unset environment variable arrives as null and is refused.
// `number` is changed even when trailing text makes the result false ("12x" leaves 12), so use it
// after a true result alone.
bool read_number(const char* text, std::uint64_t& number)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    number = std::strtoull(text, &end, 10);
    return *end == '\0';
}

bool read_options(int argc, char** argv, Options& options)
{
    std::uint64_t number = 0;
    options.seed = read_number(std::getenv("KERNEL_WARNINGS_SEED"), number) ? number : std::random_device{}();
    if (read_number(std::getenv("KERNEL_WARNINGS_COUNT"), number))
        options.count = number;
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--list") {
            options.list = true;
            // --list takes no value, so this undoes half of the loop's step of two.
            --i;
            continue;
        }
        if (i + 1 == argc || !read_number(argv[i + 1], number))
            return false;
        if (name == "--seed")
            options.seed = number;
        else if (name == "--count")
            options.count = number;
        else if (name == "--show")
            options.show = number;
        else
            return false;
    }
    return true;
}

// The three values go in as written, leading zeros and numbers above 255 included. Apart from them
// just the choice of interface varies, so that a difference between two results comes from the
// configuration.
PlayerSettings record_of(const StaticConfiguration& configuration)
{
    return make_record({{Field::RJ45Enable, configuration.wired ? 170 : 171},
                        {Field::DHCP, 165},
                        {Field::Encryption_Mode, 817}},
                       {{Field::IPAddress, configuration.address},
                        {Field::Mask, configuration.mask},
                        {Field::Gateway, configuration.gateway},
                        {Field::DNS, "198.51.100.53"},
                        {Field::WiFi_SSID, "PlayerNet"},
                        {Field::WiFi_Encryption, "wifi-secret-1"}});
}

bool is_address_tool(std::string_view tool)
{
    return tool == "ifconfig" || tool == "route";
}

// The player's ifconfig and route commands, in order. The shell line that
// writes the wired interface's report (`ifconfig eth0 >/tmp/eth0.txt`)
// only reads the interface and is left out.
std::vector<std::vector<std::string>> address_commands(const StartSteps& steps)
{
    std::vector<std::vector<std::string>> commands;
    for (std::size_t i = 0; i < steps.count; ++i) {
        const StartStep& step = steps.steps[i];
        std::vector<std::string> words;
        // A shell step is one line, split here at its spaces with no regard for quotes; a program
        // step has its arguments apart. Steps of other kinds leave `words` empty and are dropped
        // below.
        if (step.kind == StepKind::shell) {
            const std::string line(step_text(steps, step));
            if (line.find('>') != std::string::npos)
                continue;
            for (std::size_t start = 0; start < line.size();) {
                const std::size_t end = std::min(line.find(' ', start), line.size());
                words.emplace_back(line.substr(start, end - start));
                start = end + 1;
            }
        } else if (step.kind == StepKind::program) {
            words.emplace_back(step_text(steps, step));
            for_each_argument(steps, step, [&](std::string_view argument) { words.emplace_back(argument); });
        }
        if (!words.empty() && is_address_tool(words[0]))
            commands.push_back(words);
    }
    return commands;
}

// A number has meaning when its flag is set. A mask with a hole leaves its number in `mask` with
// the flag false.
struct Written {
    bool address_readable = false;
    bool mask_readable = false; // and contiguous
    bool gateway_readable = false;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
};

Written read_written(const StaticConfiguration& configuration)
{
    Written written;
    written.address_readable = read_written_quad(configuration.address, written.address);
    written.mask_readable = read_written_quad(configuration.mask, written.mask) && is_contiguous_mask(written.mask);
    written.gateway_readable = read_written_quad(configuration.gateway, written.gateway);
    return written;
}

// What the kernel made of the commands.
struct KernelOutcome {
    bool address_set = false; // as written, with the mask as written
    bool route_added = false; // the default route, through the gateway as written
    bool reaches = false;     // and it reaches something (see below)
    std::string report;       // what was asked and answered
};

// An answer of another type is no neighbour: the player's own address, for one, is answered as
// RTN_LOCAL.
bool is_on_link(const RouteAnswer& answer, int interface)
{
    return answer.error == 0 && answer.type == RTN_UNICAST && !answer.has_gateway && answer.interface == interface;
}

// An address beyond the subnet, to look up the way out: none when the
// subnet holds every address.
bool outside_address(const Written& written, std::uint32_t& outside)
{
    for (const std::uint32_t candidate : {0xC0000201u /* 192.0.2.1 */, 0x40000201u /* 64.0.2.1 */})
        if ((candidate & written.mask) != (written.address & written.mask)) {
            outside = candidate;
            return true;
        }
    return false;
}

// The default route reaches something when the kernel sends an address
// beyond the subnet through the gateway, finds the gateway itself on the
// link as a unicast neighbour, takes what the gateway sends to the
// player's address as its own, and a host holding the gateway's address
// with the same mask (the router's namespace) finds the player on its link
// as a unicast neighbour.
bool route_reaches(const KernelNetwork& network, const Written& written, int side, int interface, std::string& report)
{
    // To be called once the address and route are set as written, so that `written` holds readable
    // numbers and a contiguous mask. The gateway and reply lookups are made even when the first
    // one has failed, so that the report shows them.
    const int player_netlink = network.player_netlink;
    std::uint32_t outside = 0;
    bool reaches = outside_address(written, outside);
    if (reaches) {
        const RouteAnswer beyond = route_get(player_netlink, outside);
        report += "  route get " + dotted(outside) + ": " + describe(beyond) + "\n";
        // A route in the table is not yet one the kernel uses, so the answer must name the same
        // gateway and interface.
        reaches = beyond.error == 0 && beyond.type == RTN_UNICAST && beyond.has_gateway &&
                  beyond.gateway == written.gateway && beyond.interface == interface;
    } else {
        report += "  no address lies beyond the subnet\n";
    }
    const RouteAnswer gateway = route_get(player_netlink, written.gateway);
    report += "  route get " + dotted(written.gateway) + ": " + describe(gateway) + "\n";
    // An input lookup, as if the gateway's packet had just arrived on the interface. The kernel
    // weighs the source as well, and answers with an error for one that cannot be a sender, such
    // as a multicast address.
    const RouteAnswer reply = route_get(player_netlink, written.address, written.gateway, interface);
    report += "  route get " + dotted(written.address) + " from " + dotted(written.gateway) + " iif " +
              std::to_string(interface) + ": " + describe(reply) + "\n";
    reaches = reaches && is_on_link(gateway, interface) && reply.error == 0 && reply.type == RTN_LOCAL;
    if (!reaches)
        return false;
    const int prefix = __builtin_popcount(written.mask);
    std::string problem;
    // A refusal counts as a gateway that cannot be reached, not as a failure of the test, and its
    // reason goes into the report.
    if (!set_router_address(network, side, written.gateway, prefix, problem)) {
        report += "  " + problem + "\n";
        return false;
    }
    const RouteAnswer player = route_get(network.router_netlink, written.address);
    // Taken away before the answer is judged, so that the address is not left behind for the next
    // configuration's lookup.
    clear_router_address(network, side, written.gateway, prefix);
    report += "  the router at " + dotted(written.gateway) + "/" + std::to_string(prefix) + ": route get " +
              dotted(written.address) + ": " + describe(player) + "\n";
    return is_on_link(player, network.router_interfaces[static_cast<std::size_t>(side)]);
}

KernelOutcome read_outcome(const KernelNetwork& network, const StaticConfiguration& configuration)
{
    KernelOutcome outcome;
    const Written written = read_written(configuration);
    const char* interface_name = configuration.wired ? "eth0" : "rausb0";
    const int interface = static_cast<int>(if_nametoindex(interface_name));
    const InterfaceAddress address = read_interface_address(interface_name);
    const DefaultRoute route = read_default_route();
    outcome.report += std::string("  ") + interface_name + " (" + std::to_string(interface) + "): " +
                      (address.present ? dotted(address.address) + " mask " + dotted(address.mask) : "no address") +
                      "; default route: " +
                      (route.present ? "via " + dotted(route.gateway) + " dev " + route.interface : "none") + "\n";
    // `count` must be 1, so that a second address beside the wanted one does not pass. When the
    // mask has a hole or a text is no quad, the flag is false whatever the kernel stored, and
    // silence from check is then a miss.
    outcome.address_set = written.address_readable && written.mask_readable && address.count == 1 &&
                          address.address == written.address && address.mask == written.mask;
    outcome.route_added = written.gateway_readable && route.present && route.gateway == written.gateway &&
                          route.interface == interface_name;
    // The && keeps route_reaches from running on unreadable numbers, and from changing the
    // router's namespace for nothing.
    outcome.reaches = outcome.address_set && outcome.route_added &&
                      route_reaches(network, written, configuration.wired ? 0 : 1, interface, outcome.report);
    return outcome;
}

struct Check {
    KernelOutcome kernel;
    bool warned = false;
    std::string warnings;
    std::string commands;
};

// False means that the test itself could not go on, with the reason in `problem`. What the kernel
// and check make of the configuration goes into `check` with a true result, whether they agree or
// not.
bool run_configuration(const KernelNetwork& network, const StaticConfiguration& configuration, Check& check,
                       std::string& problem)
{
    const auto start = std::make_unique<NextStart>();
    NextStartInput input;
    input.record = record_of(configuration);
    // One dry run feeds both sides: its steps give the commands and its settings the warnings, so
    // the kernel and check judge the same record.
    if (!dry_run_next_start(input, *start)) {
        problem = "the dry run failed";
        return false;
    }
    const std::vector<std::vector<std::string>> commands = address_commands(start->steps);
    // Without this, a start that sets no static address would leave the interface bare and could
    // be counted as a miss. The size is tested first, since back() needs a command to look at.
    if (commands.size() < 3 || commands.back()[0] != "route") {
        problem = "the dry run holds no static address setup";
        return false;
    }
    // An address or route left by the configuration before would otherwise count for this one.
    if (!reset_player_network(network, problem))
        return false;
    // A command that fails does not stop the ones after it, nor the test: its status is noted, and
    // the state the kernel ends up in decides.
    for (const std::vector<std::string>& command : commands) {
        check.commands += "  $";
        for (const std::string& word : command)
            check.commands += " '" + word + "'";
        check.commands += "\n";
        std::string output;
        const int status = run_busybox(network, command, output);
        for (std::size_t start_of_line = 0; start_of_line < output.size();) {
            const std::size_t end = std::min(output.find('\n', start_of_line), output.size());
            check.commands += "    " + output.substr(start_of_line, end - start_of_line) + "\n";
            start_of_line = end + 1;
        }
        if (status != 0)
            check.commands += "    (exit status " + std::to_string(status) + ")\n";
    }
    check.kernel = read_outcome(network, configuration);

    const NetworkWarnings found = find_network_warnings(start->settings, all_fields_known());
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    for (std::size_t i = 0; i < found.count; ++i) {
        const NetworkWarning& warning = found.items[i];
        // The kernel lookups say nothing about other fields, such as the name server, so a warning
        // there can be neither right nor a false alarm here.
        const bool on_addresses =
            warning.field == Field::IPAddress || warning.field == Field::Mask || warning.field == Field::Gateway;
        if (!on_addresses)
            continue;
        // A note is printed but does not count as a warning, so a miss may still show text from
        // check.
        check.warned |= !is_note(warning.finding);
        std::fputs("  ", out);
        print_labelled_network_warning(out, start->settings, warning, ValueSource::taken);
        std::fputc('\n', out);
    }
    // open_memstream brings `text` and `size` up to date when the stream is flushed or closed, so
    // the close comes before the copy; the buffer is then the caller's to free. With nothing
    // printed it is an empty string.
    std::fclose(out);
    check.warnings = text;
    std::free(text);
    return true;
}

struct Tally {
    std::size_t configurations = 0;
    std::size_t address_set = 0;
    std::size_t route_added = 0;
    std::size_t reaches = 0;
    std::size_t warned = 0;
    std::size_t misses = 0;
    std::size_t false_alarms = 0;
};

void count(Tally& tally, const Check& check)
{
    ++tally.configurations;
    tally.address_set += check.kernel.address_set;
    tally.route_added += check.kernel.route_added;
    tally.reaches += check.kernel.reaches;
    tally.warned += check.warned;
    // Both sides false is a miss, both true a false alarm; main finds the same cases by testing
    // that the two are equal.
    tally.misses += !check.kernel.reaches && !check.warned;
    tally.false_alarms += check.kernel.reaches && check.warned;
}

void print_row(const char* name, const Tally& tally)
{
    // The widths repeat those of the two heading lines in print_table and must change with them.
    std::printf("%-30s %7zu %8zu %8zu %8zu %7zu %7zu %7zu\n", name, tally.configurations, tally.address_set,
                tally.route_added, tally.reaches, tally.warned, tally.misses, tally.false_alarms);
}

void print_table(const std::vector<Tally>& tallies)
{
    std::printf("\n%-30s %7s %8s %8s %8s %7s %7s %7s\n", "class", "configs", "address", "route", "reaches", "warned",
                "misses", "false");
    std::printf("%-30s %7s %8s %8s %8s %7s %7s %7s\n", "", "", "set", "added", "", "", "", "alarms");
    Tally total;
    // The tallies are in the order of the classes, so one index serves for the name and the
    // numbers. A field added to Tally needs a line here to appear in the total.
    for (std::size_t kind = 0; kind < tallies.size(); ++kind) {
        print_row(configuration_classes()[kind].name, tallies[kind]);
        total.configurations += tallies[kind].configurations;
        total.address_set += tallies[kind].address_set;
        total.route_added += tallies[kind].route_added;
        total.reaches += tallies[kind].reaches;
        total.warned += tallies[kind].warned;
        total.misses += tallies[kind].misses;
        total.false_alarms += tallies[kind].false_alarms;
    }
    print_row("all", total);
}

// To be called for a mismatch alone: the label looks at `warned` and not at `reaches`.
void print_mismatch(const StaticConfiguration& configuration, const Check& check)
{
    std::printf("\n%s (%s, %s): IPAddress \"%s\" Mask \"%s\" Gateway \"%s\"\n",
                check.warned ? "FALSE ALARM" : "MISS", configuration_classes()[configuration.kind].name,
                configuration.wired ? "wired" : "wireless", configuration.address.c_str(), configuration.mask.c_str(),
                configuration.gateway.c_str());
    std::printf("the player's commands:\n%sthe kernel: address set as written: %s, default route added: %s, "
                "reaches: %s\n%scheck:\n%s",
                check.commands.c_str(), check.kernel.address_set ? "yes" : "no",
                check.kernel.route_added ? "yes" : "no", check.kernel.reaches ? "yes" : "no",
                check.kernel.report.c_str(), check.warnings.empty() ? "  no warning\n" : check.warnings.c_str());
}

} // namespace

// Returns 2 for wrong options, which are read before any namespace is made.
int main(int argc, char** argv)
{
    Options options;
    if (!read_options(argc, argv, options)) {
        std::fprintf(stderr, "usage: kernel_warnings_test [--seed N] [--count N] [--show N] [--list]\n");
        return 2;
    }
    KernelNetwork network;
    const NamespaceSetup setup = make_namespaces(network);
    if (!setup.cannot_run.empty()) {
        std::printf("kernel_warnings_test: cannot run here: %s\n", setup.cannot_run.c_str());
        return 77;
    }
    if (!setup.failed.empty()) {
        std::printf("kernel_warnings_test: %s\n", setup.failed.c_str());
        return 1;
    }
    // Printed before the first configuration, so that the seed is known even when the run stops
    // early.
    std::printf("%zu static configurations from seed %llu (repeat with KERNEL_WARNINGS_SEED=%llu "
                "KERNEL_WARNINGS_COUNT=%zu)\n",
                options.count, static_cast<unsigned long long>(options.seed),
                static_cast<unsigned long long>(options.seed), options.count);
    const auto started = std::chrono::steady_clock::now();
    // One generator serves the whole set, so a configuration depends on all those drawn before it.
    // To see number 7 again takes the same seed and a count of at least 8; --show and --list draw
    // nothing and do not change the set.
    Random random(options.seed);
    std::vector<Tally> tallies(configuration_classes().size());
    std::size_t misses = 0;
    std::size_t false_alarms = 0;
    for (std::size_t index = 0; index < options.count; ++index) {
        const StaticConfiguration configuration = make_configuration(index, random);
        Check check;
        std::string problem;
        if (!run_configuration(network, configuration, check, problem)) {
            std::printf("kernel_warnings_test: configuration %zu: %s\n", index, problem.c_str());
            return 1;
        }
        count(tallies[configuration.kind], check);
        if (options.list)
            std::printf("%-30s %-8s %-18s %-18s %-18s address %-3s route %-3s reaches %-3s warned %s\n",
                        configuration_classes()[configuration.kind].name, configuration.wired ? "eth0" : "rausb0",
                        configuration.address.c_str(), configuration.mask.c_str(), configuration.gateway.c_str(),
                        check.kernel.address_set ? "yes" : "no", check.kernel.route_added ? "yes" : "no",
                        check.kernel.reaches ? "yes" : "no", check.warned ? "yes" : "no");
        // The reference is used for a mismatch alone, and there `warned` tells which total it
        // belongs to. The ++ runs for each mismatch, also past the limit: with `show` at 5 the
        // sixth is counted but not printed.
        std::size_t& found = check.warned ? false_alarms : misses;
        if (check.kernel.reaches == check.warned && found++ < options.show)
            print_mismatch(configuration, check);
    }
    print_table(tallies);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage own{};
    rusage children{};
    getrusage(RUSAGE_SELF, &own);
    // This covers child processes that have ended and been waited for.
    getrusage(RUSAGE_CHILDREN, &children);
    const auto cpu = [](const rusage& usage) {
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    std::printf("%zu configurations in %.1f s (CPU: %.1f s in the test, %.1f s in the commands); a miss: the network "
                "does not work and check is silent; a false alarm: check warns and it works\n",
                options.count, seconds, cpu(own), cpu(children));
    // The full totals decide, not the number of mismatches printed. With a count of 0 nothing
    // disagrees and the result is 0.
    const bool agreed = misses == 0 && false_alarms == 0;
    std::printf("%s\n", agreed ? "the warnings agree with the kernel" : "the warnings disagree with the kernel");
    return agreed ? 0 : 1;
}
