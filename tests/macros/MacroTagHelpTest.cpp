/*
 * Ties the list of tags shown as help to what expansion really handles. The first test fixes the
 * shape of the list and the helpers that cut a tag or a label out of a line. The second expands
 * each listed tag alone, so a help line for an unknown tag fails.
 */
#include "macros/MacroTagHelp.h"

#include <gtest/gtest.h>

#include <string>

#include "macros/MacroExpander.h"

namespace varkona {
namespace {

TEST(MacroTagHelp, ListAndTags) {
    const auto& lines = MacroTagHelpLines();
    // Stops the test here on a wrong size, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(lines.front(), "<MYCALL> - your callsign");
    EXPECT_EQ(lines[9], std::string(31, '-'));
    EXPECT_EQ(lines.back(), "<QSOCMDDDE:command> - DDE command to ext. program");

    EXPECT_EQ(TagOfHelpLine("<RX> - end transmission"), "<RX>");
    EXPECT_EQ(TagOfHelpLine("<BAND:NNm> - Select band"), "<BAND:NNm>");
    // A line without a tag, such as the row of dashes, gives nullopt, which the next test uses to
    // skip it.
    EXPECT_EQ(TagOfHelpLine(lines[9]), std::nullopt);
    EXPECT_EQ(TagOfHelpLine(""), std::nullopt);
    EXPECT_EQ(LabelForTag("<RX>"), "RX");
    EXPECT_EQ(LabelForTag("<BAND:NNm>"), "BAND:NNm");
}

// Every listed tag (bar the placeholders) is one expansion acts on.
TEST(MacroTagHelp, EveryListedTagIsHandled) {
    // Its answers are short texts without brackets, so a tag found in the output cannot have come
    // from a value. With no band names and no picked file, band and file tags have nothing to work
    // on but must still disappear.
    class NullHost : public MacroHost {
    public:
        std::string MyCall() const override { return "x"; }
        std::string MyName() const override { return "x"; }
        std::string MyQth() const override { return "x"; }
        bool CwIdReady() const override { return false; }
        std::string Qso(QsoValue) const override { return "x"; }
        std::optional<std::string> AskRstToSend() override { return "x"; }
        void SetRstSent(const std::string&) override {}
        varkona::SoundState SoundState() const override { return varkona::SoundState::Receive; }
        std::optional<std::string> ImdText() const override { return "x"; }
        bool Utc() const override { return true; }
        std::time_t Now() const override { return 0; }
        std::vector<std::string> BandNames() const override { return {}; }
        void SelectBand(int) override {}
        std::optional<std::string> ChooseSendFile() override { return std::nullopt; }
        void Warn(const std::string&, const std::string&) override {}
        void SetLinkCommand(const std::string&) override {}
        void Perform(MacroAction) override {}
    } host;
    for (const auto& line : MacroTagHelpLines()) {
        const auto tag = TagOfHelpLine(line);
        if (!tag) {
            continue;
        }
        // An unknown tag would stay in the text and be found. Only its absence is checked, not
        // what replaced it.
        EXPECT_EQ(ExpandMacro(*tag, host).find(*tag), std::string::npos) << *tag;
    }
}

}  // namespace
}  // namespace varkona
