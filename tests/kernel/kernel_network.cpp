// SPDX-License-Identifier: Apache-2.0
#include "kernel_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Builds two network namespaces joined by veth pairs, the player's and the router's, and lets a
// test change, clear and question them through rtnetlink. make_namespaces comes first: it fills
// the KernelNetwork and leaves the caller inside the player's namespace, where busybox runs and
// addresses and routes are read. The router's side is reached through its own netlink socket,
// which stays tied to the namespace it was opened in. Addresses passed between functions are in
// host byte order. The two arrays pair up by index.
constexpr std::array player_interfaces = {"eth0", "rausb0"};
// The router's end of each of the player's interfaces, in the same order.
constexpr std::array router_interfaces = {"lan0", "wlan0"};

// One rtnetlink request, its attributes appended (nested ones too).
class Request {
public:
    Request(unsigned short type, unsigned short flags)
    {
        header()->nlmsg_type = type;
        header()->nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | flags);
        header()->nlmsg_len = NLMSG_LENGTH(0);
    }

    nlmsghdr* header() { return reinterpret_cast<nlmsghdr*>(bytes_.data()); }

    // Has to come before any attribute: it sets the length back to header plus Body, so a later
    // call would make the next add write over what is there.
    template <typename Body>
    Body* body()
    {
        header()->nlmsg_len = NLMSG_LENGTH(sizeof(Body));
        return reinterpret_cast<Body*>(NLMSG_DATA(header()));
    }

    // Returns the attribute's offset, for closing a nested one.
    std::size_t add(unsigned short type, const void* data, std::size_t size)
    {
        // Attributes start on 4-byte boundaries, but rta_len leaves out the padding. The text veth
        // with its ending zero is 5 bytes, so rta_len is 9 and the message grows by 12.
        const std::size_t offset = NLMSG_ALIGN(header()->nlmsg_len);
        auto* attribute = reinterpret_cast<rtattr*>(bytes_.data() + offset);
        attribute->rta_type = type;
        attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
        if (size > 0)
            std::memcpy(RTA_DATA(attribute), data, size);
        header()->nlmsg_len = static_cast<unsigned>(offset + RTA_ALIGN(attribute->rta_len));
        return offset;
    }

    void add_u32(unsigned short type, std::uint32_t value) { add(type, &value, sizeof value); }
    void add_text(unsigned short type, const char* text) { add(type, text, std::strlen(text) + 1); }

    std::size_t open_nest(unsigned short type) { return add(type, nullptr, 0); }
    // Call it after the last child and before any sibling: the nest takes in everything from its
    // offset to the present end. Unclosed, it would keep open_nest's 4-byte length and its
    // children would count as siblings.
    void close_nest(std::size_t offset)
    {
        auto* attribute = reinterpret_cast<rtattr*>(bytes_.data() + offset);
        attribute->rta_len = static_cast<unsigned short>(header()->nlmsg_len - offset);
    }

    // Room for a struct inside a nested attribute (veth's peer).
    template <typename Body>
    Body* append()
    {
        const std::size_t offset = NLMSG_ALIGN(header()->nlmsg_len);
        header()->nlmsg_len = static_cast<unsigned>(offset + NLMSG_ALIGN(sizeof(Body)));
        return reinterpret_cast<Body*>(bytes_.data() + offset);
    }

private:
    // Zeroed, so padding and unset fields go out as zero. A whole request has to fit in here.
    alignas(nlmsghdr) std::array<char, 512> bytes_{};
};

bool send_request(int netlink, Request& request)
{
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return sendto(netlink, request.header(), request.header()->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                  sizeof kernel) == static_cast<ssize_t>(request.header()->nlmsg_len);
}

