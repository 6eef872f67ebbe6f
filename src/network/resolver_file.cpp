// SPDX-License-Identifier: Apache-2.0
#include "network/resolver_file.h"

#include <cstdio>
#include <string_view>

#include "network/name_servers.h"
#include "run_state.h"
#include "settings/record_fields.h"
#include "startup/system.h"

void write_resolver_file(RunState& state, System& system)
{
    std::FILE* file = std::fopen(system.path(DevicePath::resolver_file), "we");
    if (!file)
        return;
    // The player application may store a line feed in the field; written
    // on, it would add lines of its own (other name servers, options) to the
    // resolver's file, so the name server ends at the first one.
    std::string_view dns = read_text(state.m_settings, Field::DNS);
    dns = dns.substr(0, dns.find('\n'));
    std::fprintf(file, "domain %s\n", search_domain);
    std::fprintf(file, "nameserver %.*s\n", static_cast<int>(dns.size()), dns.data());
    std::fprintf(file, "nameserver %s\n", fallback_name_server_1);
    std::fprintf(file, "nameserver %s\n", fallback_name_server_2);
    std::fclose(file);
}
