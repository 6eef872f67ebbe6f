// SPDX-License-Identifier: Apache-2.0
// The fixed parts of the resolver file, chosen when the program is built
// (see the README's build settings).
#pragma once

#ifndef BOOT_SETUP_SEARCH_DOMAIN
#define BOOT_SETUP_SEARCH_DOMAIN "localdomain"
#endif
#ifndef BOOT_SETUP_FALLBACK_DNS_1
#define BOOT_SETUP_FALLBACK_DNS_1 "8.8.8.8"
#endif
#ifndef BOOT_SETUP_FALLBACK_DNS_2
#define BOOT_SETUP_FALLBACK_DNS_2 "8.8.4.4"
#endif

inline constexpr const char* search_domain = BOOT_SETUP_SEARCH_DOMAIN;
inline constexpr const char* fallback_name_server_1 = BOOT_SETUP_FALLBACK_DNS_1;
inline constexpr const char* fallback_name_server_2 = BOOT_SETUP_FALLBACK_DNS_2;