// The kernel's acknowledgement: 0 or an errno.
int acknowledged(int netlink, Request& request)
{
    // The request must carry NLM_F_ACK; without it a successful change sends no reply and recv
    // would block.
    if (!send_request(netlink, request))
        return errno;
    alignas(nlmsghdr) std::array<char, 4096> reply{};
    const ssize_t size = recv(netlink, reply.data(), reply.size(), 0);
    if (size < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))))
        return EIO;
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply.data());
    if (header->nlmsg_type != NLMSG_ERROR)
        return EIO;
    // Success also arrives as NLMSG_ERROR, with error 0. A refusal holds a negative errno: -17
    // becomes 17, EEXIST.
    return -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
}

int open_netlink()
{
    const int netlink = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (netlink < 0)
        return -1;
    // Errors come back with the request alone, not a copy of it.
    const int on = 1;
    setsockopt(netlink, SOL_NETLINK, NETLINK_CAP_ACK, &on, sizeof on);
    return netlink;
}

int set_link_up(int netlink, int index, bool up)
{
    Request request(RTM_NEWLINK, NLM_F_ACK);
    auto* link = request.body<ifinfomsg>();
    link->ifi_family = AF_UNSPEC;
    link->ifi_index = index;
    link->ifi_flags = up ? IFF_UP : 0;
    // This masks the flags to touch, so the link's other flags keep their values.
    link->ifi_change = IFF_UP;
    return acknowledged(netlink, request);
}

// A veth pair: `name` here, `peer` in the namespace of `peer_namespace`.
int add_veth(int netlink, const char* name, const char* peer, int peer_namespace)
{
    Request request(RTM_NEWLINK, NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL);
    request.body<ifinfomsg>()->ifi_family = AF_UNSPEC;
    request.add_text(IFLA_IFNAME, name);
    const std::size_t link_info = request.open_nest(IFLA_LINKINFO);
    request.add_text(IFLA_INFO_KIND, "veth");
    const std::size_t info_data = request.open_nest(IFLA_INFO_DATA);
    // The peer's part is built like a link request of its own: an ifinfomsg first, then
    // attributes. All three nests end at the same byte, so they are closed together after the last
    // attribute.
    const std::size_t peer_info = request.open_nest(VETH_INFO_PEER);
    request.append<ifinfomsg>()->ifi_family = AF_UNSPEC;
    request.add_text(IFLA_IFNAME, peer);
    request.add_u32(IFLA_NET_NS_FD, static_cast<std::uint32_t>(peer_namespace));
    request.close_nest(peer_info);
    request.close_nest(info_data);
    request.close_nest(link_info);
    return acknowledged(netlink, request);
}

int change_address(int netlink, unsigned short type, int index, std::uint32_t address, int prefix)
{
    // With create and replace, setting an address that is there already succeeds instead of giving
    // EEXIST.
    Request request(type, NLM_F_ACK | (type == RTM_NEWADDR ? NLM_F_CREATE | NLM_F_REPLACE : 0));
    auto* body = request.body<ifaddrmsg>();
    body->ifa_family = AF_INET;
    body->ifa_prefixlen = static_cast<unsigned char>(prefix);
    body->ifa_index = static_cast<unsigned>(index);
    const std::uint32_t network_order = htonl(address);
    // On an ordinary broadcast link both attributes hold the interface's own address. A deletion
    // matches address and prefix together, so the prefix must be the one it was set with.
    request.add(IFA_LOCAL, &network_order, sizeof network_order);
    request.add(IFA_ADDRESS, &network_order, sizeof network_order);
    return acknowledged(netlink, request);
}

bool write_file(const char* path, std::string_view text)
{
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file.flush());
}

// IPv6 would give each interface a link-local address and send router
// solicitations over the links: nothing this test looks at.
void disable_ipv6()
{
    // all covers the interfaces that exist, default those made later. These files belong to the
    // caller's network namespace, so each new namespace needs its own call.
    write_file("/proc/sys/net/ipv6/conf/all/disable_ipv6", "1\n");
    write_file("/proc/sys/net/ipv6/conf/default/disable_ipv6", "1\n");
}

