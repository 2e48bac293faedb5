// The texts of the PLM database's instants (internal to host/store): the
// UTC dates of objects, iterations and reservations, and the modification
// stamps, both made from microseconds since 1970 on the database's stamp
// clock. Fixed widths, so that text order is time order.
#pragma once

#include <cstdint>
#include <string>

// "YYYY-MM-DDTHH:MM:SS.uuuuuuZ"; the empty text when micros is out of the
// clock's range.
std::string VelPLMDateText(std::int64_t micros);

// "YYYYMMDD-HHMMSS-uuuuuu-CCCCCCCCCC", counter being the count of stamps the
// database has made: unique even for two stamps of one microsecond, and
// made of characters that a file name may hold. The empty text when micros
// is out of the clock's range.
std::string VelPLMStampText(std::int64_t micros, std::int64_t counter);
