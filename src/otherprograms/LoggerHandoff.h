#pragma once

#include <cstdint>
#include <string>

#include "logbook/QsoRecord.h"

namespace varkona {

// The station that logged a contact, as the loggers are told.
struct StationIdentity {
    std::string call;     // own call sign
    std::string locator;  // own Maidenhead locator; may be empty
};

// The contest loggers' contact broadcast: one "contactinfo" XML document
// (UTF-8) for a saved contact. Frequencies are in tens of hertz and the band
// in MHz, as those loggers write them; the mode is the ADIF submode where
// there is one ("PSK31", "QPSK31", "PSK63"), else the logged name. Text is
// escaped for XML and characters XML cannot carry are dropped. `id` is a
// 32-hex-digit key the receiver uses to tell contacts apart.
std::string ContactInfoXml(const QsoRecord& record, const StationIdentity& station,
                           const std::string& id);

// A key for ContactInfoXml: 32 hex digits derived from the contact's call,
// start time and frequency, so a contact sent again carries the same key.
std::string ContactKey(const QsoRecord& record);

// One ADIF 3.1 record (the fields of an export, ending in "<EOR>") for
// loggers that take a record per datagram, with STATION_CALLSIGN and
// MY_GRIDSQUARE when the station has them and the record lacks them.
std::string AdifDatagram(const QsoRecord& record, const StationIdentity& station);

// A complete ADIF 3.1 text (header and one record), as the WSJT-X "logged
// ADIF" message carries it.
std::string AdifWithHeader(const QsoRecord& record, const StationIdentity& station,
                           const std::string& programVersion);

// The ADIF name of a logged mode for other programs: the submode where ADIF
// has one ("PSK31", "QPSK31", "PSK63"), else the logged name ("FSK31").
std::string ModeForOtherPrograms(const std::string& logMode);

}  // namespace varkona