// Outside the test's own namespaces nothing changes: the files are bound
// over /etc in the private mount namespace, then their folder removed.
bool look_up_names_in_hosts_alone(std::string& problem)
{
    // A new mount namespace can still pass mount events to the old one, so without this step the
    // binds below could show up outside.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        problem = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return false;
    }
    char folder[] = "/tmp/kernel-warnings.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        problem = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
    const std::string switch_file = std::string(folder) + "/nsswitch.conf";
    const std::string hosts_file = std::string(folder) + "/hosts";
    // With files as the one source and an empty hosts file, a name lookup through the C library
    // sends no DNS query.
    bool bound = write_file(switch_file.c_str(), "hosts: files\n") && write_file(hosts_file.c_str(), "") &&
                 mount(switch_file.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) == 0 &&
                 mount(hosts_file.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    if (!bound)
        problem = std::string("cannot bind the name lookup files: ") + std::strerror(errno);
    // A bind mount holds the file itself, not its path, so both stay readable under /etc. The
    // message is built first because these calls may change errno.
    unlink(switch_file.c_str());
    unlink(hosts_file.c_str());
    rmdir(folder);
    return bound;
}

std::string find_busybox()
{
    for (const char* path : {"/usr/bin/busybox", "/bin/busybox"})
        if (access(path, X_OK) == 0)
            return path;
    return "";
}

bool make_links(KernelNetwork& network, int router_namespace, int player_namespace, std::string& problem)
{
    for (std::size_t i = 0; i < player_interfaces.size(); ++i) {
        const int error = add_veth(network.player_netlink, player_interfaces[i], router_interfaces[i], router_namespace);
        if (error != 0) {
            problem = std::string("cannot add the veth pair ") + player_interfaces[i] + ": " + std::strerror(error);
            return false;
        }
    }
    // Each side's interfaces are brought up from inside its namespace.
    if (setns(router_namespace, CLONE_NEWNET) != 0) {
        problem = std::string("cannot enter the router's namespace: ") + std::strerror(errno);
        return false;
    }
    // if_nametoindex looks in the thread's current namespace while the socket acts in its own; the
    // two have to agree, or the index would mean another link. lo starts down in a new namespace
    // too.
    for (const char* name : {"lo", router_interfaces[0], router_interfaces[1]})
        set_link_up(network.router_netlink, static_cast<int>(if_nametoindex(name)), true);
    if (setns(player_namespace, CLONE_NEWNET) != 0) {
        problem = std::string("cannot go back to the player's namespace: ") + std::strerror(errno);
        return false;
    }
    for (const char* name : {"lo", player_interfaces[0], player_interfaces[1]})
        set_link_up(network.player_netlink, static_cast<int>(if_nametoindex(name)), true);
    return true;
}

// Steps into the router's namespace for the lookup and back again. 0 stands for failure, as it
// does in if_nametoindex, since real indexes start at 1.
int router_interface_index(int router_namespace, int player_namespace, const char* name)
{
    if (setns(router_namespace, CLONE_NEWNET) != 0)
        return 0;
    const int index = static_cast<int>(if_nametoindex(name));
    return setns(player_namespace, CLONE_NEWNET) == 0 ? index : 0;
}

// Gives IPv4 addresses in the order getifaddrs lists them. A failed query gives an empty list, the
// same as an interface with no address.
std::vector<InterfaceAddress> interface_addresses(std::string_view interface)
{
    std::vector<InterfaceAddress> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* each = list; each != nullptr; each = each->ifa_next) {
        if (each->ifa_addr == nullptr || each->ifa_addr->sa_family != AF_INET || interface != each->ifa_name)
            continue;
        InterfaceAddress address;
        address.present = true;
        address.address = ntohl(reinterpret_cast<const sockaddr_in*>(each->ifa_addr)->sin_addr.s_addr);
        if (each->ifa_netmask != nullptr)
            address.mask = ntohl(reinterpret_cast<const sockaddr_in*>(each->ifa_netmask)->sin_addr.s_addr);
        found.push_back(address);
    }
    freeifaddrs(list);
    return found;
}

