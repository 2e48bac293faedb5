// How long a document's reservation protects its holder.
//
// The system reserves a map document only for the length of one command, so
// a reservation older than that belongs to a holder that is stuck or gone;
// another user's reservation (VelPLMStore::Reserve) may take it over.
#pragma once

// The default, in seconds.
constexpr int kVelPLMReservationTimeoutDefault = 600;

// The setting DESIGNMAP_RESERVATION_TIMEOUT, in seconds, read at each call:
// a whole number from 0 up to 1000000000 written in decimal digits only.
// kVelPLMReservationTimeoutDefault when it is unset, empty or anything else.
int VelPLMReservationTimeoutSeconds();
