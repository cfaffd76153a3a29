/*
 * Publishes newly heard stations as three items of one link registry topic. The constructor
 * creates the items, makes them read-only and sets the count to 0. Each new station then becomes
 * one line, which joins a bounded list and goes out together with the whole list and the running
 * count.
 */
#include "rig/BandLink.h"

#include "rig/ProgramLink.h"

namespace varkona {

BandLink::BandLink(LinkRegistry& registry) : registry_(registry) {
    registry_.AddItem(kTopic, "Heard", 0);
    registry_.AddItem(kTopic, "Stations", 0);
    registry_.AddItem(kTopic, "Count", 0);
    // What the band decoder heard is the program's own finding, never a client's.
    for (const char* item : {"Heard", "Stations", "Count"}) {
        registry_.SetReadOnly(kTopic, item);
    }
    registry_.SetSource(kTopic, "Count", "0");
    registry_.RefreshItem(kTopic, "Count", false);
}

std::string BandLink::Line(const LinkHeardStation& s) {
    std::string when;
    std::tm tm = {};
    // A time that gmtime_r cannot convert leaves the field empty, but its tabs stay, so the fields
    // after it keep their place.
    if (gmtime_r(&s.utc, &tm) != nullptr) {
        char buf[32];
        when.assign(buf, std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm));
    }
    return s.call + "\t" + ProgramLink::FixedText(s.audioHz, 1) + "\t" +
           (s.dialKhz > 0.0 ? ProgramLink::FixedText(s.dialKhz, 1) : std::string()) + "\t" +
           s.mode + "\t" + ProgramLink::FixedText(s.snrDb, 0) + "\t" + when + "\t" +
           (s.cq ? "CQ" : "");
}

void BandLink::StationHeard(const LinkHeardStation& station, bool isNew) {
    if (!isNew) {
        return;
    }
    const std::string line = Line(station);
    lines_.push_back(line);
    // Only the list is bounded: after 1001 new stations it holds 1000 lines while count_ is 1001.
    if (lines_.size() > kMaxStations) {
        lines_.pop_front();
    }
    ++count_;
    std::string all;
    for (const std::string& l : lines_) {
        all += l;
        all += "\r\n";
    }
    registry_.SetSource(kTopic, "Stations", std::move(all));
    registry_.RefreshItem(kTopic, "Stations", false);
    registry_.SetSource(kTopic, "Count", std::to_string(count_));
    registry_.RefreshItem(kTopic, "Count", false);
    // Heard goes last, so the list and the count already include this station when it is
    // refreshed.
    registry_.SetSource(kTopic, "Heard", line);
    registry_.RefreshItem(kTopic, "Heard", true);
}

}  // namespace varkona