int prefix_of(std::uint32_t mask)
{
    return __builtin_popcount(mask);
}

// One row of the main table, in host order; gateway 0 means that the destination is on the link
// itself.
struct MainRoute {
    std::string interface;
    std::uint32_t destination = 0;
    std::uint32_t gateway = 0;
    std::uint32_t mask = 0;
};

std::vector<MainRoute> main_routes()
{
    std::vector<MainRoute> found;
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        MainRoute route;
        unsigned destination = 0, gateway = 0, flags = 0, references = 0, use = 0, metric = 0, mask = 0;
        fields >> route.interface >> std::hex >> destination >> gateway >> flags >> references >> use >> metric >> mask;
        if (!fields)
            continue;
        // The file shows each address's bytes in memory order.
        route.destination = ntohl(destination);
        route.gateway = ntohl(gateway);
        route.mask = ntohl(mask);
        found.push_back(route);
    }
    return found;
}

// A route the player's commands added through any interface, lo included.
void delete_route(int netlink, const MainRoute& route)
{
    Request request(RTM_DELROUTE, NLM_F_ACK);
    auto* body = request.body<rtmsg>();
    body->rtm_family = AF_INET;
    body->rtm_dst_len = static_cast<unsigned char>(prefix_of(route.mask));
    body->rtm_table = RT_TABLE_MAIN;
    // In a deletion this value matches any scope, and the type and protocol left at 0 match any as
    // well.
    body->rtm_scope = RT_SCOPE_NOWHERE;
    const std::uint32_t destination = htonl(route.destination);
    request.add(RTA_DST, &destination, sizeof destination);
    request.add_u32(RTA_OIF, if_nametoindex(route.interface.c_str()));
    if (route.gateway != 0) {
        const std::uint32_t gateway = htonl(route.gateway);
        request.add(RTA_GATEWAY, &gateway, sizeof gateway);
    }
    acknowledged(netlink, request);
}

} // namespace

// Reports in two ways: cannot_run for a missing need such as root or busybox, failed for a setup
// step that went wrong. The calling thread itself is moved: it leaves its old mount and network
// namespaces and ends in the player's.
NamespaceSetup make_namespaces(KernelNetwork& network)
{
    NamespaceSetup setup;
    if (geteuid() != 0) {
        setup.cannot_run = "it needs root, to make network namespaces";
        return setup;
    }
    network.busybox = find_busybox();
    if (network.busybox.empty()) {
        setup.cannot_run = "busybox is missing (Debian package busybox)";
        return setup;
    }
    if (unshare(CLONE_NEWNS) != 0) {
        setup.cannot_run = std::string("no mount namespace: ") + std::strerror(errno);
        return setup;
    }
    // Needs the mount namespace from the step before, or the binds would change the machine's own
    // /etc.
    if (!look_up_names_in_hosts_alone(setup.failed))
        return setup;
    if (unshare(CLONE_NEWNET) != 0) {
        setup.cannot_run = std::string("no network namespace: ") + std::strerror(errno);
        return setup;
    }
    disable_ipv6();
    // The first new network namespace is the router's; its descriptor and socket must be taken
    // before the next unshare moves the thread on.
    const int router_namespace = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    network.router_netlink = open_netlink();
    if (unshare(CLONE_NEWNET) != 0) {
        setup.failed = std::string("cannot make the player's network namespace: ") + std::strerror(errno);
        return setup;
    }
    disable_ipv6();
    const int player_namespace = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    network.player_netlink = open_netlink();
    if (router_namespace < 0 || player_namespace < 0 || network.router_netlink < 0 || network.player_netlink < 0) {
        setup.failed = "cannot open the namespaces' netlink sockets";
        return setup;
    }
    if (!make_links(network, router_namespace, player_namespace, setup.failed))
        return setup;
    network.router_interfaces[0] = router_interface_index(router_namespace, player_namespace, router_interfaces[0]);
    network.router_interfaces[1] = router_interface_index(router_namespace, player_namespace, router_interfaces[1]);
    // The namespaces outlive these descriptors: the open router_netlink holds the router's, and
    // the thread is still in the player's.
    close(router_namespace);
    close(player_namespace);
    if (network.router_interfaces[0] == 0 || network.router_interfaces[1] == 0)
        setup.failed = "the router's interfaces are missing";
    return setup;
}

