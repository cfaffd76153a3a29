/*
 * Feeds heard stations into BandLink and checks what comes out through LinkRegistry, either pushed
 * to the advise sink or fetched with Request. Together the tests pin the text format, the limit on
 * the station list and the refusal of writes from clients. The registry is declared before the
 * link in each test, so it outlives the link built on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "rig/BandLink.h"
#include "rig/LinkRegistry.h"

namespace varkona {
namespace {

TEST(BandLink, AdvisesEachNewlyHeardCallOnceAndListsThemAll) {
    LinkRegistry registry;
    std::vector<std::tuple<std::string, std::string, std::string>> advised;
    registry.SetAdviseSink(
        [&](const std::string& topic, const std::string& item, const std::string& value) {
            advised.emplace_back(topic, item, value);
        });
    BandLink link(registry);
    // Topic names match without regard to case: the link advises under "Band".
    EXPECT_TRUE(registry.HasTopic("band"));
    std::string value;
    ASSERT_EQ(registry.Request("Band", "Count", "TEXT", value), LinkRegistry::Status::kOk);
    EXPECT_EQ(value, "0");
    // Drops anything advised during setup, so that what follows comes from StationHeard alone.
    advised.clear();

    LinkHeardStation k1;
    k1.call = "K1ABC";
    k1.audioHz = 1234.56;
    k1.dialKhz = 14071.2;
    k1.mode = "BPSK31";
    k1.snrDb = -3.4;
    k1.utc = 1765800000;  // 2025-12-15 12:00:00 UTC
    k1.cq = true;
    link.StationHeard(k1, true);
    link.StationHeard(k1, false);  // heard again: nothing new
    LinkHeardStation g4 = k1;
    g4.call = "G4XYZ";
    // A dial of 0 leaves its field empty but keeps the tab, as a false cq does at the end, so the
    // columns stay in place.
    g4.dialKhz = 0.0;
    g4.mode = "QPSK31";
    g4.cq = false;
    link.StationHeard(g4, true);

    std::vector<std::string> heard;
    for (const auto& [topic, item, v] : advised) {
        EXPECT_EQ(topic, "Band");
        if (item == "Heard") {
            heard.push_back(v);
        }
    }
    ASSERT_EQ(heard.size(), 2u);
    // Audio is rounded to one decimal (1234.56 to 1234.6) and the signal to whole dB (-3.4 to -3).
    EXPECT_EQ(heard[0], "K1ABC\t1234.6\t14071.2\tBPSK31\t-3\t2025-12-15 12:00:00\tCQ");
    EXPECT_EQ(heard[1], "G4XYZ\t1234.6\t\tQPSK31\t-3\t2025-12-15 12:00:00\t");
    ASSERT_EQ(registry.Request("Band", "Stations", "TEXT", value), LinkRegistry::Status::kOk);
    EXPECT_EQ(value, heard[0] + "\r\n" + heard[1] + "\r\n");
    ASSERT_EQ(registry.Request("Band", "Count", "TEXT", value), LinkRegistry::Status::kOk);
    EXPECT_EQ(value, "2");
}

TEST(BandLink, StationsListStaysBounded) {
    LinkRegistry registry;
    BandLink link(registry);
    LinkHeardStation s;
    s.mode = "BPSK31";
    for (std::size_t i = 0; i < BandLink::kMaxStations + 5; ++i) {
        // The digit repeats after 10 and the letter after 26, so i = 27 gives K7AB and calls recur
        // after 130.
        s.call =
            "K" + std::to_string(i % 10) + "A" + std::string(1, static_cast<char>('A' + i % 26));
        link.StationHeard(s, true);
    }
    std::string value;
    ASSERT_EQ(registry.Request("Band", "Stations", "TEXT", value), LinkRegistry::Status::kOk);
    std::size_t lines = 0;
    // Each station's line ends in CR LF, the last one too, so counting the pairs counts stations;
    // the step of 2 moves past the pair just found.
    for (std::size_t at = value.find("\r\n"); at != std::string::npos;
         at = value.find("\r\n", at + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, BandLink::kMaxStations);
    ASSERT_EQ(registry.Request("Band", "Count", "TEXT", value), LinkRegistry::Status::kOk);
    // Count is the total of newly heard stations, so it goes on past the limit of the list.
    EXPECT_EQ(value, std::to_string(BandLink::kMaxStations + 5));
}

TEST(BandLink, ClientsCannotPokeWhatTheDecoderHeard) {
    LinkRegistry registry;
    BandLink link(registry);
    int advised = 0;
    registry.SetAdviseSink(
        [&](const std::string&, const std::string&, const std::string&) { ++advised; });
    for (const char* item : {"Heard", "Stations", "Count"}) {
        EXPECT_EQ(registry.Poke("Band", item, "TEXT", "FAKE1CALL\t1000.0\t\tBPSK31\t9\t2099-01-01"),
                  LinkRegistry::Status::kReadOnly)
            << item;
    }
    // A refused poke must not be passed on to listeners as if a station had been heard.
    EXPECT_EQ(advised, 0);
    std::string value;
    registry.Request("Band", "Count", "TEXT", value);
    EXPECT_EQ(value, "0");
    registry.Request("Band", "Heard", "TEXT", value);
    // The value still held "0" from the request before, so this also shows that an empty item
    // overwrites it.
    EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace varkona
