/*
 * Embeds the IPv4 country table file chosen at build time and returns its bytes.
 */
#include "data/IpCountryTable.h"

#include "data/EmbedFile.h"

QVL_EMBED_FILE(qvl_ip_country_table, QVL_IP_COUNTRY_TABLE_FILE);

namespace Qvl::Geo
{

std::span<const std::uint8_t> IpCountryTable() noexcept
{
    return QVL_EMBEDDED_BYTES(qvl_ip_country_table);
}

} // namespace Qvl::Geo
