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
    const std::string_view dns = read_text(state.m_settings, Field::DNS);
    std::fprintf(file, "domain %s\n", search_domain);
    std::fprintf(file, "nameserver %.*s\n", static_cast<int>(dns.size()), dns.data());
    std::fprintf(file, "nameserver %s\n", fallback_name_server_1);
    std::fprintf(file, "nameserver %s\n", fallback_name_server_2);
    std::fclose(file);
}
