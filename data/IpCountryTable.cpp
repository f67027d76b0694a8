#include "data/IpCountryTable.h"

#include <cstddef>

// The generated file goes in as it is: 1.8 MB of bytes is no job for the C++ front end.
asm(".pushsection .rodata.qvl_ip_country_table, \"a\", @progbits\n"
    ".balign 16\n"
    ".hidden qvl_ip_country_table\n"
    ".globl qvl_ip_country_table\n"
    ".type qvl_ip_country_table, @object\n"
    "qvl_ip_country_table:\n"
    ".incbin \"" QVL_IP_COUNTRY_TABLE_FILE "\"\n"
    "qvl_ip_country_table_end:\n"
    ".size qvl_ip_country_table, qvl_ip_country_table_end - qvl_ip_country_table\n"
    ".balign 8\n"
    ".hidden qvl_ip_country_table_size\n"
    ".globl qvl_ip_country_table_size\n"
    ".type qvl_ip_country_table_size, @object\n"
    ".size qvl_ip_country_table_size, 8\n"
    "qvl_ip_country_table_size:\n"
    ".quad qvl_ip_country_table_end - qvl_ip_country_table\n"
    ".popsection\n");

extern "C" const std::uint8_t qvl_ip_country_table[];
extern "C" const std::uint64_t qvl_ip_country_table_size;

namespace Qvl::Geo
{

std::span<const std::uint8_t> IpCountryTable() noexcept
{
    return {qvl_ip_country_table, static_cast<std::size_t>(qvl_ip_country_table_size)};
}

} // namespace Qvl::Geo
