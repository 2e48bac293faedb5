// Physical ids of the PLM database: a random UUID as 32 lower-case
// hexadecimal characters.
#pragma once

#include <string>

std::string VelPLMNewPhysicalId();