// Leaves eth0 and rausb0 up without IPv4 addresses and the main route table empty. The player's
// namespace must be the current one; on failure, problem names the first thing that went wrong.
bool reset_player_network(const KernelNetwork& network, std::string& problem)
{
    for (const char* name : player_interfaces) {
        const int index = static_cast<int>(if_nametoindex(name));
        // Single results are not checked: removing a primary address can take its secondaries
        // along, and their own deletions then fail. The second reading below decides.
        for (const InterfaceAddress& address : interface_addresses(name))
            change_address(network.player_netlink, RTM_DELADDR, index, address.address, prefix_of(address.mask));
        // Down drops every route through the interface.
        if (set_link_up(network.player_netlink, index, false) != 0 || set_link_up(network.player_netlink, index, true) != 0) {
            problem = std::string("cannot bring ") + name + " down and up again";
            return false;
        }
        if (!interface_addresses(name).empty()) {
            problem = std::string("an address is left on ") + name;
            return false;
        }
    }
    // Routes through lo survive the loop above, which cycles only eth0 and rausb0.
    for (const MainRoute& route : main_routes())
        delete_route(network.player_netlink, route);
    const std::vector<MainRoute> left = main_routes();
    if (!left.empty()) {
        problem = "a route is left in the main table: " + dotted(left[0].destination) + " via " +
                  dotted(left[0].gateway) + " dev " + left[0].interface;
        return false;
    }
    return true;
}

// arguments[0] becomes argv[0], by which busybox picks its applet. Returns the exit status, 128
// plus the signal number for a killed child (signal 15 gives 143), or -1 if nothing could be
// started. The child's text is appended to output, so earlier text stays.
int run_busybox(const KernelNetwork& network, const std::vector<std::string>& arguments, std::string& output)
{
    // A memory file needs no reader, where a full pipe would block the child while waitpid waits
    // for it.
    const int captured = memfd_create("output", MFD_CLOEXEC);
    if (captured < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 leaves close-on-exec off the copies, so 1 and 2 stay open in the child. They share one
    // file offset, so the two streams follow each other instead of overwriting.
    posix_spawn_file_actions_adddup2(&actions, captured, 1);
    posix_spawn_file_actions_adddup2(&actions, captured, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::array<char*, 3> environment = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                                        const_cast<char*>("LC_ALL=C"), nullptr};
    std::fflush(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, network.busybox.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::array<char, 1024> buffer{};
    // The child's writes moved the shared offset, so reading has to start over from 0.
    lseek(captured, 0, SEEK_SET);
    for (ssize_t size; (size = read(captured, buffer.data(), buffer.size())) > 0;)
        output.append(buffer.data(), static_cast<std::size_t>(size));
    close(captured);
    return status;
}

// Gives the first address listed and the number of all of them, so a caller can tell one from
// several. With none, count is 0.
InterfaceAddress read_interface_address(std::string_view interface)
{
    const std::vector<InterfaceAddress> found = interface_addresses(interface);
    InterfaceAddress first = found.empty() ? InterfaceAddress{} : found.front();
    first.count = static_cast<int>(found.size());
    return first;
}

DefaultRoute read_default_route()
{
    DefaultRoute found;
    for (const MainRoute& route : main_routes())
        if (route.destination == 0 && route.mask == 0) {
            found.present = true;
            found.gateway = route.gateway;
            found.interface = route.interface;
        }
    return found;
}

// Asks the kernel which route it would take, without sending a packet. With input_interface 0 the
// question is about traffic that starts in the socket's namespace, and source is ignored;
// otherwise it is about a packet from source arriving on that interface.
RouteAnswer route_get(int netlink, std::uint32_t destination, std::uint32_t source, int input_interface)
{
    // No NLM_F_ACK here: the route itself is the reply, and an extra acknowledgement would stay
    // queued and be taken for the answer to the next request.
    Request request(RTM_GETROUTE, 0);
    auto* body = request.body<rtmsg>();
    body->rtm_family = AF_INET;
    body->rtm_dst_len = 32;
    const std::uint32_t to = htonl(destination);
    request.add(RTA_DST, &to, sizeof to);
    if (input_interface != 0) {
        // Calling body() again would set the length back and drop RTA_DST, so the struct is
        // reached through the header.
        body = reinterpret_cast<rtmsg*>(NLMSG_DATA(request.header()));
        body->rtm_src_len = 32;
        const std::uint32_t from = htonl(source);
        request.add(RTA_SRC, &from, sizeof from);
        request.add_u32(RTA_IIF, static_cast<std::uint32_t>(input_interface));
    }
    RouteAnswer answer;
    if (!send_request(netlink, request)) {
        answer.error = errno;
        return answer;
    }
    alignas(nlmsghdr) std::array<char, 4096> reply{};
    const ssize_t size = recv(netlink, reply.data(), reply.size(), 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply.data());
    if (size < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(rtmsg))) || !NLMSG_OK(header, static_cast<unsigned>(size))) {
        answer.error = EIO;
        return answer;
    }
    if (header->nlmsg_type == NLMSG_ERROR) {
        // A refused lookup ends here: -101 becomes 101, ENETUNREACH, when no route fits.
        answer.error = -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
        return answer;
    }
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
    answer.type = route->rtm_type;
    int length = static_cast<int>(RTM_PAYLOAD(header));
    // RTA_NEXT also lowers length by the attribute's aligned size, which is how RTA_OK finds the
    // end.
    for (const rtattr* attribute = RTM_RTA(route); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        if (attribute->rta_type == RTA_GATEWAY) {
            std::uint32_t gateway = 0;
            std::memcpy(&gateway, RTA_DATA(attribute), sizeof gateway);
            answer.has_gateway = true;
            answer.gateway = ntohl(gateway);
        } else if (attribute->rta_type == RTA_OIF) {
            std::memcpy(&answer.interface, RTA_DATA(attribute), sizeof answer.interface);
        }
    }
    return answer;
}

// side is 0 for lan0 and 1 for wlan0. The router's socket does the work, so the caller stays in
// the player's namespace.
bool set_router_address(const KernelNetwork& network, int side, std::uint32_t address, int prefix, std::string& problem)
{
    const int error = change_address(network.router_netlink, RTM_NEWADDR, network.router_interfaces[side], address, prefix);
    if (error != 0)
        problem = "the router's side takes no address " + dotted(address) + "/" + std::to_string(prefix) + ": " +
                  std::strerror(error);
    return error == 0;
}

void clear_router_address(const KernelNetwork& network, int side, std::uint32_t address, int prefix)
{
    change_address(network.router_netlink, RTM_DELADDR, network.router_interfaces[side], address, prefix);
}

// Takes host order, highest byte first: 0x7F000001 gives 127.0.0.1.
std::string dotted(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string describe(const RouteAnswer& answer)
{
    if (answer.error != 0)
        return std::string("error: ") + std::strerror(answer.error);
    // Indexed by rtm_type, so the order must follow the kernel's RTN_ constants: 1 is unicast, 7
    // unreachable. A type from 12 up is printed as its number.
    static constexpr std::array<const char*, 12> types = {"unspec", "unicast", "local", "broadcast", "anycast",
                                                          "multicast", "blackhole", "unreachable", "prohibit",
                                                          "throw", "nat", "xresolve"};
    std::string text = answer.type < types.size() ? types[answer.type] : "type " + std::to_string(answer.type);
    if (answer.has_gateway)
        text += " via " + dotted(answer.gateway);
    return text + " dev " + std::to_string(answer.interface);
}
